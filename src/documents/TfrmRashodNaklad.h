#pragma once

#include "OutInvoice.h"
#include "sales/ClientList.h"

#include <QWidget>

#include <functional>
#include <optional>

class PrintMenu;
class Prompt;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolButton;
class ReportEngine;

// The outgoing invoice ("Накладная" page): a deferred check written off the
// stock with an expense reason instead of a register payment.
class TfrmRashodNaklad : public QWidget
{
    Q_OBJECT

public:
    // What the window reaches outside its folder; an empty one does nothing.
    struct Links
    {
        // The names the settings give to the register's pay-type boxes 1 to 4.
        std::function<QStringList()> fiscalPayNames;
        // The stock view's recalculation of all balances.
        std::function<void()> recalcAll;
        // Makes the check page the main window's active page.
        std::function<void()> showCheckPage;
        // The client chooser opened with the current recipient; nullopt when cancelled.
        std::function<std::optional<ClientRef>(const ClientRef &current)> chooseClient;
        // The stock view searched with the text and the found goods sent to the check.
        std::function<void(const QString &searchText)> sendToCheck;
        ReportEngine *reportEngine = nullptr;
        std::function<QString()> formsFolder;
        std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
        std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
        std::function<void(const QString &line)> log;
    };

    TfrmRashodNaklad(fb::Attachment &att, Prompt &prompt, Links links, QWidget *parent = nullptr);

    // The deferred check handed over by the deferred checks window.
    void setDocument(int checkId);
    int documentId() const { return m_documentId; }
    // An invoice is open and neither saved nor deferred yet.
    bool isOpen() const { return m_documentId > 0; }

    void FormShow();
    void FormHide();

    // Closes the invoice with the chosen reason and recalculates the
    // balances; false (with a message) when no reason is chosen.
    bool saveDocument();
    // Keeps the invoice as a deferred check and recalculates the balances.
    void deferDocument();
    // The chosen reason's id; 0 when none is chosen.
    int reasonId() const { return m_reasonId; }
    const std::vector<OutInvoice::Reason> &menuReasons() const { return m_reasons; }
    ClientRef recipient() const { return m_recipient; }
    // Reads the lines again.
    void loadLines();

    QLabel *lblNumber;
    QLabel *lblDate;
    QToolButton *btnReason;
    QPushButton *btnSave;
    QPushButton *btnDefer;
    QPushButton *btnRecipient;
    QToolButton *btnPrint;
    QTableView *gridLines;
    QLineEdit *edtSearch; // the small box typed goods start in

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillReasonMenu();
    void chooseReason(int id, const QString &name);
    void loadHeader();
    void lineChanged(QStandardItem *item);
    void chooseRecipient();
    void openSearchBox(const QString &first);
    void closeSearchBox();
    void searchBoxEntered();
    void fillPrintMenu();
    bool guarded(const std::function<void()> &step);
    void log(const QString &line);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    Links m_links;
    QStandardItemModel *m_lines;
    QMenu *m_reasonMenu;
    PrintMenu *m_print = nullptr;
    std::vector<OutInvoice::Reason> m_reasons;
    ClientRef m_recipient;
    int m_documentId = 0;
    int m_reasonId = 0;
    bool m_filling = false;
};
