#pragma once

#include "ConfigListModel.h"

#include <optional>
#include <vector>

// The hot keys of TBL_SHORT_KEYS by action name: every stored row, and the
// actions that have no row yet, so that each can get a key. A key is
// assigned through assignKey (the key capture dialog), never typed.
class HotKeysModel : public ConfigListModel
{
    Q_OBJECT

public:
    enum Column { colAction, colKey, ColumnCount };

    struct HotKey
    {
        QString action;          // NAME_ACTION
        std::optional<int> code; // CODE_KEY
        QString keyText;         // NAME_KEY, empty when none
        bool stored = false;     // the row exists in the database
    };

    using ConfigListModel::ConfigListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const HotKey &hotKey(int row) const { return m_rows.at(size_t(row)); }
    int rowOf(const QString &action) const;
    // Binds the row's action to a shortcut and its text.
    bool assignKey(int row, int code, const QString &keyText);
    // The action bound to a key code (the dispatcher's lookup); empty when none.
    QString actionForCode(int code) const;

protected:
    QStringList titles() const override;
    void readRows() override;

private:
    std::vector<HotKey> m_rows;
};
