#pragma once

#include "GoodsQueries.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class Clock;
class GoodsRowsModel;
class GridConfigMenu;
class Prompt;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;

namespace fb {
class Attachment;
}

// The goods window "Товары" on the main window's page of that name: the
// sales journal, the catalog of every goods item received and an empty
// "Ручная дефектура" tab. Read only; the queries are GoodsQueries.
class TfrmTovars : public QWidget
{
    Q_OBJECT

public:
    struct Links
    {
        // The movement window for a catalog row's trade name.
        std::function<void(int tradeNameId)> showMovement;
        // The grids' layouts on this computer (window class, grid).
        std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
        std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
    };

    static constexpr int FindDelayMs = 800;
    // The pink of a sold item with nothing left.
    static QColor finishedColour() { return QColor(246, 178, 184); }

    TfrmTovars(fb::Attachment &att, Prompt &prompt, const Clock &clock, Links links,
               QWidget *parent = nullptr);
    ~TfrmTovars() override;

    // The show handler: the grids' layouts and both views loaded.
    void FormShow();
    void FormHide();
    void LoadSales();
    void LoadKartoteka();
    // The catalog row's "Движение товара".
    void MenuItemMoveGoodsClick();

    // The current catalog row's (trade name id, maker id); (0, 0) when none.
    std::pair<int, int> currentKartotekaKey() const;

    QTabWidget *PageControl;
    QWidget *tsSales;
    QWidget *tsKartoteka;
    QWidget *tsDefectura;
    QDateEdit *dtpDateFrom;
    QDateEdit *dtpDateTill;
    QLineEdit *edtFindSales;
    QCheckBox *cbFinished;
    QTableView *DBGridEhSales;
    QLineEdit *edtFindKartoteka;
    QCheckBox *cbOnBalance;
    QTableView *DBGridEhKartoteka;
    QMenu *PopupMenuKartoteka;
    QAction *MenuItemMoveGoods;
    QTimer TimerFind;

    GoodsRowsModel *salesModel() const { return m_sales; }
    GoodsRowsModel *kartotekaModel() const { return m_kartoteka; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TimerFindTimer();
    void showFailure(const QString &what, const std::exception &e);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    Links m_links;
    GoodsRowsModel *m_sales;
    GoodsRowsModel *m_kartoteka;
    GridConfigMenu *m_salesConfig = nullptr;
    GridConfigMenu *m_kartotekaConfig = nullptr;
};
