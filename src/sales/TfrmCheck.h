#pragma once

#include "CheckHost.h"
#include "CheckModel.h"
#include "CheckPayPanel.h"
#include "CodeDispatcher.h"
#include "TfrmCodesCheck.h"
#include "TorgCheckReport.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CheckClientPanel;
class CheckLinesModel;
class QCheckBox;
class Clock;
class Prompt;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class PrintMenu;
class ReportEngine;
class TKPObject;
class TfrmAssortiment;
class TfrmRecipient;
class TfrmSelClient;

namespace fb {
class Attachment;
} // namespace fb

// The check window "Чек" on the main window's page "Чек кассы": the search
// line, the grid of the lines, the storage choice and the buttons. The check
// itself is CheckModel, the way of a typed or scanned code CodeDispatcher;
// this window wires the controls to them.
class TfrmCheck : public QWidget, private CheckHost
{
    Q_OBJECT

public:
    // What the window reads from the settings at every show.
    struct Options
    {
        int userId = 0;
        QString userName;
        int storageId = 0; // the storage chosen in the settings
        QString discountPrefix = QStringLiteral("28");
        int expiryMonths = 6; // the settings' list index + 1
        QColor expiryColour = QColor(255, 0, 0);
        bool discountOnGnvls = true;
        bool splitMarked = false;
        int saleSumBatch = 0;
        // The pay-type buttons, the right to them and the e-mail choice.
        CheckPayPanel::Setup pay;
    };
    // How the commodity receipt prints now.
    struct Receipt
    {
        QString templatePath; // edtDirForms + edtFormTorgCheck
        bool preview = false; // cbPreviewTovCheck
        // Where the designer saves the sales receipt's template.
        QString designSavePath;
        TorgCheckReport::Values values;
    };
    // What the window calls outside its folder; an empty one does nothing.
    struct Links
    {
        std::function<bool()> stockPageActive;
        // The stock view's search box and its search reload.
        std::function<void(const QString &code)> filterStock;
        // The stock view's search, then its send-to-check with no sender.
        std::function<void(const QString &code)> findAndSend;
        std::function<void(const QString &line)> log;
        std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
        std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
        // Another storage was chosen: the settings follow, the stock view recalculates.
        std::function<void(int storageId)> storageChosen;
        // The customer display: current line name and sum, the check total.
        std::function<void(const QString &tradeName, Money lineSum, const QString &total)>
            showOnDisplay;
        // The check tab's icon number (-1: none).
        std::function<void(int index)> setTabIcon;
        // The register driver while the register is in use (nullptr otherwise).
        std::function<TKPObject *()> kkm;
        // The commodity receipt and the print menu "Чек".
        ReportEngine *reportEngine = nullptr;
        std::function<Receipt()> receipt;
        // The marking system's code query; while set, adding a marked unit
        // asks the goods kind first.
        std::function<CodesQuery()> codesQuery;
    };
    // Left clicks on btnPrintCheck, each within this time of the previous
    // one, that open the designer at the last of them.
    static constexpr int kDesignClicks = 4;
    static constexpr int kDesignClickMs = 1000;

    TfrmCheck(fb::Attachment &att, Prompt &prompt, const Clock &clock,
              std::function<Options()> options, Links links, QWidget *parent = nullptr);
    ~TfrmCheck() override;

    CheckModel &check() { return *m_check; }
    CodeDispatcher &codes() { return *m_codes; }
    CheckClientPanel &clientPanel() { return *m_clientPanel; }
    CheckPayPanel &payPanel() { return *pnlPay; }

    // The show handler: storages, lines, grid layout, key captions.
    void FormShow();
    // The search line's Enter.
    void edtFindNewEnter();
    void ProcessEnteredCode(const QString &code);
    bool hasOpenCheck() const { return m_check->hasOpenCheck(); }
    // The stock view is the goods finder: its search box, search reload and
    // send-to-check (which comes back through addPosition).
    void useStockView(TfrmAssortiment *stock);
    // A deferred check taken back becomes the window's check: its discount
    // bar is built again and its lines read.
    void takeCheck(int checkId);
    // The stock view's send-to-check: adds to the check or says why not.
    void addPosition(int batchId, int quantity, const QString &code, int hsId);

