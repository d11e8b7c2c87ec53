/*
 * Checks that a grid layout written by toXml reads back through fromXml unchanged, under the
 * element and attribute names the layout texts of other terminals use. It also checks that fromXml
 * fills defaults, drops values it cannot use and refuses damaged or foreign text with a reason.
 * fullLayout builds a layout with every property off its default, and the round-trip, refusal and
 * control-character tests all start from it. Every fromXml call here is given kGrid as the
 * expected grid name, and renaming the root element makes the text another grid's.
 */
#include "PrintGridLayout.h"
#include "settings/GridLayout.h"

#include <gtest/gtest.h>

namespace {

// Name of the grid the layouts belong to; toXml writes it as the root element, so replacing it in
// the text turns the text into another grid's.
const QString kGrid = QStringLiteral("DBGridEhCheck");

// Every property away from its default, so that a lost one shows.
GridLayout fullLayout()
{
    GridLayout g;
    g.gridName = kGrid;
    g.doubleHeight = true;
    g.fontSize = 14;
    g.fontName = QStringLiteral("DejaVu Sans");
    // The colours are plain integers and appear in the text as decimals, as the expected
    // attributes in the round-trip test show; a negative one must come back as well.
    g.fontColor = 255;
    g.evenColor = 12632256;
    g.oddColor = -16777211; // a system colour is negative
    GridColumnLayout c;
    // The column defaults are visible, read-only, bold, italic, with check boxes and a sum (see
    // MissingValuesTakeTheirDefaults), so each flag is set false here to count as changed.
    c.visible = false;
    c.fieldName = QStringLiteral("TRADE_NAME");
    // The caption holds the XML special characters <, &, > and a double quote, which toXml has to
    // escape for the round trip to give them back.
    c.caption = QStringLiteral("Товар|Наименование <&> \"x\"");
    c.format = QStringLiteral("#,##0.00");
    c.width = 321;
    c.readOnly = false;
    c.fontColor = 8319226;
    c.fontName = QStringLiteral("Arial");
    c.fontSize = 9;
    c.bold = false;
    c.italic = false;
    c.checkBoxes = false;
    c.sum = false;
    // Buttons are written as empty elements named after them, such as <Action1/>.
    c.buttons = {QStringLiteral("Action1"), QStringLiteral("ActionBarCodeEdit")};
    g.columns.push_back(c);
    // The round trip expects this empty caption back as it is, whereas a column with no caption
    // element at all reads back with its field name as caption.
    GridColumnLayout d; // all defaults, an empty caption
    d.fieldName = QStringLiteral("PRICE");
    g.columns.push_back(d);
    return g;
}

TEST(GridLayout, RoundTripKeepsEveryProperty)
{
    const GridLayout g = fullLayout();
    const QString text = g.toXml();
    QString error;
    const auto back = GridLayout::fromXml(text, kGrid, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Equality covers the whole layout, so a property lost or changed by the write and read shows
    // here; the text is printed to find which.
    EXPECT_EQ(*back, g) << text.toStdString();
    // the names the layout texts of other terminals use
    for (const char *name : {"<DBGridEhCheck ",
                             "ДвойнаяВысотаСтроки=\"1\"",
                             "КоличествоКолонок=\"2\"",
                             "РазмерШрифта=\"14\"",
                             "Шрифт=\"DejaVu Sans\"",
                             "Цвет_шрифта=\"255\"",
                             "Цвет_четных_строк=\"12632256\"",
                             "Цвет_нечетных_строк=\"-16777211\"",
                             "<Column_0>",
                             "<Column_1>",
                             "<Видимость_колонки>0<",
                             "<Наименование_поля>TRADE_NAME<",
                             "<Формат>#,##0.00<",
                             "<Ширина>321<",
                             "<Только_для_чтения>0<",
                             "<Цвет_шрифта>8319226<",
                             "<Шрифт>Arial<",
                             "<Размер_шрифта>9<",
                             "<Жирный_шрифт>0<",
                             "<Курсив_шрифт>0<",
                             "<Чекбоксы_в_колонке>0<",
                             "<Сумма_по_колонке>0<",
                             "<Action1/>",
                             "<ActionBarCodeEdit/>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
}

TEST(GridLayout, MissingValuesTakeTheirDefaults)
{
    // Only the root and two columns: every grid attribute is absent, Column_0 has only its field
    // name and Column_1 is empty.
    const auto g = GridLayout::fromXml(QStringLiteral("<DBGridEhCheck>"
                                                      "<Column_0><Наименование_поля>PRICE"
                                                      "</Наименование_поля></Column_0>"
                                                      "<Column_1/></DBGridEhCheck>"),
                                       kGrid);
    ASSERT_TRUE(g);
    // Each missing grid attribute takes a fixed default: not double height, font size 10, Times
    // New Roman, font colour 0 and the two row colours below.
    EXPECT_FALSE(g->doubleHeight);
    EXPECT_EQ(g->fontSize, 10);
    EXPECT_EQ(g->fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(g->fontColor, 0);
    EXPECT_EQ(g->evenColor, 13488336);
    EXPECT_EQ(g->oddColor, 16777215);
    ASSERT_EQ(g->columns.size(), 2u);
    // Built from defaults with only the field name and caption set, so comparing whole columns
    // checks that every other property kept its default.
    GridColumnLayout expected;
    expected.fieldName = QStringLiteral("PRICE");
    expected.caption = QStringLiteral("PRICE"); // the field name stands in
    EXPECT_EQ(g->columns[0], expected);
    // An empty column element gives a column equal to a default one; with no field name there is
    // nothing for the caption to take.
    EXPECT_EQ(g->columns[1], GridColumnLayout());
    // Spelled out so the test also states the column defaults: all six flags true, width 40, font
    // size 11.
    EXPECT_TRUE(g->columns[0].visible && g->columns[0].readOnly && g->columns[0].bold &&
                g->columns[0].italic && g->columns[0].checkBoxes && g->columns[0].sum);
    EXPECT_EQ(g->columns[0].width, 40);
    EXPECT_EQ(g->columns[0].fontSize, 11);
}

TEST(GridLayout, ValuesThatCannotBeMeantKeepTheDefault)
{
    // Each value here is unusable for its property or unknown: a negative font size, an empty font
    // name, a colour that is not a number, a width in words, a zero column font size, a word as
    // visibility, an unknown element inside the column and an unknown element beside the columns.
    const auto g = GridLayout::fromXml(
        QStringLiteral("<DBGridEhCheck РазмерШрифта=\"-3\" Шрифт=\"\" Цвет_шрифта=\"red\" "
                       "Цвет_четных_строк=\"4294967295\">"
                       "<Column_0><Ширина>широко</Ширина><Размер_шрифта>0</Размер_шрифта>"
                       "<Видимость_колонки>да</Видимость_колонки><Лишнее>1</Лишнее>"
                       "</Column_0><Примечание/></DBGridEhCheck>"),
        kGrid);
    ASSERT_TRUE(g);
    // Refused values fall back to the same defaults as missing ones.
    EXPECT_EQ(g->fontSize, 10);
    EXPECT_EQ(g->fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(g->fontColor, 0);
    // 4294967295 is 2^32 − 1, which taken as a signed 32-bit value is −1, so it is kept rather
    // than refused.
    EXPECT_EQ(g->evenColor, -1); // unsigned form of a 32-bit colour
    // The unknown element beside Column_0 is not taken for a column, and the unknown element
    // inside Column_0 does not make that column fail.
    ASSERT_EQ(g->columns.size(), 1u);
    EXPECT_EQ(g->columns[0].width, 40);
    EXPECT_EQ(g->columns[0].fontSize, 11);
    EXPECT_TRUE(g->columns[0].visible);
}

TEST(GridLayout, DamagedOrForeignTextIsRefusedWithAReason)
{
    // The damaged texts are cut from, padded onto or renamed in a good layout's own text, so only
    // the damage differs from a text that reads.
    const GridLayout good = fullLayout();
    const QString text = good.toXml();
    // Each case names its damage, the text and the start of the error fromXml must report; the old
    // layout lines get the foreign-grid reason rather than the damaged-XML one, although they are
    // not closed either.
    const struct
    {
        const char *what;
        QString text;
        const char *reason;
    } cases[] = {
        {"empty", QString(), "пустой текст"},
        {"plain text", QStringLiteral("ширина 40"), "повреждённый XML"},
        {"cut short", text.left(text.size() / 2), "повреждённый XML"},
        {"unclosed tag", QStringLiteral("<DBGridEhCheck><Column_0></DBGridEhCheck>"),
         "повреждённый XML"},
        {"garbage after the root", text + QStringLiteral("<x>"), "повреждённый XML"},
        {"another grid", QString(text).replace(kGrid, QStringLiteral("DBGridEhAssort")),
         "настройка другой таблицы"},
        {"old layout lines", QStringLiteral("<Columns>\n<Column Name=\"ЦЕНА\" Width=\"80\"/>\n"),
         "настройка другой таблицы"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(GridLayout::fromXml(c.text, kGrid, &error)) << c.what;
        // Only the beginning is compared: the reason comes first and any detail after it is left
        // free.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason)))
            << c.what << ": " << error.toStdString();
    }
}

TEST(GridLayout, ControlCharactersStillReadBack)
{
    GridLayout g = fullLayout();
    // \x01 and \x1D are control characters that XML 1.0 text cannot carry; read back, the caption
    // keeps the rest of its text without them.
    g.columns[0].caption = QStringLiteral("Цена\x01\x1D|за шт.");
    // A button is stored as an element name, so one with spaces cannot be written that way and is
    // dropped, while a Cyrillic name is a valid element name and survives.
    g.columns[0].buttons << QStringLiteral("not a name") << QStringLiteral("ДействиеПечать");
    const auto back = GridLayout::fromXml(g.toXml(), kGrid);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->columns[0].caption, QStringLiteral("Цена|за шт."));
    EXPECT_EQ(back->columns[0].buttons,
              QStringList({QStringLiteral("Action1"), QStringLiteral("ActionBarCodeEdit"),
                           QStringLiteral("ДействиеПечать")}));
}

TEST(GridLayout, AThousandColumnsRoundTrip)
{
    // A large layout: 1000 columns, Column_0 to Column_999, each with its own field name, caption
    // and width, visibility alternating false and true from column 0.
    GridLayout g;
    g.gridName = kGrid;
    for (int i = 0; i < 1000; ++i) {
        GridColumnLayout c;
        c.fieldName = QStringLiteral("F%1").arg(i);
        c.caption = QStringLiteral("Колонка %1").arg(i);
        c.width = i;
        c.visible = i % 2;
        g.columns.push_back(c);
    }
    const auto back = GridLayout::fromXml(g.toXml(), kGrid);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->columns.size(), 1000u);
    EXPECT_EQ(*back, g);
    // The highest-numbered column is checked by name as well, so column order holds to the end.
    EXPECT_EQ(back->columns[999].fieldName, QStringLiteral("F999"));
}

} // namespace
