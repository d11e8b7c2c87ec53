/*
 * Renders a Mustache report template to HTML over a ReportSource. render first refuses oversize
 * text, then runs checkSyntax, which walks the tags as the engine would and reports faults with a
 * line number and the section names involved; only then does the kainjow engine run, with
 * SourceContext supplying names. SourceContext looks a name up in the open sections, then as a
 * "list по N" grouping, then in the source, keeping each answer for the rest of one rendering.
 * Barcode names become lambdas that turn their section's content into a barcode image URL.
 */
#include "ReportRenderer.h"

#include "printing/BarcodeImage.h"
#include "printing/ReportTemplate.h"

#include <QRegularExpression>

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace mu = kainjow::mustache;

namespace {

// Keys of each group object built by grouped: its rows, its 1-based number and whether it is the
// last group.
const std::string kRowsName = "Ряд";
const std::string kNumberName = "Номер";
const std::string kLastName = "Последний";

struct SyntaxError
{
    // Byte offset into the UTF-8 template text, turned into a line by lineAt.
    size_t offset;
    QString text;
};

int lineAt(const std::string &text, size_t offset)
{
    offset = std::min(offset, text.size());
    return int(std::count(text.begin(), text.begin() + qsizetype(offset), '\n')) + 1;
}

QString quoted(const std::string &name)
{
    return QStringLiteral("«%1»").arg(QString::fromStdString(name));
}

std::string trimmed(const std::string &s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}

// "{{=<% %>=}}": new delimiters, as the template engine takes them.
bool parseDelimiters(const std::string &body, std::string *begin, std::string *end)
{
    // The caller has already seen the leading '='; the body must also end with '=' and hold two
    // delimiters, so "=<% %>=" gives "<%" and "%>", and five characters ("=a b=") is the shortest
    // that can pass.
    if (body.size() < 5 || body.back() != '=')
        return false;
    const QStringList parts = QString::fromStdString(body.substr(1, body.size() - 2))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    for (const QString &part : parts) {
        for (const QChar c : part) {
            // Neither delimiter may contain '=' or whitespace, and fewer or more than two parts
            // are refused.
            if (c == QLatin1Char('=') || c.isSpace())
                return false;
        }
    }
    *begin = parts.at(0).toStdString();
    *end = parts.at(1).toStdString();
    return true;
}

// Walks the tags the way the template engine does and finds what it would
// refuse, with the place of the fault: the engine itself only gives a
// character offset, and for a wrongly closed section it names the opening.
std::optional<SyntaxError> checkSyntax(const std::string &text)
{
    struct Open
    {
        std::string name;
        size_t offset;
    };
    // Sections opened and not yet closed, innermost last; its size is the nesting depth checked
    // against kMaxDepth.
    std::vector<Open> open;
    std::string begin = "{{";
    std::string end = "}}";
    bool braces = true;
    size_t pos = 0;
    while (true) {
        const size_t start = text.find(begin, pos);
        if (start == std::string::npos)
            break;
        size_t contents = start + begin.size();
        // A triple-brace tag is recognised only while the delimiters are the default ones; it
        // closes with "}}}" and is not checked further.
        const bool triple = braces && contents < text.size() && text[contents] == '{';
        const std::string close = triple ? std::string("}}}") : end;
        if (triple)
            ++contents;
        const size_t stop = text.find(close, contents);
        if (stop == std::string::npos) {
            // The error points at the tag's opening, not at the end of the text.
            return SyntaxError{start, QStringLiteral("тег не закрыт (нет «%1»)")
                                          .arg(QString::fromStdString(close))};
        }
        const std::string body = trimmed(text.substr(contents, stop - contents));
        pos = stop + close.size();
        if (triple)
            continue;
        if (!body.empty() && body[0] == '=') {
            if (!parseDelimiters(body, &begin, &end))
                return SyntaxError{start, QStringLiteral("неверная смена разделителей тегов")};
            // Recomputed on every change, so triple tags work again after a later switch back to
            // "{{ }}".
            braces = begin == "{{" && end == "}}";
            continue;
        }
        const char kind = body.empty() ? '\0' : body[0];
        // Only section marks are stripped; for any other tag the whole trimmed body is the name.
        const std::string name = kind == '#' || kind == '^' || kind == '/'
                                     ? trimmed(body.substr(1))
                                     : body;
        if (kind == '#' || kind == '^') {
            if (name.empty())
                return SyntaxError{start, QStringLiteral("раздел без имени")};
            if (open.size() >= size_t(ReportRenderer::kMaxDepth)) {
                return SyntaxError{start, QStringLiteral("разделы вложены глубже %1 уровней")
                                              .arg(ReportRenderer::kMaxDepth)};
            }
            open.push_back({name, start});
        } else if (kind == '/') {
            if (open.empty()) {
                return SyntaxError{start, QStringLiteral("конец раздела %1 без его начала")
                                              .arg(quoted(name))};
            }
            // Closing a section other than the innermost open one names both, with the line where
            // the expected one began.
            if (open.back().name != name) {
                return SyntaxError{start,
                                   QStringLiteral("ожидался конец раздела %1 (начат в строке %2), "
                                                  "а найден конец раздела %3")
                                       .arg(quoted(open.back().name))
                                       .arg(lineAt(text, open.back().offset))
                                       .arg(quoted(name))};
            }
            open.pop_back();
        } else if (kind != '!' && kind != '>' && kind != '&') {
            if (name == "ean13" || name == "datamatrix") {
                return SyntaxError{start, QStringLiteral("штрих-код задается разделом: "
                                                         "{{#%1}}код{{/%1}}")
                                              .arg(QString::fromStdString(name))};
            }
        }
    }
    // A section left open is reported at its opening tag, the innermost one first.
    if (!open.empty()) {
        return SyntaxError{open.back().offset,
                           QStringLiteral("раздел %1 не закрыт").arg(quoted(open.back().name))};
    }
    return std::nullopt;
}

std::string htmlUnescaped(const std::string &text)
{
    QString s = QString::fromStdString(text);
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // &amp; goes last, so an escaped "&amp;lt;" becomes "&lt;" and not "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s.toStdString();
}

mu::data barcodeLambda(BarcodeImage::Kind kind)
{
    // render(inner, false) expands tags inside the section, so the code may come from a field; the
    // engine's HTML escaping of those values is undone before the code is used.
    return mu::lambda2([kind](const std::string &inner, const mu::renderer &render) {
        // Only spaces and line breaks around the code are layout, not data.
        const QString code = QString::fromStdString(htmlUnescaped(render(inner, false)))
                                 .trimmed();
        return BarcodeImage::url(kind, code).toStdString();
    });
}

// Groups of n consecutive items of a list.
mu::data grouped(const mu::data &list, int n)
{
    mu::data groups(mu::data::type::list);
    const auto &items = list.list_value();
    // Rounded up: 5 items in groups of 2 give 3 groups holding items 0-1, 2-3 and 4, and only the
    // third has its last flag set; n is at least 1 by groupsOf's pattern.
    const size_t count = (items.size() + size_t(n) - 1) / size_t(n);
    for (size_t g = 0; g < count; ++g) {
        mu::data rows(mu::data::type::list);
        const size_t last = std::min(items.size(), (g + 1) * size_t(n));
        for (size_t i = g * size_t(n); i < last; ++i)
            rows.push_back(items[i]);
        mu::data group(mu::data::type::object);
        group.set(kRowsName, rows);
        group.set(kNumberName, std::to_string(g + 1));
        group.set(kLastName, mu::data(g + 1 == count));
        groups.push_back(group);
    }
    return groups;
}

// Name lookup over the sections being rendered, then the report source.
// Names are taken whole (a field may hold a dot); what the source gives is
// asked once and kept for the rest of the rendering.
class SourceContext : public mu::basic_context<std::string>
{
public:
    explicit SourceContext(const ReportSource &source)
        : m_source(source)
    {}

