#pragma once

#include "GoodsQueries.h"
#include "MovementLinks.h"

#include <QDialog>

class Clock;
class GoodsRowsModel;
class Prompt;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

namespace fb {
class Attachment;
}

// The movement history window of a goods item, opened from the stock view
// ("Движение товара", F3): arrivals each followed by the sales of its batch,
// with a running balance, by storage, series, supplier and period. Modal,
// closes on Escape, keeps its place.
class TFormGoodsHistoryCash : public QDialog
{
    Q_OBJECT

public:
    static QColor arrivalColour() { return QColor(247, 246, 245); }
    static QString emptyText() { return QStringLiteral("Нет данных для отображения..."); }
    // The document-kind column's text for a row kind ('+', '-', '/').
    static QString kindText(QChar kind);

    TFormGoodsHistoryCash(fb::Attachment &att, Prompt &prompt, const Clock &clock,
                          MovementLinks links, QWidget *parent = nullptr);

    // Fills the name, the filter boxes and the rows; false when loading
    // failed (the user was told).
    bool prepare(int tradeNameId);
    // prepare() and the window, modal.
    void showHistory(int tradeNameId);
    void LoadRows();
    GoodsQueries::HistoryFilter filter() const;

    GoodsRowsModel *model() const { return m_model; }

    QLabel *lblTradeName;
    QComboBox *cbStorage;
    QComboBox *cbSeries;
    QComboBox *cbClient;
    QDateEdit *dtpFrom;
    QDateEdit *dtpTill;
    QTableView *DBGridEh1;
    QLabel *lblEmpty;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    MovementLinks m_links;
    GoodsRowsModel *m_model;
    int m_tradeNameId = 0;
    bool m_filling = false;
};
