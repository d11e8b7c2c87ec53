/*
 * Converts between QString and Windows-1251 bytes, lowers bytes by the case pairs of the code page
 * itself, and orders byte strings with trailing blanks ignored. All of these read one shared pair
 * of lookup tables built on first use, with the bytes from 0x80 up taken from CodePage.
 */
#include "Cp1251.h"

#include "common/CodePage.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Tables
{
    // Byte to UTF-16 unit; a byte with no character holds U+FFFD.
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 256> lower{};
    QHash<char16_t, unsigned char> fromUnicode;

    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            const QString c =
                b < 0x80 ? QString(QChar(b)) : CodePage::fromCp1251(QByteArray(1, char(b)));
            // 0x98 has no character in Windows-1251
            const bool valid = c.size() == 1 && c[0] != QChar(0xFFFD);
            toUnicode[size_t(b)] = valid ? c[0].unicode() : u'\uFFFD';
            if (valid)
                fromUnicode.insert(c[0].unicode(), static_cast<unsigned char>(b));
        }
        for (int b = 0; b < 256; ++b) {
            lower[size_t(b)] = static_cast<unsigned char>(b);
            const char16_t u = toUnicode[size_t(b)];
            if (u == u'\uFFFD')
                continue;
            const char16_t l = QChar(u).toLower().unicode();
            const auto it = fromUnicode.constFind(l);
            // Lowered only when the Unicode lower case also has a byte here, e.g. 'A' (0x41)
            // becomes 'a' (0x61); otherwise the byte stays itself.
            if (l != u && it != fromUnicode.constEnd())
                lower[size_t(b)] = it.value();
        }
    }
};

const Tables &tables()
{
    // Function-local static: built once, on the first call, with its initialisation guarded by the
    // language.
    static const Tables t;
    return t;
}

std::string_view withoutTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

namespace Cp1251 {

bool encode(QStringView text, std::string *out)
{
    const Tables &t = tables();
    const size_t start = out->size();
    out->reserve(start + size_t(text.size()));
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out->push_back(char(c.unicode()));
            continue;
        }
        const auto it = t.fromUnicode.constFind(c.unicode());
        if (it == t.fromUnicode.constEnd()) {
            // Cuts back to the starting size, dropping the bytes this call already appended.
            out->resize(start);
            return false;
        }
        out->push_back(char(it.value()));
    }
    return true;
}

QString decode(std::string_view bytes)
{
    const Tables &t = tables();
    // One QChar per byte, so the result has exactly bytes.size() units.
    QString s(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *d = s.data();
    for (const char c : bytes)
        *d++ = QChar(t.toUnicode[static_cast<unsigned char>(c)]);
    return s;
}

unsigned char lower(unsigned char c)
{
    return tables().lower[c];
}

std::string lowered(std::string_view bytes)
{
    const auto &l = tables().lower;
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = char(l[static_cast<unsigned char>(bytes[i])]);
    return out;
}

int compare(std::string_view a, std::string_view b)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    const size_t n = std::min(a.size(), b.size());
    // memcmp compares as unsigned bytes; the n check keeps the null data pointer of an empty view
    // out of memcmp.
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    // With an equal common part the shorter text comes first: "ab  " against "ab" gives 0, and
    // "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace Cp1251