    // The engine pushes each item it enters for a section and pops it on leaving; fromItems reads
    // this stack from the top.
    void push(const mu::data *item) override { m_items.push_back(item); }
    void pop() override { m_items.pop_back(); }
    const mu::data *get_partial(const std::string &) const override { return nullptr; }

    const mu::data *get(const std::string &name) const override
    {
        // "." is the current item itself, or nothing outside any section.
        if (name == ".")
            return m_items.empty() ? nullptr : m_items.back();
        // Section items come before groups and the source, so a field of the current row hides a
        // variable of the same name.
        if (const mu::data *found = fromItems(name))
            return found;
        if (const mu::data *groups = groupsOf(name))
            return groups;
        return fromSource(name);
    }

private:
    const mu::data *fromItems(const std::string &name) const
    {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (const mu::data *found = (*it)->get(name))
                return found;
        }
        return nullptr;
    }

    const mu::data *groupsOf(const std::string &name) const
    {
        // Matches names such as "Строки по 3": a list name, " по " and a group size from 1 to 99;
        // a list found nowhere, or a value that is not a list, gives nothing.
        static const QRegularExpression groupName(QStringLiteral("^(.+) по ([1-9][0-9]?)$"));
        const QRegularExpressionMatch match = groupName.match(QString::fromStdString(name));
        if (!match.hasMatch())
            return nullptr;
        const std::string listName = match.captured(1).toStdString();
        const mu::data *list = fromItems(listName);
        if (!list)
            list = fromSource(listName);
        if (!list || !list->is_list())
            return nullptr;
        const int n = match.captured(2).toInt();
        // Kept per list and size, so a repeated tag reuses the grouping built the first time and
        // the returned pointer stays valid for the whole rendering.
        auto &slot = m_groups[{list, n}];
        if (!slot)
            slot = std::make_unique<mu::data>(grouped(*list, n));
        return slot.get();
    }