    void SelectTypePay(QPushButton *sender) { pnlPay->SelectTypePay(sender); }
    // F8 with an open check.
    void NextPayType();
    // What "Провести чек" takes from the window.
    PaymentInput paymentInput() const;
    // After every payment attempt; a sale readies the window for the next
    // customer.
    void paymentFinished(bool sold);

    QLineEdit *edtFindNew;
    QLabel *lblFind;
    QTableView *DBGridEhCheck;
    QComboBox *CBStorage;
    QLabel *lblSummCheck;
    QLabel *lblSumDiscountCaption;
    QLabel *lblSumDiscount;
    QLabel *lblClearKey;
    // The payment controls (the panel's own, named as the window names them).
    CheckPayPanel *pnlPay;
    QPushButton *btnType1;
    QPushButton *btnType2;
    QPushButton *btnType3;
    QPushButton *btnType4;
    QLineEdit *edtNal;
    QLabel *lblSdacha;
    QCheckBox *cbSendCheckByEMail;
    QPushButton *btnSendCheck;
    QPushButton *btnKKMOtch;
    QLabel *lblKKMOtchKey;
    QPushButton *btnPaysReport;
    QLabel *lblPaysReportKey;
    QPushButton *btnPay;
    QPushButton *btnDefer;
    QPushButton *btnDeleteAll;
    QPushButton *btnFasovka;
    QToolButton *btnPrintCheck;
    QPushButton *btnOpenDrawer;
    QPushButton *btnCheckList;
    QMenu *mnuPrintCheck;
    PrintMenu *printMenu = nullptr;
    // Room for the client and discount panel and for the packaging controls.
    QWidget *pnlClient;
    QWidget *pnlFasovka;
    QMenu *mnuCheck;
    QAction *mnuDeleteLine;
    QAction *actFasovka;
    QAction *mnuCheckMarks;
    QTimer TimerTablo;

public slots:
    // A complete code from a scanner: the same way as the search line.
    void codeScanned(const QString &code);
    // The packaging action for a line (button, ellipsis button, hot key).
    void packagingRequested(int lineId);
    void deleteCurrentLine();
    void deleteAllLines();
    void deferCheck();
    void focusSearch();
    void focusGrid();
    // F7: the commodity receipt of the open check.
    void printGoodsReceipt();
    void btnPrintCheckClick();
    // F11: "Открыть денежный ящик".
    void btnOpenDrawerClick();
    // "Проверить марки чека".
    void mnuCheckMarksClick();
    // "Ввести наличность": the cash field when it is shown (open check only).
    void focusCash();

signals:
    void payRequested();
    // "Кассовые отчеты" and "Отчет об оплатах".
    void cashReportsRequested();
    void paysReportRequested();
    // "Список чеков".
    void checkListRequested();
    void discountCardScanned(const QString &code);
    void clientCardFound(const ClientRef &client);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void log(const QString &message) override;
    std::optional<Money> askAmount() override;

    void buildControls();
    void applyDesignLayout();
    void fillStorages();
    void CBStorageCloseUp(int index);
    void setKeyCaptions();
    void linesChanged();
    void reopenLines();
    void TimerTabloTimer();
    bool gridKey(QKeyEvent *key);
    int currentLineId() const;
    ReportSource receiptSource(const Receipt &receipt) const;
    // The driver when the register is in use and connected; else says why not.
    TKPObject *connectedKkm();
    // Runs a database step; an error goes to the error box and the log.
    bool guarded(const std::function<void()> &step);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    std::function<Options()> m_options;
    Links m_links;
    std::unique_ptr<CheckModel> m_check;
    std::unique_ptr<CodeDispatcher> m_codes;
    TfrmSelClient *m_selClient = nullptr;
    TfrmRecipient *m_recipient = nullptr;
    CheckClientPanel *m_clientPanel = nullptr;
    CheckLinesModel *m_lines = nullptr;
    int m_storageIndex = -1; // the last accepted CBStorage item
    bool m_layoutRestored = false;
    int m_printClicksLeft = kDesignClicks - 1;
    QTimer m_printClickTimer;
};
