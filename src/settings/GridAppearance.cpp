/*
 * Moves a grid's look between a QTableView and a GridLayout. take reads the font, colours, row
 * height and each column's field, caption, width and visibility in visual order. apply writes
 * these back, gives each named column a GridColumnDelegate and gives summed columns a GridFooter;
 * restore and save join both to a GridLayoutStore. Columns match by field name, so a layout still
 * fits when the model orders its columns differently. apply keeps the layout it used as a property
 * on the grid, and take reads it back to keep per-column settings the view cannot report.
 */
#include "GridAppearance.h"

#include "ColorSwatch.h"
#include "GridColumnDelegate.h"
#include "GridDisplayFormat.h"
#include "GridFooter.h"
#include "GridHeaderView.h"

#include "data/GridLayoutStore.h"

#include <QHash>
#include <QHeaderView>
#include <QAction>
#include <QTableView>

#include <algorithm>

// Lets a GridLayout be held in a QVariant, which the kApplied property needs.
Q_DECLARE_METATYPE(GridLayout)

namespace {

// the layout last applied, for what the view does not hold itself
const char kApplied[] = "cashGridLayout";

// A model without FieldNameRole falls back to the caption, so its layouts match columns by
// caption.
QString fieldName(const QAbstractItemModel &model, int section)
{
    const QString name =
        model.headerData(section, Qt::Horizontal, GridAppearance::FieldNameRole).toString();
    return name.isEmpty() ? model.headerData(section, Qt::Horizontal).toString() : name;
}

// Sets the column's delegate unless the window gave the column one of its own.
void setColumnDelegate(QTableView &grid, int logical, const GridColumnLayout &c,
                       const QHash<QString, QAction *> &actions)
{
    // A delegate the window set itself is left alone; one from an earlier apply is replaced, then
    // deleted once the new one is installed.
    QAbstractItemDelegate *current = grid.itemDelegateForColumn(logical);
    if (current && !qobject_cast<GridColumnDelegate *>(current))
        return;
    QList<QAction *> bound;
    // A name with no matching action yields null, so bound keeps exactly one entry per button, in
    // button order.
    for (const QString &name : c.buttons)
        bound << actions.value(name);
    grid.setItemDelegateForColumn(logical, new GridColumnDelegate(c, bound, &grid));
    delete current;
}

// The check window's goods name is never typed over, whatever a layout says.
bool alwaysReadOnly(const QTableView &grid, const GridColumnLayout &c)
{
    return grid.objectName() == QLatin1String("DBGridEhCheck") &&
           c.fieldName == QLatin1String("TRADE_NAME");
}

} // namespace

// A declared kind inside the enum's range wins; otherwise the type of the first row's edit value
// decides, and an empty model or an unlisted type gives Text, so Decimal comes only from a
// declaration.
GridAppearance::FieldKind GridAppearance::fieldKind(const QAbstractItemModel &model, int logical)
{
    bool ok = false;
    const int declared = model.headerData(logical, Qt::Horizontal, FieldKindRole).toInt(&ok);
    if (ok && declared >= int(FieldKind::Text) && declared <= int(FieldKind::Date))
        return FieldKind(declared);
    if (model.rowCount() == 0)
        return FieldKind::Text;
    const int type = model.index(0, logical).data(Qt::EditRole).typeId();
    if (type == QMetaType::Bool)
        return FieldKind::Boolean;
    if (GridDisplayFormat::isInteger(type))
        return FieldKind::Integer;
    if (GridDisplayFormat::isReal(type))
        return FieldKind::Float;
    if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return FieldKind::Date;
    return FieldKind::Text;
}

