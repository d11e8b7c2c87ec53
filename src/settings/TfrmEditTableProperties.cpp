/*
 * Builds a dialog that edits a GridLayout. The upper part holds the general font name, size,
 * colour, the even and odd row colours, and double row height; the table below has one row per
 * grid column. fill() copies the layout into m_layout without its columns and builds one table row
 * per column. result() starts from m_layout and reads the controls and every table row into a new
 * GridLayout. When the general font name, size or colour changes, the row cells still equal to the
 * previous general value are rewritten to the new one; the m_prevFont fields track those previous
 * values. Moving a row rebuilds the whole table from result().
 */
#include "TfrmEditTableProperties.h"

#include "TfrmListActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One title per EditorColumn, in enum order. The array size is EditorColumnCount, so a new column
// needs a title here. Each "\n" starts a new header line.
const char *const kTitles[TfrmEditTableProperties::EditorColumnCount] = {
    "№ п/п",       "Заголовок",        "Поле данных",          "Формат",
    "Видимость",   "Ширина",           "Только чтение",        "Шрифт\nНаименование",
    "Шрифт\nЦвет", "Шрифт\nРазмер",    "Шрифт\nСтиль\nЖирный", "Шрифт\nСтиль\nКурсив",
    "Флажки",      "Сумма по колонке", "Доп. кнопки",
};

// Shown when the layout's font family is not installed.
const QString kDefaultFont = QStringLiteral("Times New Roman");

