/*
 * Draws a row of sums under a grid, one header-styled cell per shown column, lined up with the
 * grid's columns by mapping header positions into the footer's own coordinates. Sums are counted
 * lazily: model and header signals only mark the cache dirty or repaint. count() runs when a sum
 * is first asked for after that, usually from paintEvent. setColumns names the summed columns with
 * their formats and hooks the grid's current model; the footer stays hidden while no column is
 * named.
 */
#include "GridFooter.h"

#include "GridAppearance.h"
#include "GridDisplayFormat.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

namespace {

// what a sum shows when its column has no format of its own
const QString kDecimalFormat = QStringLiteral("#,##0.00##");
const QString kIntegerFormat = QStringLiteral("#,##0");

} // namespace

GridFooter::GridFooter(QTableView &grid) : QWidget(grid.parentWidget()), m_grid(&grid)
{
    setObjectName(grid.objectName() + QStringLiteral("Footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // When the parent has no box layout, or the grid is not in it, the footer is only parented and
    // is left unplaced.
    if (QWidget *parent = grid.parentWidget()) {
        if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
            const int at = box->indexOf(&grid);
            if (at >= 0)
                box->insertWidget(at + 1, this);
        }
    }
    QHeaderView *h = grid.horizontalHeader();
    auto repaint = [this] { update(); };
    // Width, order and scroll changes only move the cells, so a repaint is enough. A change in the
    // number of sections can change which sums exist, so it triggers a recount.
    connect(h, &QHeaderView::sectionResized, this, repaint);
    connect(h, &QHeaderView::sectionMoved, this, repaint);
    connect(h, &QHeaderView::geometriesChanged, this, repaint);
    connect(h, &QHeaderView::sectionCountChanged, this, &GridFooter::invalidate);
    connect(grid.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The footer belongs to the grid's parent, not to the grid, so it removes itself when the grid
    // goes. m_grid is then null, and the other methods return early.
    connect(&grid, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
}

GridFooter *GridFooter::of(const QTableView &grid)
{
    if (!grid.parentWidget())
        return nullptr;
    // Only the direct children of the grid's parent are searched, which is where the constructor
    // puts a footer.
    for (GridFooter *f :
         grid.parentWidget()->findChildren<GridFooter *>(Qt::FindDirectChildrenOnly)) {
        if (f->m_grid == &grid)
            return f;
    }
    return nullptr;
}

void GridFooter::setColumns(const QHash<int, QString> &formats)
{
    m_formats = formats;
    if (!m_grid)
        return;
    QAbstractItemModel *model = m_grid->model();
    // Signals are rewired only when the grid's model differs from the one last hooked, so calling
    // setColumns again with the same model adds no duplicate connections.
    if (model != m_model) {
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (model) {
            connect(model, &QAbstractItemModel::dataChanged, this, &GridFooter::invalidate);
            connect(model, &QAbstractItemModel::rowsInserted, this, &GridFooter::invalidate);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &GridFooter::invalidate);
            connect(model, &QAbstractItemModel::modelReset, this, &GridFooter::invalidate);
            connect(model, &QAbstractItemModel::layoutChanged, this, &GridFooter::invalidate);
        }
    }
    setVisible(hasColumns());
    invalidate();
}

void GridFooter::invalidate()
{
    m_dirty = true;
    update();
}

void GridFooter::count() const
{
    // count() is const and fills mutable members, so sum() and painting can call it freely; the
    // work is done once per invalidate.
    if (!m_dirty)
        return;
    m_dirty = false;
    m_sums.clear();
    const QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    if (!model)
        return;
    using Kind = GridAppearance::FieldKind;
    for (auto it = m_formats.begin(); it != m_formats.end(); ++it) {
        const int logical = it.key();
        // Formats may name columns the model no longer has; those get no sum rather than being
        // read out of range.
        if (logical >= model->columnCount())
            continue;
        const Kind kind = GridAppearance::fieldKind(*model, logical);
        if (kind != Kind::Integer && kind != Kind::Float && kind != Kind::Decimal)
            continue;
        Sum total;
        try {
            for (int row = 0; row < model->rowCount(); ++row) {
                // EditRole is preferred as the raw value; a model that gives only DisplayRole is
                // summed from its shown text.
                QVariant v = model->index(row, logical).data(Qt::EditRole);
                if (!v.isValid())
                    v = model->index(row, logical).data(Qt::DisplayRole);
                if (v.isNull() || !v.isValid())
                    continue;
                if (kind == Kind::Integer)
                    total += Sum::fromInt(v.toLongLong());
                else if (kind == Kind::Float)
                    total += Sum::fromDouble(v.toDouble());
                else
                    total += Sum::fromString(v.toString()); // text that is no number adds 0
            }
        } catch (const DecimalOverflow &) {
            continue; // no sum is better than a wrong one
        }
        m_sums.insert(logical, total);
    }
}

std::optional<GridFooter::Sum> GridFooter::sum(int logical) const
{
    count();
    const auto it = m_sums.constFind(logical);
    if (it == m_sums.constEnd())
        return std::nullopt;
    return *it;
}

QString GridFooter::text(int logical) const
{
    const auto s = sum(logical);
    if (!s)
        return {};
    const QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    const bool integer =
        model && GridAppearance::fieldKind(*model, logical) == GridAppearance::FieldKind::Integer;
    const QString own = m_formats.value(logical);
    // The column's own format wins. An empty or non-numeric one, such as a date format, fails
    // number(), and the default for the field kind is used instead; if that fails too, the plain
    // decimal text shows. E.g. a decimal sum of 1234.5 with no format of its own shows as "1
    // 234,50".
    if (const auto t = GridDisplayFormat::number(own, s->toString()))
        return *t;
    return GridDisplayFormat::number(integer ? kIntegerFormat : kDecimalFormat, s->toString())
        .value_or(s->toString());
}

QRect GridFooter::cellRect(int logical) const
{
    if (!m_grid)
        return {};
    const QHeaderView *h = m_grid->horizontalHeader();
    if (logical < 0 || logical >= h->count() || h->isSectionHidden(logical))
        return {};
    // the viewport's left edge as the footer sees it
    const QPoint origin = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
    // sectionViewportPosition already accounts for horizontal scrolling, so a cell scrolled off to
    // the left gets a negative x.
    const QRect cell(origin.x() + h->sectionViewportPosition(logical), 0, h->sectionSize(logical),
                     height());
    const QRect visible(origin.x(), 0, m_grid->viewport()->width(), height());
    // Clipping to the viewport's span keeps cells from drawing beside the viewport. A cell
    // scrolled fully out becomes empty and is skipped by paintEvent.
    return cell.intersected(visible);
}

QSize GridFooter::sizeHint() const
{
    // One text line plus 8 pixels; the width is left to the layout, and the height is fixed by the
    // size policy.
    return {QWidget::sizeHint().width(), fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    if (!m_grid)
        return;
    QPainter p(this);
    const QHeaderView *h = m_grid->horizontalHeader();
    // Columns are drawn in visual order. Each shown column gets a header frame so the row reads as
    // one strip, but only columns in m_formats get text, right aligned 3 pixels in from each edge.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const QRect r = cellRect(logical);
        if (r.isEmpty())
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.section = logical;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        if (m_formats.contains(logical)) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text(logical));
        }
    }
}
