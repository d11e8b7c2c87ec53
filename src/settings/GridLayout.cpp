/*
 * Writes a grid's layout to XML text and reads it back. The root element is named after the grid
 * and carries the grid-wide settings as attributes. Each column is a child element whose name
 * starts with "Column_"; it holds one text element per setting and one element listing extra
 * buttons by name. Reading keeps the GridLayout defaults for anything missing or not understood.
 * It refuses only empty text, text for another grid or malformed XML, and gives the reason in
 * Russian.
 */
#include "GridLayout.h"

#include "data/RegParamsXml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// These strings are the element and attribute names of the stored text, so changing one makes
// earlier saved layouts lose that setting when read.
const QString kDoubleHeight = QStringLiteral("ДвойнаяВысотаСтроки");
const QString kColumnCount = QStringLiteral("КоличествоКолонок");
const QString kGridFontSize = QStringLiteral("РазмерШрифта");
const QString kFont = QStringLiteral("Шрифт");
const QString kFontColor = QStringLiteral("Цвет_шрифта");
const QString kEvenColor = QStringLiteral("Цвет_четных_строк");
const QString kOddColor = QStringLiteral("Цвет_нечетных_строк");
const QString kColumn = QStringLiteral("Column_");
const QString kVisible = QStringLiteral("Видимость_колонки");
const QString kField = QStringLiteral("Наименование_поля");
const QString kCaption = QStringLiteral("Заголовок");
const QString kFormat = QStringLiteral("Формат");
const QString kWidth = QStringLiteral("Ширина");
const QString kReadOnly = QStringLiteral("Только_для_чтения");
const QString kColumnFontSize = QStringLiteral("Размер_шрифта");
const QString kBold = QStringLiteral("Жирный_шрифт");
const QString kItalic = QStringLiteral("Курсив_шрифт");
const QString kCheckBoxes = QStringLiteral("Чекбоксы_в_колонке");
const QString kSum = QStringLiteral("Сумма_по_колонке");
const QString kButtons = QStringLiteral("Доп_Кнопки");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// "1" or "0"; anything else leaves the default.
void readFlag(const QString &text, bool *value)
{
    // The comparison is exact, so " 1" or "true" leave the default.
    if (text == QLatin1String("1"))
        *value = true;
    else if (text == QLatin1String("0"))
        *value = false;
}

// Colours are 32-bit values, written signed or unsigned.
void readColor(const QString &text, int *value)
{
    // Either spelling of the same bits gives the same int: "-1" parses directly, while
    // "4294967295" overflows toInt and comes through toUInt as -1.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) {
        *value = v;
        return;
    }
    const uint u = text.toUInt(&ok);
    if (ok)
        *value = int(u);
}

// A size or width below `least` cannot be meant: the default stays.
void readNumber(const QString &text, int least, int *value)
{
    bool ok = false;
    // Surrounding blanks are allowed here, unlike for flags.
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= least)
        *value = v;
}

// An action's name becomes an element name: a name that cannot be one is
// left out rather than spoiling the whole text.
bool isElementName(const QString &name)
{
    // A name starts with a Latin letter, an underscore or a Cyrillic letter, followed by word
    // characters, dots or hyphens; "1st" or "a b" is not written.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_\\x{0400}-\\x{04FF}][\\w.-]*$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(name).hasMatch();
}

void writeValue(QXmlStreamWriter &w, const QString &name, const QString &value)
{
    w.writeTextElement(name, RegParamsXml::storableText(value));
}

GridColumnLayout readColumn(QXmlStreamReader &r)
{
    GridColumnLayout c;
    bool captionSeen = false;
    // Reads the children of one column element up to its end tag. Unknown names are read as text
    // and dropped, and a later duplicate overrides an earlier one.
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        if (name == kButtons) {
            // Each child of the buttons element adds its element name, and the child's contents
            // are skipped.
            while (r.readNextStartElement()) {
                c.buttons << r.name().toString();
                r.skipCurrentElement();
            }
            continue;
        }
        // SkipChildElements keeps the text of a setting even when it holds stray child elements.
        const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
        if (name == kVisible)
            readFlag(text, &c.visible);
        else if (name == kField)
            c.fieldName = text;
        else if (name == kCaption) {
            c.caption = text;
            captionSeen = true;
        } else if (name == kFormat)
            c.format = text;
        else if (name == kWidth)
            readNumber(text, 0, &c.width);
        else if (name == kReadOnly)
            readFlag(text, &c.readOnly);
        else if (name == kFontColor)
            readColor(text, &c.fontColor);
        else if (name == kFont)
            c.fontName = text;
        else if (name == kColumnFontSize)
            readNumber(text, 1, &c.fontSize);
        else if (name == kBold)
            readFlag(text, &c.bold);
        else if (name == kItalic)
            readFlag(text, &c.italic);
        else if (name == kCheckBoxes)
            readFlag(text, &c.checkBoxes);
        else if (name == kSum)
            readFlag(text, &c.sum);
    }
    // Only a missing caption falls back to the field name; an empty caption element stays empty.
    if (!captionSeen)
        c.caption = c.fieldName;
    return c;
}

