#pragma once

#include "AssortimentLinks.h"
#include "AssortimentSettings.h"
#include "StockList.h"
#include "StockOperations.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class AssortimentGridModel;
class GridConfigMenu;
class Clock;
class Prompt;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TProcessRecalc;
class TmdData;

namespace fb {
class Attachment;
class EventListener;
} // namespace fb

// The stock view "Текущие остатки" on the main window's page "Остатки": the
// search box, the grid of the stock list, the totals and the maintenance
// actions. The list and the operations are StockList and StockOperations;
// this window wires the controls to them.
class TfrmAssortiment : public QWidget
{
    Q_OBJECT

public:
    TfrmAssortiment(fb::Attachment &att, Prompt &prompt, const Clock &clock,
                    std::function<AssortimentSettings()> settings, AssortimentLinks links,
                    QWidget *parent = nullptr);
    ~TfrmAssortiment() override;

    // The show handler: listens for the stock events, reloads everything,
    // shows the totals and clears the search box.
    void FormShow();
    // The database-event handler ("UPDATE_ASSORTIMENT", "UPDATE_ALL_ASSORTIMENT"):
    // the incremental refresh; nothing while a recalculation runs.
    void handleEvent(const QString &name);

    void LoadAssortiment();
    void FindAssortiment();
    void UpdateChangedPositions();
    // Send to check; `fromGrid` false when the check window's input line asks.
    void DBGridEhAssortDblClick(bool fromGrid = true);
    void btnRecalcAssortimentClick();
    // The recalculation of all balances without the closing confirmation
    // (another window's deletion asks for it); false when it failed.
    bool recalcAllBalances() { return recalcAll(); }
    void mnuRecalcPositionClick();
    void mnuUnReservedClick();
    void Action1Execute();
    void ActionBarCodeEditExecute();
    void MenuItemSendToPrintClick();
    void MenuItemMoveGoodsClick();
    void lblSumClick();
    // The login snapshot TBL_ASSORTIMENT for the current storage.
    void prepareSnapshot();
    // Listens for the stock events on the connection (again after a
    // reconnect); stopListening() lets go of a connection that goes away.
    void listen();
    void stopListening();
    // Follows the data module's connection: lets go when it goes, listens
    // again when a new one is open.
    void followConnection(TmdData &data);

    // The search box text, as the check window's scanner line writes it.
    QString searchText() const;
    void setSearchText(const QString &text);
    bool isRecalculating() const { return m_recalculating; }
    StockList &stock() { return m_stock; }

    QLineEdit *edtFind;
    QTableView *DBGridEhAssort;
    GridConfigMenu *GridConfig; // on the column titles
    QLabel *lblSum;
    QPushButton *btnRecalcAssortiment;
    QToolButton *btnPrint;
    QMenu *PopupMenu;
    QMenu *PrintMenu;
    QAction *mnuSendToCheck;
    QAction *mnuRecalcPosition;
    QAction *mnuUnReserved;
    QAction *MenuItemSendToPrint;
    QAction *MenuItemMoveGoods;
    QAction *Action1;
    QAction *ActionBarCodeEdit;
    QAction *Action2;
    QTimer TimerFind;

signals:
    // An incremental refresh has been applied.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    // Runs a database step under a busy cursor; a database error goes to
    // the error box.
    bool guarded(const std::function<void()> &step);
    void showList();
    void showTotals(bool atShow);
    void updateMenus();
    // true when the recalculation went through
    bool recalcAll();
    // A short confirmation of a finished action, also in the work log.
    void confirm(const QString &text);
    void log(const QString &line) const;
    bool gridKey(QKeyEvent *key);
    void saveGridLayout();
    bool findKey(QKeyEvent *key);
    bool stockPageActive() const;
    int currentRow() const;

    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    std::function<AssortimentSettings()> m_settings;
    AssortimentLinks m_links;
    StockList m_stock;
    StockOperations m_ops;
    AssortimentGridModel *m_model = nullptr;
    TProcessRecalc *m_process = nullptr;
    std::unique_ptr<fb::EventListener> m_listener;
    QTimer m_eventTimer; // gathers a burst of events into one refresh
    bool m_recalculating = false;
    bool m_syncing = false;
    // Set once the stored layout was read: before that the grid shows its
    // design, which must not overwrite what this computer keeps.
    bool m_layoutRestored = false;
};