// Replaces the header with a GridHeaderView while keeping the old header's settings and, when a
// model is set, its saved order, sizes and hidden sections; a second call returns at once.
void GridAppearance::prepare(QTableView &grid)
{
    QHeaderView *old = grid.horizontalHeader();
    if (qobject_cast<GridHeaderView *>(old))
        return;
    auto *h = new GridHeaderView(&grid);
    h->setObjectName(old->objectName());
    h->setContextMenuPolicy(old->contextMenuPolicy());
    h->setDefaultSectionSize(old->defaultSectionSize());
    h->setMinimumSectionSize(old->minimumSectionSize());
    h->setSectionsMovable(old->sectionsMovable());
    h->setStretchLastSection(old->stretchLastSection());
    const bool hidden = old->isHidden();
    const QByteArray state = grid.model() ? old->saveState() : QByteArray();
    grid.setHorizontalHeader(h); // the old one goes
    // Restored after setHorizontalHeader, once the new header is attached to the grid's model.
    if (!state.isEmpty())
        h->restoreState(state);
    h->setHidden(hidden);
    // Each title click asks for an ascending sort; whether rows move depends on the model's own
    // sort.
    QObject::connect(h, &QHeaderView::sectionClicked, &grid, [&grid](int logical) {
        if (QAbstractItemModel *model = grid.model())
            model->sort(logical, Qt::AscendingOrder);
    });
}

// Gathers every descendant action of the grid's parent that has an object name; apply finds each
// extra button's action by that name.
QList<QAction *> GridAppearance::windowActions(const QTableView &grid)
{
    QList<QAction *> actions;
    if (QWidget *owner = grid.parentWidget()) {
        for (QAction *a : owner->findChildren<QAction *>()) {
            if (!a->objectName().isEmpty())
                actions << a;
        }
    }
    return actions;
}

int GridAppearance::rowHeight(int fontHeight, bool doubleHeight)
{
    // Adds 4 pixels of padding: a 13-pixel font gives 17 for a single row and 30 for a double one.
    return doubleHeight ? 2 * fontHeight + 4 : fontHeight + 4;
}

GridLayout GridAppearance::take(const QTableView &grid)
{
    // A grid that was never applied yields an empty layout here, so every column takes the
    // designed defaults below.
    const GridLayout previous = grid.property(kApplied).value<GridLayout>();
    GridLayout g;
    g.gridName = grid.objectName();
    const QFont font = grid.font();
    // A font sized in pixels reports no point size; the layout then keeps its default size.
    if (font.pointSize() > 0)
        g.fontSize = font.pointSize();
    g.fontName = font.family();
    const QPalette p = grid.palette();
    g.fontColor = ColorSwatch::fromQColor(p.color(QPalette::Text));
    g.oddColor = ColorSwatch::fromQColor(p.color(QPalette::Base));
    // Without alternating rows, both row colours come from Base.
    g.evenColor = ColorSwatch::fromQColor(
        p.color(grid.alternatingRowColors() ? QPalette::AlternateBase : QPalette::Base));
    // Any row clearly taller than one line counts as double: a grid designed
    // with the style's own row height (room for a wrapped name) keeps it
    // after its layout is stored and applied again.
    const int fontHeight = grid.fontMetrics().height();
    // With a 13-pixel font the threshold is 17 + 6 = 23, so a default row height of 23 or more is
    // stored as double.
    g.doubleHeight =
        grid.verticalHeader()->defaultSectionSize() >= rowHeight(fontHeight, false) + fontHeight / 2;
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return g;
    const QHeaderView *h = grid.horizontalHeader();
    // Walks the header in visual order, so the saved column order is the order the user sees.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const QString field = fieldName(*model, logical);
        // A column whose field the last applied layout named keeps that layout's per-column
        // settings.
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
            // The column is read-only when the grid allows no edit triggers at all.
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
        // A layout column is made for every section, hidden ones included.
        g.columns.push_back(c);
    }
    return g;
}

