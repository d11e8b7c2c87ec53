#pragma once

#include "GridLayout.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

class QAction;

// Draws and edits one grid column as its layout says: the column's font and
// font colour, the display format, check boxes for boolean and integer
// fields, the extra buttons at the right of each cell; a read-only column
// gets no editor and its check boxes do not toggle.
class GridColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `actions` by extra button, null for a button bound to no action.
    GridColumnDelegate(const GridColumnLayout &column, const QList<QAction *> &actions,
                       QObject *parent);

    const GridColumnLayout &column() const { return m_column; }
    // Whether the cells of the column show check boxes for this model.
    bool showsCheckBoxes(const QAbstractItemModel &model, int logical) const;
    // The extra buttons' places in a cell.
    QList<QRect> buttonRects(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool toggle(QAbstractItemModel *model, const QModelIndex &index) const;
    QRect checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GridColumnLayout m_column;
    QList<QPointer<QAction>> m_actions;
    QFont m_font;
    QColor m_color;
};