// An installed family by its own name; a name fontconfig merely matches to
// some other family ("Sans Serif") is none.
bool isInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QTableWidgetItem *flagItem(bool on)
{
    auto *item = new QTableWidgetItem;
    // Without ItemIsEditable, only the check box can change; the cell has no text to edit.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidgetItem *textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

QTableWidgetItem *numberItem(int value)
{
    auto *item = new QTableWidgetItem;
    // The int is stored under EditRole, so an editor opens for a number, and result() reads it
    // back with toInt.
    item->setData(Qt::EditRole, value);
    return item;
}

// The colour shows in the cell, without text.
QTableWidgetItem *colorItem(int windowsColor)
{
    auto *item = new QTableWidgetItem;
    // The integer colour is kept under UserRole, where result() and generalFontChanged read it.
    // The cell can't be typed into; a new item replaces it when the colour changes.
    item->setData(Qt::UserRole, windowsColor);
    item->setBackground(ColorSwatch::toQColor(windowsColor));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TfrmEditTableProperties::TfrmEditTableProperties(ColorSwatch::Chooser chooser, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditTableProperties"));
    setWindowTitle(QStringLiteral("Редактор свойств таблицы"));

    cbDoubleHeight = new QCheckBox(QStringLiteral("Двойная высота строк"), this);
    edtFontSize = new QSpinBox(this);
    edtFontSize->setRange(4, 72);
    cbFontName = new QFontComboBox(this);
    cbFontName->setEditable(true); // shows a name that is not installed as it is
    // The swatches are built on m_layout's colour fields before fill() sets them; fill() calls
    // refresh afterwards.
    clFont = new ColorSwatch(m_layout.fontColor, chooser, this);
    clEvenRows = new ColorSwatch(m_layout.evenColor, chooser, this);
    clOddRows = new ColorSwatch(m_layout.oddColor, chooser, this);

    auto *general = new QHBoxLayout;
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Шрифт:"), cbFontName);
    left->addRow(QStringLiteral("Размер шрифта:"), edtFontSize);
    left->addRow(QString(), cbDoubleHeight);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("Цвет шрифта:"), clFont);
    right->addRow(QStringLiteral("Цвет четных строк:"), clEvenRows);
    right->addRow(QStringLiteral("Цвет нечетных строк:"), clOddRows);
    general->addLayout(left, 1);
    general->addLayout(right, 1);

    gridColumns = new QTableWidget(0, EditorColumnCount, this);
    gridColumns->setObjectName(QStringLiteral("gridColumns"));
    QStringList titles;
    for (const char *t : kTitles)
        titles << QString::fromUtf8(t);
    gridColumns->setHorizontalHeaderLabels(titles);
    gridColumns->verticalHeader()->hide();
    gridColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    gridColumns->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridColumns->horizontalHeader()->setSectionResizeMode(colCaption, QHeaderView::Interactive);
    gridColumns->setColumnWidth(colCaption, 220);
    // the font columns' titles set the value of the selected row in every row
    connect(gridColumns->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // Clicking the title of the font name, size or colour column copies the current row's cell
        // into every row. Each row gets its own clone. Other columns, or no current row, do
        // nothing.
        const int row = gridColumns->currentRow();
        if (row < 0 || (col != colFontName && col != colFontSize && col != colFontColor))
            return;
        for (int r = 0; r < gridColumns->rowCount(); ++r)
            gridColumns->setItem(r, col, gridColumns->item(row, col)->clone());
    });
    frmListActions = new TfrmListActions(this);
    // a double click or Enter on a colour or buttons cell opens its chooser
    connect(gridColumns, &QTableWidget::cellActivated, this, [this, chooser](int row, int col) {
        // The buttons column is not the colour column, so after the chooser the check below
        // returns.
        if (col == colButtons)
            chooseButtons(row);
        // With no colour chooser, activating a colour cell changes nothing.
        if (col != colFontColor || !chooser)
            return;
        const int current = gridColumns->item(row, col)->data(Qt::UserRole).toInt();
        // An empty result means the choice was cancelled and the cell is left alone.
        if (const auto c = chooser(ColorSwatch::toQColor(current)))
            gridColumns->setItem(row, col, colorItem(ColorSwatch::fromQColor(*c)));
    });

    btnUp = new QPushButton(QStringLiteral("Выше"), this);
    btnDown = new QPushButton(QStringLiteral("Ниже"), this);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveRow(1); });
    btnOk = new QPushButton(QStringLiteral("Применить изменения"), this);
    btnCancel = new QPushButton(QStringLiteral("Отменить изменения"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // a cell still being edited counts: leaving it hands the text over
        gridColumns->setCurrentIndex(QModelIndex());
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(general);
    layout->addWidget(gridColumns, 1);
    layout->addLayout(buttons);
    resize(1100, 600); // fits 1366x768 with the task bar

    connect(cbFontName, &QComboBox::currentTextChanged, this,
            &TfrmEditTableProperties::generalFontChanged);
    connect(edtFontSize, &QSpinBox::valueChanged, this,
            &TfrmEditTableProperties::generalFontChanged);
    connect(clFont, &ColorSwatch::colorChanged, this, &TfrmEditTableProperties::generalFontChanged);
}

void TfrmEditTableProperties::fill(const GridLayout &layout, const QStringList &fields)
{
    // Every field except columns is kept in m_layout; the columns are always rebuilt from the
    // table.
    m_fields = fields;
    m_layout = layout;
    m_layout.columns.clear();
    // Drops the old rows so that filling twice does not double them.
    gridColumns->setRowCount(0);
    for (const GridColumnLayout &c : layout.columns)
        addRow(c);
    cbDoubleHeight->setChecked(layout.doubleHeight);
    {
        // filling is no change of the general font: the rows stay as they are
        const QSignalBlocker sizeBlocker(edtFontSize);
        const QSignalBlocker nameBlocker(cbFontName);
        edtFontSize->setValue(layout.fontSize);
        // A font that is not installed is shown as the default. findText is case-insensitive; if
        // nothing matches, the name is still written into the editable box.
        const QString name = isInstalled(layout.fontName) ? layout.fontName : kDefaultFont;
        const int at = cbFontName->findText(name, Qt::MatchFixedString);
        if (at >= 0)
            cbFontName->setCurrentIndex(at);
        // the box would show the family that stands in for it: the name itself
        cbFontName->setEditText(at >= 0 ? cbFontName->itemText(at) : name);
    }
    // These are read after the blockers end, so the first real change compares the rows against
    // what fill() showed.
    m_prevFontName = cbFontName->currentText();
    m_prevFontSize = edtFontSize->value();
    m_prevFontColor = layout.fontColor;
    clFont->refresh();
    clEvenRows->refresh();
    clOddRows->refresh();
}

void TfrmEditTableProperties::addRow(const GridColumnLayout &c)
{
    const int row = gridColumns->rowCount();
    gridColumns->insertRow(row);
    // Row numbers start at 1 and can't be edited.
    auto *num = numberItem(row + 1);
    num->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    gridColumns->setItem(row, colNum, num);
    gridColumns->setItem(row, colCaption, textItem(c.caption));
    // This is a cell widget, not an item, so result() reads it through cellWidget. It is editable,
    // so a field name not in m_fields is kept.
    auto *field = new QComboBox(gridColumns);
    field->setEditable(true);
    field->addItems(m_fields);
    field->setCurrentText(c.fieldName);
    gridColumns->setCellWidget(row, colField, field);
    gridColumns->setItem(row, colFormat, textItem(c.format));
    gridColumns->setItem(row, colVisible, flagItem(c.visible));
    gridColumns->setItem(row, colWidth, numberItem(c.width));
    gridColumns->setItem(row, colReadOnly, flagItem(c.readOnly));
    gridColumns->setItem(row, colFontName, textItem(c.fontName));
    gridColumns->setItem(row, colFontColor, colorItem(c.fontColor));
    gridColumns->setItem(row, colFontSize, numberItem(c.fontSize));
    gridColumns->setItem(row, colBold, flagItem(c.bold));
    gridColumns->setItem(row, colItalic, flagItem(c.italic));
    gridColumns->setItem(row, colCheckBoxes, flagItem(c.checkBoxes));
    gridColumns->setItem(row, colSum, flagItem(c.sum));
    // the action names as one text, each followed by ","
    auto *buttons =
        textItem(c.buttons.isEmpty()
                     ? QString()
                     : QLatin1Char(',') + c.buttons.join(QLatin1Char(',')) + QLatin1Char(','));
    buttons->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // chosen, not typed
    gridColumns->setItem(row, colButtons, buttons);
}

void TfrmEditTableProperties::chooseButtons(int row)
{
    QTableWidgetItem *item = gridColumns->item(row, colButtons);
    // The chooser gets the window's actions and the current text. Cancelling leaves the cell
    // unchanged; accepting with nothing chosen empties it.
    frmListActions->fill(m_actions, item->text());
    if (frmListActions->exec() != QDialog::Accepted)
        return;
    item->setText(frmListActions->chosenCount() > 0 ? frmListActions->chosen() : QString());
}

void TfrmEditTableProperties::moveRow(int delta)
{
    const int row = gridColumns->currentRow();
    const int to = row + delta;
    // Moves past either end are ignored; for example, "Выше" on row 0 gives to = -1.
    if (row < 0 || to < 0 || to >= gridColumns->rowCount())
        return;
    // Rebuilding from result() keeps unsaved edits in every row. The moved row is then selected at
    // its new place.
    const GridLayout current = result();
    std::vector<GridColumnLayout> columns = current.columns;
    std::swap(columns[size_t(row)], columns[size_t(to)]);
    gridColumns->setRowCount(0);
    for (const GridColumnLayout &c : columns)
        addRow(c);
    gridColumns->setCurrentCell(to, colCaption);
}

void TfrmEditTableProperties::generalFontChanged()
{
    const QString name = cbFontName->currentText();
    const int size = edtFontSize->value();
    // The new colour is read from m_layout.fontColor, the field clFont was built on.
    const int color = m_layout.fontColor;
    for (int r = 0; r < gridColumns->rowCount(); ++r) {
        // Only rows that still had the previous general value follow the change. For example, if
        // the size goes from 10 to 12, rows at 10 become 12 and a row at 14 stays.
        if (gridColumns->item(r, colFontName)->text() == m_prevFontName)
            gridColumns->item(r, colFontName)->setText(name);
        if (gridColumns->item(r, colFontSize)->data(Qt::EditRole).toInt() == m_prevFontSize)
            gridColumns->item(r, colFontSize)->setData(Qt::EditRole, size);
        if (gridColumns->item(r, colFontColor)->data(Qt::UserRole).toInt() == m_prevFontColor)
            gridColumns->setItem(r, colFontColor, colorItem(color));
    }
    m_prevFontName = name;
    m_prevFontSize = size;
    m_prevFontColor = color;
}

GridLayout TfrmEditTableProperties::result() const
{
    // Starting from m_layout keeps the row colours and any field this dialog does not show.
    GridLayout g = m_layout;
    g.doubleHeight = cbDoubleHeight->isChecked();
    g.fontSize = edtFontSize->value();
    g.fontName = cbFontName->currentText();
    g.columns.clear();
    auto flag = [this](int row, int col) {
        return gridColumns->item(row, col)->checkState() == Qt::Checked;
    };
    auto number = [this](int row, int col, int fallback) {
        bool ok = false;
        const int v = gridColumns->item(row, col)->data(Qt::EditRole).toInt(&ok);
        // Text that does not parse, or a negative value, falls back to the value of a default
        // GridColumnLayout.
        return ok && v >= 0 ? v : fallback;
    };
    for (int r = 0; r < gridColumns->rowCount(); ++r) {
        GridColumnLayout c;
        c.caption = gridColumns->item(r, colCaption)->text();
        // addRow puts a QComboBox in every row's field column, which this cast relies on.
        c.fieldName = static_cast<QComboBox *>(gridColumns->cellWidget(r, colField))->currentText();
        c.format = gridColumns->item(r, colFormat)->text();
        c.visible = flag(r, colVisible);
        c.width = number(r, colWidth, c.width);
        c.readOnly = flag(r, colReadOnly);
        c.fontName = gridColumns->item(r, colFontName)->text();
        c.fontColor = gridColumns->item(r, colFontColor)->data(Qt::UserRole).toInt();
        // The font size is kept at 1 or more.
        c.fontSize = std::max(1, number(r, colFontSize, c.fontSize));
        c.bold = flag(r, colBold);
        c.italic = flag(r, colItalic);
        c.checkBoxes = flag(r, colCheckBoxes);
        c.sum = flag(r, colSum);
        const QString buttons = gridColumns->item(r, colButtons)->text();
        c.buttons = buttons.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString &b : c.buttons)
            b = b.trimmed();
        g.columns.push_back(c);
    }
    return g;
}
