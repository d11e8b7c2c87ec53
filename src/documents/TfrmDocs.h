#pragma once

#include "DocsLinks.h"
#include "DocsQueries.h"

#include <QWidget>

class Clock;
class ParamsStore;
class PrintMenu;
class Prompt;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
struct UserRights;

namespace fb {
class Attachment;
}

// "Документы": the incoming invoices with their lines and the file loader,
// the sold checks and returns, the cash-in and cash-out orders of the
// current storage.
class TfrmDocs : public QWidget
{
    Q_OBJECT

public:
    enum Tab { tabPrihod, tabRashod, tabInOrders, tabOutOrders };

    // `params` keeps the filters and panel heights of this computer (may be null).
    TfrmDocs(fb::Attachment &att, Prompt &prompt, const Clock &clock, ParamsStore *params,
             QString computerName, DocsLinks links, QWidget *parent = nullptr);
    ~TfrmDocs() override;

    // What the logged-in user may see and change: the incoming and outgoing
    // tabs by their view rights; without the edit right a tab's grids are
    // read-only (no edit in place, no deletion).
    void applyRights(const UserRights &rights);
    // A code from the serial scanner while this window is active: typed into
    // the focused control as a keyboard scanner types it, Enter included, so
    // an editable invoice line cell takes it like typed text.
    void codeScanned(const QString &code);
    // The show handler: layouts, print menus, lists, remembered filters.
    void FormShow();
    // The hide handler: layouts and choices saved.
    void FormHide();

    // Incoming invoices
    void loadInvoices();
    void loadInvoiceLines();
    void btnLoadClick();
    void deleteInvoice();
    // Sold checks
    void loadChecks();
    void loadCheckLines();
    void btnReturnClick();
    void printSalesReceipt();
    void deleteCheck();
    void loadOrders();

    DocsQueries::InvoiceFilter invoiceFilter() const;
    DocsQueries::CheckFilter checkFilter() const;
    // A filter tab's close button is shown (dates 0, supplier 1; dates 0,
    // user 1, payment 2).
    bool filterClosable(QTabWidget *filters, int tab) const;
    void closeFilter(QTabWidget *filters, int tab);

    QTabWidget *pcDocs;
    // "Приходные документы"
    QTabWidget *tabPrihodFilter;
    QDateEdit *dtPrihodFrom;
    QDateEdit *dtPrihodTo;
    QComboBox *cbSupplier;
    QPushButton *btnPrihodRefresh;
    QPushButton *btnLoad;
    QToolButton *btnPrihodPrint;
    QTableView *gridPrihod;
    QTabWidget *tabPrihodLines;
    QTableView *gridPrihodLines;
    QSplitter *splitPrihod;
    QAction *actDeletePrihod;
    // "Расходные документы"
    QTabWidget *tabRashodFilter;
    QDateEdit *dtRashodFrom;
    QDateEdit *dtRashodTo;
    QComboBox *cbUser;
    QComboBox *cbPayKind;
    QCheckBox *chkShowReturns;
    QPushButton *btnRashodRefresh;
    QPushButton *btnSalesReceipt;
    QPushButton *btnReturn;
    QToolButton *btnRashodPrint;
    QTableView *gridRashod;
    QTabWidget *tabRashodLines;
    QTableView *gridRashodLines;
    QSplitter *splitRashod;
    QAction *actDeleteCheck;
    // orders
    QDateEdit *dtInFrom;
    QDateEdit *dtInTo;
    QDateEdit *dtOutFrom;
    QDateEdit *dtOutTo;
    QTableView *gridInOrders;
    QTableView *gridOutOrders;

    QStandardItemModel *invoices() const { return m_invoices; }
    QStandardItemModel *invoiceLines() const { return m_invoiceLines; }
    QStandardItemModel *checks() const { return m_checks; }
    QStandardItemModel *checkLines() const { return m_checkLines; }
    QStandardItemModel *inOrders() const { return m_inOrders; }
    QStandardItemModel *outOrders() const { return m_outOrders; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildPrihodTab();
    QWidget *buildRashodTab();
    QWidget *buildOrdersTab(bool in);
    QWidget *buildLinesPanel(QTabWidget **tabs, QTableView **grid, QSplitter *split);
    void fillPrintMenus();
    void updateFilterButtons();
    void filterChanged(Tab tab);
    void fillSupplierBox();
    void fillUserAndPaymentBoxes();
    void lineEdited(QStandardItem *item);
    void updateReturnButton();
    // Runs a database step; an error goes to the standard error box.
    bool guarded(const std::function<void()> &step);
    void saveState();
    void restoreChoices();
    void setPanelHeight(QSplitter *split, int height);
    int selectedKey(QTableView *grid) const;
    QString paramItem(Tab tab) const;
    ReportSource listSource(Tab tab) const;

    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    ParamsStore *m_params;
    QString m_computerName;
    DocsLinks m_links;
    QStandardItemModel *m_invoices;
    QStandardItemModel *m_invoiceLines;
    QStandardItemModel *m_checks;
    QStandardItemModel *m_checkLines;
    QStandardItemModel *m_inOrders;
    QStandardItemModel *m_outOrders;
    PrintMenu *m_prihodPrint = nullptr;
    PrintMenu *m_rashodPrint = nullptr;
    int m_prihodHeight = 250;
    int m_rashodHeight = 250;
    bool m_opened = false;  // the lists were opened once
    bool m_suppress = true; // filter changes do not reload
    bool m_fillingLines = false;
    bool m_layoutRestored = false;
};
