#include "GridHeaderView.h"

#include "GridColumnDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

bool GridHeaderView::isVertical(int logical) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (!view || !model())
        return false;
    const auto *d = qobject_cast<const GridColumnDelegate *>(view->itemDelegateForColumn(logical));
    return d && d->showsCheckBoxes(*model(), logical);
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    if (!isVertical(logical)) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    // the frame without text, then the text turned a quarter to the left
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QString text = model()->headerData(logical, Qt::Horizontal).toString();
    painter->save();
    painter->translate(rect.left(), rect.bottom());
    painter->rotate(-90);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(QRect(2, 0, rect.height() - 4, rect.width()), Qt::AlignCenter, text);
    painter->restore();
}

QSize GridHeaderView::sectionSizeFromContents(int logical) const
{
    const QSize size = QHeaderView::sectionSizeFromContents(logical);
    if (!isVertical(logical))
        return size;
    const QString text = model()->headerData(logical, Qt::Horizontal).toString();
    return {size.width(), std::max(size.height(), fontMetrics().horizontalAdvance(text) + 8)};
}