void GridAppearance::apply(QTableView &grid, const GridLayout &given)
{
    // Runs first, so the header is a GridHeaderView before any section is moved.
    prepare(grid);
    GridLayout layout = given;
    for (GridColumnLayout &c : layout.columns) {
        if (alwaysReadOnly(grid, c))
            c.readOnly = true;
    }
    QFont font(layout.fontName, layout.fontSize);
    grid.setFont(font);
    QPalette p = grid.palette();
    p.setColor(QPalette::Text, ColorSwatch::toQColor(layout.fontColor));
    p.setColor(QPalette::Base, ColorSwatch::toQColor(layout.oddColor));
    p.setColor(QPalette::AlternateBase, ColorSwatch::toQColor(layout.evenColor));
    grid.setPalette(p);
    // Always on, so both row colours show; take reads AlternateBase only while this holds.
    grid.setAlternatingRowColors(true);
    grid.setWordWrap(layout.doubleHeight);
    QHeaderView *rows = grid.verticalHeader();
    const int height = rowHeight(QFontMetrics(font).height(), layout.doubleHeight);
    // The minimum is only lowered, to the new row height when that is smaller, never raised.
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);

    QAbstractItemModel *model = grid.model();
    // Without a model only the grid-wide settings apply.
    if (!model)
        return;
    QHeaderView *h = grid.horizontalHeader();
    QHash<QString, QAction *> actions;
    for (QAction *a : windowActions(grid))
        actions.insert(a->objectName(), a);
    QHash<int, QString> sums; // logical column: format
    QHash<QString, int> byField;
    // Walks down from the last column, so when two columns share a field name the lowest logical
    // index keeps the entry.
    for (int logical = model->columnCount() - 1; logical >= 0; --logical)
        byField.insert(fieldName(*model, logical), logical);
    // a narrow column of the layout stays as narrow as it was saved
    int narrowest = h->minimumSectionSize();
    // A saved width of 12 under a minimum of 20 lowers the minimum to 12, so resizeSection below
    // keeps 12; max(…, 1) keeps a zero width from setting 0.
    for (const GridColumnLayout &c : layout.columns)
        narrowest = std::min(narrowest, std::max(c.width, 1));
    h->setMinimumSectionSize(narrowest);
    std::vector<bool> placed(size_t(h->count()), false);
    int visual = 0;
    for (const GridColumnLayout &c : layout.columns) {
        const int logical = byField.value(c.fieldName, -1);
        // Fields the model lacks, and a second layout entry for a field already placed, are
        // skipped.
        if (logical < 0 || logical >= h->count() || placed[size_t(logical)])
            continue;
        placed[size_t(logical)] = true;
        // The n-th placed column moves to visual position n, so layout order becomes visual order.
        h->moveSection(h->visualIndex(logical), visual++);
        // A caption equal to the field name leaves the model's header untouched.
        if (!c.caption.isEmpty() && c.caption != fieldName(*model, logical))
            model->setHeaderData(logical, Qt::Horizontal, c.caption);
        // Shown before resizing, since a hidden section keeps no size, then hidden again if the
        // layout says so.
        h->setSectionHidden(logical, false);
        h->resizeSection(logical, c.width);
        h->setSectionHidden(logical, !c.visible);
        setColumnDelegate(grid, logical, c, actions);
        if (c.sum)
            sums.insert(logical, c.format);
    }
    // the layout shows only the columns it names
    for (int logical = 0; logical < h->count(); ++logical) {
        if (!placed[size_t(logical)])
            h->setSectionHidden(logical, true);
    }
    // a check box column's title may now stand vertically
    h->headerDataChanged(Qt::Horizontal, 0, std::max(0, h->count() - 1));
    // An existing footer always receives the new set of sums, even an empty one; a new footer is
    // made only when there is something to sum.
    GridFooter *footer = GridFooter::of(grid);
    // a footer needs a place beside the grid
    if (!footer && !sums.isEmpty() && grid.parentWidget())
        footer = new GridFooter(grid);
    if (footer)
        footer->setColumns(sums);
    // Stored last and with the read-only override above, for take to recover per-column settings.
    grid.setProperty(kApplied, QVariant::fromValue(layout));
}

bool GridAppearance::restore(QTableView &grid, const GridLayoutStore &store,
                             const QString &windowClass,
                             const std::function<void(const QString &)> &log)
{
    // An empty text means nothing is stored for this grid.
    const QString text = store.load(windowClass, grid.objectName());
    if (text.isEmpty())
        return true;
    QString error;
    // Parsing checks the text against the grid's object name, so a layout saved for another grid
    // fails here.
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
    // take reads the grid as it stands, so a grid never applied saves with the designed defaults
    // per column.
    store.save(windowClass, grid.objectName(), take(grid).toXml());
}
