#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Converts with iconv, replacing what cannot be converted by '?' (or U+FFFD
// when decoding) instead of failing the whole text.
bool convert(const QByteArray &in, const char *from, const char *to, QByteArray *out,
             const QByteArray &replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray result;
    result.reserve(in.size() * 2 + 4);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char buf[4096];
    while (srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        result.append(buf, int(dst - buf));
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one input unit and put the replacement.
            result.append(replacement);
            const bool fromUtf8 = qstrcmp(from, "UTF-8") == 0;
            size_t skip = 1;
            if (fromUtf8) {
                const unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                skip = std::min(skip, srcLeft);
            }
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    *out = result;
    return true;
}

} // namespace

namespace CodePage {

bool encode(const QString &text, const char *encoding, QByteArray *out)
{
    return convert(text.toUtf8(), "UTF-8", encoding, out, QByteArray("?"));
}

bool decode(const QByteArray &bytes, const char *encoding, QString *out)
{
    QByteArray utf8;
    if (!convert(bytes, encoding, "UTF-8", &utf8, QByteArray("\xEF\xBF\xBD")))
        return false;
    *out = QString::fromUtf8(utf8);
    return true;
}

QByteArray toCp1251(const QString &text)
{
    QByteArray out;
    encode(text, "CP1251", &out);
    return out;
}

QString fromCp1251(const QByteArray &bytes)
{
    QString out;
    decode(bytes, "CP1251", &out);
    return out;
}

QByteArray toCp866(const QString &text)
{
    QByteArray out;
    encode(text, "CP866", &out);
    return out;
}

QString fromCp866(const QByteArray &bytes)
{
    QString out;
    decode(bytes, "CP866", &out);
    return out;
}

} // namespace CodePage
