#include "GridAppearance.h"

#include "ColorSwatch.h"

#include "data/GridLayoutStore.h"

#include <QHash>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

Q_DECLARE_METATYPE(GridLayout)

namespace {

// the layout last applied, for what the view does not hold itself
const char kApplied[] = "cashGridLayout";

QString fieldName(const QAbstractItemModel &model, int section)
{
    const QString name =
        model.headerData(section, Qt::Horizontal, GridAppearance::FieldNameRole).toString();
    return name.isEmpty() ? model.headerData(section, Qt::Horizontal).toString() : name;
}

// A column's font and font colour; a colour the model gives a cell (an
// expiring batch, say) wins over the column's.
class ColumnFontDelegate : public QStyledItemDelegate
{
public:
    ColumnFontDelegate(const GridColumnLayout &c, QObject *parent)
        : QStyledItemDelegate(parent), m_color(ColorSwatch::toQColor(c.fontColor))
    {
        m_font = QFont(c.fontName, c.fontSize);
        m_font.setBold(c.bold);
        m_font.setItalic(c.italic);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(Qt::FontRole).isValid())
            option->font = m_font;
        if (!index.data(Qt::ForegroundRole).isValid())
            option->palette.setColor(QPalette::Text, m_color);
    }

private:
    QFont m_font;
    QColor m_color;
};

// Sets the column's font unless the window gave the column a delegate of its own.
void setColumnFont(QTableView &grid, int logical, const GridColumnLayout &c)
{
    QAbstractItemDelegate *current = grid.itemDelegateForColumn(logical);
    if (current && !dynamic_cast<ColumnFontDelegate *>(current))
        return;
    grid.setItemDelegateForColumn(logical, new ColumnFontDelegate(c, &grid));
    delete current;
}

} // namespace

int GridAppearance::rowHeight(int fontHeight, bool doubleHeight)
{
    return doubleHeight ? 2 * fontHeight + 4 : fontHeight + 4;
}

GridLayout GridAppearance::take(const QTableView &grid)
{
    const GridLayout previous = grid.property(kApplied).value<GridLayout>();
    GridLayout g;
    g.gridName = grid.objectName();
    const QFont font = grid.font();
    if (font.pointSize() > 0)
        g.fontSize = font.pointSize();
    g.fontName = font.family();
    const QPalette p = grid.palette();
    g.fontColor = ColorSwatch::fromQColor(p.color(QPalette::Text));
    g.oddColor = ColorSwatch::fromQColor(p.color(QPalette::Base));
    g.evenColor = ColorSwatch::fromQColor(
        p.color(grid.alternatingRowColors() ? QPalette::AlternateBase : QPalette::Base));
    g.doubleHeight =
        grid.verticalHeader()->defaultSectionSize() >= rowHeight(grid.fontMetrics().height(), true);
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return g;
    const QHeaderView *h = grid.horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const QString field = fieldName(*model, logical);
        const auto known =
            std::find_if(previous.columns.begin(), previous.columns.end(),
                         [&field](const GridColumnLayout &c) { return c.fieldName == field; });
        GridColumnLayout c;
        if (known != previous.columns.end()) {
            c = *known;
        } else {
            // a designed column shows the grid's font and nothing of its own
            c.fontName = g.fontName;
            c.fontSize = g.fontSize;
            c.fontColor = g.fontColor;
            c.bold = font.bold();
            c.italic = font.italic();
            c.readOnly = grid.editTriggers() == QAbstractItemView::NoEditTriggers;
            c.checkBoxes = false;
            c.sum = false;
        }
        c.fieldName = field;
        c.caption = model->headerData(logical, Qt::Horizontal).toString();
        c.visible = !h->isSectionHidden(logical);
        // a hidden section has no size: it keeps the width it was given
        if (c.visible)
            c.width = h->sectionSize(logical);
        else if (known == previous.columns.end())
            c.width = h->defaultSectionSize();
        g.columns.push_back(c);
    }
    return g;
}

void GridAppearance::apply(QTableView &grid, const GridLayout &layout)
{
    QFont font(layout.fontName, layout.fontSize);
    grid.setFont(font);
    QPalette p = grid.palette();
    p.setColor(QPalette::Text, ColorSwatch::toQColor(layout.fontColor));
    p.setColor(QPalette::Base, ColorSwatch::toQColor(layout.oddColor));
    p.setColor(QPalette::AlternateBase, ColorSwatch::toQColor(layout.evenColor));
    grid.setPalette(p);
    grid.setAlternatingRowColors(true);
    grid.setWordWrap(layout.doubleHeight);
    QHeaderView *rows = grid.verticalHeader();
    const int height = rowHeight(QFontMetrics(font).height(), layout.doubleHeight);
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);

    QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    QHeaderView *h = grid.horizontalHeader();
    QHash<QString, int> byField;
    for (int logical = model->columnCount() - 1; logical >= 0; --logical)
        byField.insert(fieldName(*model, logical), logical);
    std::vector<bool> placed(size_t(h->count()), false);
    int visual = 0;
    for (const GridColumnLayout &c : layout.columns) {
        const int logical = byField.value(c.fieldName, -1);
        if (logical < 0 || logical >= h->count() || placed[size_t(logical)])
            continue;
        placed[size_t(logical)] = true;
        h->moveSection(h->visualIndex(logical), visual++);
        if (!c.caption.isEmpty() && c.caption != fieldName(*model, logical))
            model->setHeaderData(logical, Qt::Horizontal, c.caption);
        h->setSectionHidden(logical, false);
        h->resizeSection(logical, c.width);
        h->setSectionHidden(logical, !c.visible);
        setColumnFont(grid, logical, c);
    }
    // the layout shows only the columns it names
    for (int logical = 0; logical < h->count(); ++logical) {
        if (!placed[size_t(logical)])
            h->setSectionHidden(logical, true);
    }
    grid.setProperty(kApplied, QVariant::fromValue(layout));
}

bool GridAppearance::restore(QTableView &grid, const GridLayoutStore &store,
                             const QString &windowClass,
                             const std::function<void(const QString &)> &log)
{
    const QString text = store.load(windowClass, grid.objectName());
    if (text.isEmpty())
        return true;
    QString error;
    const auto layout = GridLayout::fromXml(text, grid.objectName(), &error);
    if (!layout) {
        if (log) {
            log(QStringLiteral("Настройка таблицы %1 не применена: %2")
                    .arg(GridLayoutStore::gridName(windowClass, grid.objectName()), error));
        }
        return false;
    }
    apply(grid, *layout);
    return true;
}

void GridAppearance::save(const QTableView &grid, GridLayoutStore &store,
                          const QString &windowClass)
{
    store.save(windowClass, grid.objectName(), take(grid).toXml());
}
