#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// A list of the settings window, edited in the window's transaction: every
// change is written at once and becomes permanent when the window saves
// (commits) the transaction. A failed write leaves the row as it was and
// reports the database's text through `failed`.
class ConfigListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ConfigListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setTransaction(fb::Attachment *att, fb::Transaction *tr);
    bool isOpen() const { return m_open; }
    // Reads the rows afresh. Throws fb::Error.
    void open();

    int columnCount(const QModelIndex &parent = {}) const override;
    // Multi-level titles come as their levels, one per line.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QStringList titleLevels(int column) const;

signals:
    void failed(const QString &text);

protected:
    // The column titles, levels separated by "/".
    virtual QStringList titles() const = 0;
    virtual void readRows() = 0;
    fb::Attachment &att() const { return *m_att; }
    fb::Transaction &transaction() const { return *m_tr; }
    // Runs a write; reports and returns false when the database refuses it.
    bool write(const std::function<void()> &work);

private:
    fb::Attachment *m_att = nullptr;
    fb::Transaction *m_tr = nullptr;
    bool m_open = false;
};
