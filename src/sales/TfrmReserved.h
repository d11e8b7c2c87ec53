#pragma once

#include "ReservedList.h"

#include <QWidget>

#include <functional>
#include <vector>

class ParamsStore;
class Prompt;
class QComboBox;
class QPushButton;
class QSplitter;
class QTableView;
class RowsTableModel;

namespace fb {
class Attachment;
} // namespace fb

// "Отложенные чеки" on the main window's page "Резерв": the deferred checks,
// the lines of the selected one, and what can be done with it: take it back
// into the check window, pay a staff member's check at once, or turn it into
// an outgoing invoice (double-click).
class TfrmReserved : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultLinesHeight = 250;

    // What the window calls outside its folder; an empty one does nothing.
    struct Links
    {
        // The check open in the check window (0: none).
        std::function<int()> currentCheckId;
        // The check page becomes active and the check window shows the check.
        std::function<void(int checkId)> showInCheck;
        // The check window's payment of its check.
        std::function<void()> payCheck;
        // The invoice page is visible or the user may view invoices.
        std::function<bool()> invoiceAllowed;
        // The main window's exchange timer handler, once.
        std::function<void()> runExchange;
        // The reserve tab's counter with the rows listed.
        std::function<void(int rows)> reserveCount;
        std::function<void(const QString &line)> log;
        std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
        std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
    };

    TfrmReserved(fb::Attachment &att, Prompt &prompt, ParamsStore *params, QString computerName,
                 Links links, QWidget *parent = nullptr);
    ~TfrmReserved() override;

    void FormShow();
    // The list is read again; the selected check stays selected while listed.
    void reopenList();

    // "В чек".
    void btnToCheckClick();
    // "Оплатить".
    void btnPayClick();
    // "В накладную": reached by double-click only.
    void toInvoice();
    bool invoiceEnabled() const;
    void gridDblClick();

    int selectedCheckId() const;
    const std::vector<ReservedCheck> &checks() const { return m_checks; }
    const std::vector<ReservedLine> &lines() const { return m_lines; }
    int linesPanelHeight() const;

    QComboBox *cmbTypeClient;
    QTableView *gridDocs;
    QTableView *gridTovars;
    QPushButton *btnToCheck;
    QPushButton *btnPay;
    QSplitter *splitter;

signals:
    // The outgoing-invoice window takes the check.
    void invoiceRequested(int checkId);

private:
    void selectionChanged();
    const ReservedCheck *selected() const;
    // Takes the selected check back into the check window; false when
    // another terminal was first (the user is told).
    bool takeBack(int checkId);
    bool guarded(const std::function<void()> &step);
    QString heightItem() const;
    void saveState();
    void log(const QString &line);
    // The stored lines-panel height, applied once the splitter has its real
    // height (the first show may run before the page is laid out).
    void applyLinesHeight();
    bool eventFilter(QObject *watched, QEvent *event) override;

    fb::Attachment &m_att;
    Prompt &m_prompt;
    ParamsStore *m_params;
    QString m_computerName;
    Links m_links;
    ReservedList m_list;
    std::vector<ReservedCheck> m_checks;
    std::vector<ReservedLine> m_lines;
    RowsTableModel *m_docsModel;
    RowsTableModel *m_linesModel;
    bool m_shown = false;
    int m_pendingHeight = 0;
};