QString damaged(const QXmlStreamReader &r)
{
    return QStringLiteral("повреждённый XML: %1 (строка %2)")
        .arg(r.errorString())
        .arg(r.lineNumber());
}

} // namespace

QString GridLayout::toXml() const
{
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // The root is named by gridName, which is the name fromXml checks.
    w.writeStartElement(gridName);
    w.writeAttribute(kDoubleHeight, flag(doubleHeight));
    w.writeAttribute(kColumnCount, QString::number(columns.size()));
    w.writeAttribute(kGridFontSize, QString::number(fontSize));
    w.writeAttribute(kFont, RegParamsXml::storableText(fontName));
    w.writeAttribute(kFontColor, QString::number(fontColor));
    w.writeAttribute(kEvenColor, QString::number(evenColor));
    w.writeAttribute(kOddColor, QString::number(oddColor));
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumnLayout &c = columns[i];
        // The index suffix is not read back; fromXml takes columns in document order.
        w.writeStartElement(kColumn + QString::number(i));
        writeValue(w, kVisible, flag(c.visible));
        writeValue(w, kField, c.fieldName);
        writeValue(w, kCaption, c.caption);
        writeValue(w, kFormat, c.format);
        writeValue(w, kWidth, QString::number(c.width));
        writeValue(w, kReadOnly, flag(c.readOnly));
        writeValue(w, kFontColor, QString::number(c.fontColor));
        writeValue(w, kFont, c.fontName);
        writeValue(w, kColumnFontSize, QString::number(c.fontSize));
        writeValue(w, kBold, flag(c.bold));
        writeValue(w, kItalic, flag(c.italic));
        writeValue(w, kCheckBoxes, flag(c.checkBoxes));
        writeValue(w, kSum, flag(c.sum));
        w.writeStartElement(kButtons);
        for (const QString &button : c.buttons) {
            if (isElementName(button))
                w.writeEmptyElement(button);
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

std::optional<GridLayout> GridLayout::fromXml(const QString &text, const QString &gridName,
                                              QString *error)
{
    // The reason goes to `error` only when a pointer is given.
    auto refuse = [error](const QString &reason) -> std::optional<GridLayout> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("пустой текст"));
    QXmlStreamReader r(text);
    if (!r.readNextStartElement()) {
        return refuse(damaged(r));
    }
    // Layouts of different grids share the same shape, and only the root name tells them apart.
    if (r.name() != gridName) {
        return refuse(QStringLiteral("настройка другой таблицы (%1 вместо %2)")
                          .arg(r.name().toString(), gridName));
    }
    GridLayout layout;
    layout.gridName = gridName;
    const QXmlStreamAttributes a = r.attributes();
    // A missing attribute reads as empty text and so keeps the default.
    readFlag(a.value(kDoubleHeight).toString(), &layout.doubleHeight);
    readNumber(a.value(kGridFontSize).toString(), 1, &layout.fontSize);
    // An empty font attribute keeps the default font name, whereas a column's font element takes
    // any text.
    const QString font = a.value(kFont).toString();
    if (!font.isEmpty())
        layout.fontName = font;
    readColor(a.value(kFontColor).toString(), &layout.fontColor);
    readColor(a.value(kEvenColor).toString(), &layout.evenColor);
    readColor(a.value(kOddColor).toString(), &layout.oddColor);
    while (r.readNextStartElement()) {
        // Any child whose name begins with the prefix is a column, taken in the order met; other
        // children are skipped whole.
        if (r.name().startsWith(kColumn))
            layout.columns.push_back(readColumn(r));
        else
            r.skipCurrentElement();
    }
    // the rest of the text must be well formed too
    while (!r.atEnd())
        r.readNext();
    // On an error, the layout read so far is discarded.
    if (r.hasError()) {
        return refuse(damaged(r));
    }
    return layout;
}
