/*
 * Paints horizontal grid titles in three ways. A check box column, as its GridColumnDelegate
 * decides, gets its title turned upright. A title with '|' levels gets its upper level drawn
 * across the run of neighbours that share it, with the rest below. Any other title is left to
 * QHeaderView. sectionSizeFromContents sizes each section to fit what paintSection draws for it.
 */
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
    // A column counts as a check box column only when the header sits in an item view whose
    // delegate for that column is a GridColumnDelegate that reports check boxes.
    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (!view || !model())
        return false;
    const auto *d = qobject_cast<const GridColumnDelegate *>(view->itemDelegateForColumn(logical));
    return d && d->showsCheckBoxes(*model(), logical);
}

QStringList GridHeaderView::titleLevels(int logical) const
{
    if (!model())
        return {};
    // A title without '|' gives one level, which paintSection leaves to QHeaderView.
    return model()->headerData(logical, Qt::Horizontal).toString().split(QLatin1Char('|'));
}

void GridHeaderView::drawTitle(QPainter *painter, const QRect &rect, int logical,
                               const QString &text) const
{
    QStyleOptionHeader opt;
    initStyleOptionForIndex(&opt, logical);
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GridHeaderView::paintTwoLevels(QPainter *painter, const QRect &rect, int logical,
                                    const QStringList &levels) const
{
    // Integer half: a 41-pixel section gives 20 pixels to the upper level and 21 to the lower.
    const int upperHeight = rect.height() / 2;
    // The upper level spans the visible neighbours with the same upper text;
    // each section paints its own slice of that span.
    int first = visualIndex(logical);
    int last = first;
    // A neighbour joins the span only when it is shown, has at least two levels and has the same
    // upper text, so a hidden column in between breaks the run.
    auto sameUpper = [&](int visual) {
        const int other = logicalIndex(visual);
        if (other < 0 || isSectionHidden(other))
            return false;
        const QStringList l = titleLevels(other);
        return l.size() > 1 && l.first() == levels.first();
    };
    while (first > 0 && sameUpper(first - 1))
        --first;
    while (last + 1 < count() && sameUpper(last + 1))
        ++last;
    // Example: with visible titles "A|x", "A|y" and "B|z", the span for either A column runs from
    // the left edge of "A|x" to the right edge of "A|y".
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    painter->save();
    // Each section clips to its own rect, so the span's centred text is painted in slices that
    // together show it once.
    painter->setClipRect(rect);
    drawTitle(painter, QRect(left, rect.top(), right - left, upperHeight), logical,
              levels.first());
    drawTitle(painter,
              QRect(rect.left(), rect.top() + upperHeight, rect.width(),
                    rect.height() - upperHeight),
              logical, levels.mid(1).join(QLatin1Char(' ')));
    painter->restore();
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    if (!isVertical(logical)) {
        const QStringList levels = titleLevels(logical);
        if (levels.size() > 1)
            paintTwoLevels(painter, rect, logical, levels);
        else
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
    // After the origin moves to the bottom-left corner and the painter turns, x runs up the
    // section and y runs across it. The text box is therefore as long as the section's height,
    // less 2 pixels at each end, and as wide as the section.
    painter->translate(rect.left(), rect.bottom());
    painter->rotate(-90);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(QRect(2, 0, rect.height() - 4, rect.width()), Qt::AlignCenter, text);
    painter->restore();
}

QSize GridHeaderView::sectionSizeFromContents(int logical) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    const QStringList levels = titleLevels(logical);
    if (levels.size() > 1) {
        // Measured as the lower level alone, the upper one being shared; the
        // title row takes the height of its tallest title.
        size.setWidth(fontMetrics().horizontalAdvance(levels.last()) + 12);
        size.setHeight(std::max(size.height(), 2 * (fontMetrics().height() + 6)));
    }
    if (!isVertical(logical))
        return size;
    const QString text = model()->headerData(logical, Qt::Horizontal).toString();
    // Upright text needs as much height as its length plus 8 pixels.
    return {size.width(), std::max(size.height(), fontMetrics().horizontalAdvance(text) + 8)};
}
