#pragma once

#include "ClientList.h"

#include <QDialog>
#include <QTimer>

#include <optional>

class QAbstractTableModel;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TfrmClientCard;
namespace fb {
class Attachment;
}

// "Выбор клиента": the client list with its filter, adding and editing
// clients through the client card.
class TfrmSelClient : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSelClient(fb::Attachment &att, QWidget *parent = nullptr);
    ~TfrmSelClient() override;

    // The result values: the caller fills them before showing the chooser,
    // "Выбрать" overwrites them.
    ClientRef ClientResult;

    // A card number not in the table: a "Новый клиент" row with the card and
    // 3 % in the card dialog; the new client when it was accepted and posted.
    std::optional<ClientRef> addCardClient(const QString &cardNumber);

    TfrmClientCard &card() { return *m_card; }
    const ClientList &list() const { return m_list; }
    // The row under the grid's cursor, -1 when the list is empty.
    int currentRow() const;

    QLineEdit *edtFilter;
    QComboBox *cbKind;
    QTableView *grdClients;
    QPushButton *btnSelect;
    QPushButton *btnCancel;
    QPushButton *btnAdd;
    QMenu *pmClients;

    void btnSelectClick();
    void btnAddClick();
    void miPropertiesClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterChanged();
    void TimerFilterTimer();
    // Reopens the list with the current conditions and goes to `id` (or the first row).
    void reopen(qint64 id);

    ClientList m_list;
    QAbstractTableModel *m_model;
    TfrmClientCard *m_card;
    QTimer m_timer;
};
