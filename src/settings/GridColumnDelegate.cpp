/*
 * Draws and edits one column as its GridColumnLayout says. initStyleOption puts the column's font,
 * colour, format or check box into each cell's style. paint narrows the text and draws the extra
 * buttons at the cell's right. editorEvent sends clicks on those buttons to the bound actions and
 * otherwise toggles check boxes through the model's setData. paint, editorEvent and helpEvent all
 * compute the buttons with buttonRects from the same cell rectangle, so drawing, clicks and
 * tooltips line up. Actions are held through QPointer, so a deleted action reads as null.
 */
#include "GridColumnDelegate.h"

#include "ColorSwatch.h"
#include "GridAppearance.h"
#include "GridDisplayFormat.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Prefers the edit value and falls back to the display value for models that give no EditRole.
QVariant valueOf(const QModelIndex &index)
{
    const QVariant v = index.data(Qt::EditRole);
    return v.isValid() ? v : index.data(Qt::DisplayRole);
}

} // namespace

GridColumnDelegate::GridColumnDelegate(const GridColumnLayout &column,
                                       const QList<QAction *> &actions, QObject *parent)
    : QStyledItemDelegate(parent), m_column(column),
      m_color(ColorSwatch::toQColor(column.fontColor))
{
    // Kept in button order; index i is the action of button i.
    for (QAction *a : actions)
        m_actions << a;
    m_font = QFont(column.fontName, column.fontSize);
    m_font.setBold(column.bold);
    m_font.setItalic(column.italic);
}

// Needs both the layout's check box option and a boolean or integer field.
bool GridColumnDelegate::showsCheckBoxes(const QAbstractItemModel &model, int logical) const
{
    if (!m_column.checkBoxes)
        return false;
    const GridAppearance::FieldKind kind = GridAppearance::fieldKind(model, logical);
    return kind == GridAppearance::FieldKind::Boolean || kind == GridAppearance::FieldKind::Integer;
}

QList<QRect> GridColumnDelegate::buttonRects(const QRect &cell) const
{
    QList<QRect> rects;
    // Square buttons as wide as the cell is high, kept between 8 and 22 pixels.
    const int side = std::max(8, std::min(cell.height(), 22));
    int right = cell.right() + 1;
    // Buttons are placed from the last one leftwards: a cell at 0, 100 wide and 20 high puts the
    // last two at 80 and 60, and a third would start at 40, left of the middle at 50, so it is
    // dropped; dropped buttons get empty rects at the front, keeping rect i for button i.
    for (qsizetype i = m_column.buttons.size() - 1; i >= 0; --i) {
        // the buttons leave at least half the cell to its text
        if (right - side < cell.left() + cell.width() / 2)
            break;
        right -= side;
        rects.prepend(QRect(right, cell.top(), side, cell.height()));
    }
    // buttons that did not fit have no place
    while (rects.size() < m_column.buttons.size())
        rects.prepend(QRect());
    return rects;
}

void GridColumnDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    // The base class fills the model's own text, font and colour first; the lines below only fill
    // what the model left empty.
    QStyledItemDelegate::initStyleOption(option, index);
    // a colour or font the model gives a cell (an expiring batch) wins
    if (!index.data(Qt::FontRole).isValid())
        option->font = m_font;
    if (!index.data(Qt::ForegroundRole).isValid())
        option->palette.setColor(QPalette::Text, m_color);
    // A check box cell shows only its indicator, centred, and is checked for any nonzero number or
    // a true value.
    if (index.model() && showsCheckBoxes(*index.model(), index.column())) {
        const QVariant v = valueOf(index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = v.toInt() != 0 || v.toBool() ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
        option->displayAlignment = Qt::AlignCenter;
        return;
    }
    // When the format gives no text, the model's text stays.
    if (const auto text = GridDisplayFormat::apply(m_column.format, valueOf(index)))
        option->text = *text;
}

void GridColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Without buttons the cell is drawn whole.
    if (m_column.buttons.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QList<QRect> rects = buttonRects(option.rect);
    QStyleOptionViewItem text = option;
    // The first valid rect is the leftmost button, and the text stops one pixel before it.
    for (const QRect &r : rects) {
        if (r.isValid()) {
            text.rect.setRight(r.left() - 1);
            break;
        }
    }
    QStyledItemDelegate::paint(painter, text, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (!rects[i].isValid())
            continue;
        QStyleOptionButton b;
        b.rect = rects[i];
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        // Null past the end of m_actions or for a deleted action; such a button shows an ellipsis.
        const QAction *a = m_actions.value(i);
        if (a && !a->icon().isNull()) {
            b.icon = a->icon();
            // The icon is 6 pixels smaller than the button.
            b.iconSize = QSize(rects[i].width() - 6, rects[i].width() - 6);
        } else {
            b.text = QStringLiteral("…");
        }
        style->drawControl(QStyle::CE_PushButton, &b, painter, widget);
    }
}

QWidget *GridColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    // Read-only and check box columns never open an editor; check boxes toggle in editorEvent
    // instead.
    if (m_column.readOnly || (index.model() && showsCheckBoxes(*index.model(), index.column())))
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

QRect GridColumnDelegate::checkRect(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Runs initStyleOption so the indicator is placed with the check box feature set, as in paint.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
}

bool GridColumnDelegate::toggle(QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant v = valueOf(index);
    // A boolean field is negated; any other value flips between 0 and 1, so 5 becomes 0.
    if (GridAppearance::fieldKind(*model, index.column()) == GridAppearance::FieldKind::Boolean)
        return model->setData(index, !v.toBool(), Qt::EditRole);
    return model->setData(index, v.toInt() != 0 ? 0 : 1, Qt::EditRole);
}

bool GridColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    // Every mouse event over a button is consumed, but only a left release triggers the action,
    // and only while it is enabled.
    if (mouse && !m_column.buttons.isEmpty()) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QList<QRect> rects = buttonRects(option.rect);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            if (!rects[i].contains(me->position().toPoint()))
                continue;
            // the click belongs to the button, not to the cell
            if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
                if (QAction *a = m_actions.value(i); a && a->isEnabled())
                    a->trigger();
            }
            return true;
        }
    }
    // Outside check box columns, a read-only column passes events to no default handling at all.
    if (!showsCheckBoxes(*model, index.column()))
        return m_column.readOnly ? false
                                 : QStyledItemDelegate::editorEvent(event, model, option, index);
    // Toggling needs both a writable column in the layout and ItemIsEditable from the model.
    const bool editable = !m_column.readOnly && (model->flags(index) & Qt::ItemIsEditable);
    if (type == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton ||
            !checkRect(option, index).contains(me->position().toPoint()))
            return false;
        return editable && toggle(model, index);
    }
    // Consuming the press or double click on the box keeps the view from starting an edit; the
    // release then toggles.
    if (type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // a press on the box is no start of an edit
        return editable && checkRect(option, index).contains(me->position().toPoint());
    }
    // Space or Select toggles the current cell's box.
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return editable && toggle(model, index);
    }
    return false;
}

bool GridColumnDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only tooltips over a button are handled here; all other help events go to the base class.
    if (event->type() == QEvent::ToolTip) {
        const QList<QRect> rects = buttonRects(option.rect);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            if (!rects[i].contains(event->pos()))
                continue;
            // a button bound to no action has no hint
            if (const QAction *a = m_actions.value(i))
                QToolTip::showText(event->globalPos(), a->toolTip(), view);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