    const mu::data *fromSource(const std::string &name) const
    {
        auto found = m_root.find(name);
        // Misses are stored too, as null entries, so the source is asked about each name only
        // once.
        if (found == m_root.end())
            found = m_root.emplace(name, resolve(name)).first;
        return found->second.get();
    }

    std::unique_ptr<mu::data> resolve(const std::string &name) const
    {
        BarcodeImage::Kind kind;
        // Barcode kind names take precedence over data sets and variables of the same name.
        if (BarcodeImage::kindFromName(QString::fromStdString(name), &kind))
            return std::make_unique<mu::data>(barcodeLambda(kind));
        const QString qname = QString::fromStdString(name);
        if (m_source.hasDataSet(qname)) {
            std::vector<std::string> fields;
            for (const QString &field : m_source.fields(qname))
                fields.push_back(field.toStdString());
            auto list = std::make_unique<mu::data>(mu::data::type::list);
            // Each row becomes an object keyed by the data set's fields, taking values by column
            // position in the order fields() gives them.
            for (const ReportSource::Row &row : m_source.rows(qname)) {
                mu::data item(mu::data::type::object);
                for (size_t i = 0; i < fields.size(); ++i)
                    item.set(fields[i], row.value(qsizetype(i)).toStdString());
                list->push_back(item);
            }
            return list;
        }
        if (const std::optional<QString> value = m_source.variable(qname))
            return std::make_unique<mu::data>(value->toStdString());
        return nullptr;
    }

    const ReportSource &m_source;
    std::vector<const mu::data *> m_items;
    mutable std::unordered_map<std::string, std::unique_ptr<mu::data>> m_root;
    mutable std::map<std::pair<const mu::data *, int>, std::unique_ptr<mu::data>> m_groups;
};

ReportRendering failure(const QString &text, int line)
{
    ReportRendering result;
    result.errorLine = line;
    result.error = line > 0 ? QStringLiteral("Ошибка в шаблоне, строка %1: %2").arg(line).arg(text)
                            : QStringLiteral("Ошибка в шаблоне: %1").arg(text);
    return result;
}

} // namespace

ReportRendering ReportRenderer::render(const QString &templateText, const ReportSource &source)
{
    const std::string text = templateText.toStdString();
    // The limit applies to UTF-8 bytes, so Cyrillic text reaches it at about half as many
    // characters.
    if (qint64(text.size()) > ReportTemplate::kMaxSize) {
        return failure(QStringLiteral("шаблон больше %1 КБ").arg(ReportTemplate::kMaxSize / 1024),
                       0);
    }
    if (const std::optional<SyntaxError> error = checkSyntax(text))
        return failure(error->text, lineAt(text, error->offset));
    try {
        mu::mustache tmpl(text);
        if (!tmpl.is_valid()) {
            // Anything the check above let through: the engine gives an offset.
            const std::string &message = tmpl.error_message();
            const size_t at = message.rfind(" at ");
            const int line = at == std::string::npos
                                 ? 0
                                 : lineAt(text, size_t(std::atoll(message.c_str() + at + 4)));
            return failure(QStringLiteral("неверная разметка тегов"), line);
        }
        SourceContext context(source);
        const std::string html = tmpl.render(context);
        // The engine can also fail during rendering; no offset is taken from it then, so no line
        // is named.
        if (!tmpl.is_valid())
            return failure(QStringLiteral("неверная разметка тегов"), 0);
        ReportRendering result;
        result.html = QString::fromStdString(html);
        return result;
    } catch (const std::exception &e) {
        ReportRendering result;
        result.error = QStringLiteral("Не удалось построить отчет: %1")
                           .arg(QString::fromLocal8Bit(e.what()));
        return result;
    } catch (...) {
        ReportRendering result;
        result.error = QStringLiteral("Не удалось построить отчет");
        return result;
    }
}
