#pragma once

#include "MovementLinks.h"

#include <QDialog>

class GoodsRowsModel;
class Prompt;
class QComboBox;
class QLabel;
class QTableView;

namespace fb {
class Attachment;
}

// The movement window of a goods item, opened from the catalog: the rows of
// GET_GOODS_HISTORY for the current storage, all series or one. Modal,
// closes on Escape, keeps its place.
class TfrmProductMovement : public QDialog
{
    Q_OBJECT

public:
    static QColor arrivalColour() { return QColor(217, 224, 231); }
    static QString allSeries() { return QStringLiteral("Все серии"); }

    TfrmProductMovement(fb::Attachment &att, Prompt &prompt, MovementLinks links,
                        QWidget *parent = nullptr);

    // Loads the item's name, series and rows; false when loading failed
    // (the user was told).
    bool prepare(int tradeNameId);
    // prepare() and the window, modal.
    void showMovement(int tradeNameId);
    void LoadRows();

    int tradeNameId() const { return m_tradeNameId; }
    GoodsRowsModel *model() const { return m_model; }

    QLabel *lblTradeName;
    QComboBox *cbSeries;
    QTableView *DBGridEh1;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    fb::Attachment &m_att;
    Prompt &m_prompt;
    MovementLinks m_links;
    GoodsRowsModel *m_model;
    int m_tradeNameId = 0;
};
