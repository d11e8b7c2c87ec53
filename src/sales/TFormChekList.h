#pragma once

#include "ChekList.h"

#include <QDialog>

#include <functional>
#include <vector>

class Prompt;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class RowsTableModel;

// "Список чеков": the sold checks of the storage chosen in the settings, by
// period and user, the lines of the selected one, and the resending of its
// electronic receipt. Made and freed at each opening, modal.
class TFormChekList : public QDialog
{
    Q_OBJECT

public:
    // What the window calls outside its folder; an empty one does nothing.
    struct Links
    {
        int storageId = 0;
        QDate today;
        // The electronic receipt of the check to the contact.
        std::function<void(int checkId, const QString &contact)> sendECheck;
        // The contact dialog; nullopt when cancelled. Empty: TfrmContactToSend.
        std::function<std::optional<QString>(QWidget *parent)> askContact;
        std::function<void(const QString &line)> log;
    };

    TFormChekList(fb::Attachment &att, Prompt &prompt, Links links, QWidget *parent = nullptr);

    // The conditions of the controls as they stand.
    ChekListConditions conditions() const;
    void reopenList();
    int selectedCheckId() const;
    const std::vector<SoldCheck> &checks() const { return m_checks; }
    const std::vector<SoldLine> &lines() const { return m_lines; }
    void btnSendECheckClick();

    QDateEdit *dtFrom;
    QDateEdit *dtTo;
    QComboBox *cmbUsers;
    QLabel *lblPeriod;
    QTableView *gridDocs;
    QTableView *gridTovars;
    QLabel *lblSumDiscount;
    QPushButton *btnReturn;
    QPushButton *btnSendECheck;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void selectionChanged();
    const SoldCheck *selected() const;
    bool guarded(const std::function<void()> &step);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    Links m_links;
    ChekList m_list;
    std::vector<SoldCheck> m_checks;
    std::vector<SoldLine> m_lines;
    RowsTableModel *m_docsModel;
    RowsTableModel *m_linesModel;
    bool m_creating = true;
};
