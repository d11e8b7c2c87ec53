/*
 * Converts between QString and named code pages through iconv. encode and decode go through UTF-8
 * and convert(), which replaces each unconvertible unit instead of failing. The CP1251 and CP866
 * helpers ignore the result and give empty output if no converter opens. SingleByteDecoder builds
 * a 256-entry table per encoding name, once, and then decodes by lookup alone.
 */
#include "CodePage.h"

#include <QMutex>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>

namespace {

// Converts with iconv, replacing what cannot be converted by '?' (or U+FFFD
// when decoding) instead of failing the whole text.
bool convert(const QByteArray &in, const char *from, const char *to, QByteArray *out,
             const QByteArray &replacement)
{
    // Returns false only when iconv has no converter for the pair; bad input never fails the call.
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
        // iconv advances src and srcLeft past what it converted even when it stops, so the chunk
        // appended is exactly the part done so far.
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        result.append(buf, int(dst - buf));
        if (rc == size_t(-1)) {
            // E2BIG only means buf is full; its part was appended above, so the loop simply
            // continues.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one input unit and put the replacement.
            result.append(replacement);
            const bool fromUtf8 = qstrcmp(from, "UTF-8") == 0;
            size_t skip = 1;
            if (fromUtf8) {
                // The whole UTF-8 sequence is skipped by its lead byte: 0xE0–0xEF skips 3 bytes,
                // 0xC0–0xDF skips 2, and a stray 0x80–0xBF skips 1. The cap keeps a truncated
                // sequence at the end from moving src past the input.
                const unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                skip = std::min(skip, srcLeft);
            }
            src += skip;
            srcLeft -= skip;
            // The converter's state is reset before going on past the skipped unit.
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

std::unique_ptr<SingleByteDecoder> SingleByteDecoder::make(const char *encoding)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto decoder = std::make_unique<SingleByteDecoder>();
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        char in = char(b);
        char utf8[8];
        char *src = &in;
        char *dst = utf8;
        size_t srcLeft = 1;
        size_t dstLeft = sizeof utf8;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        Entry &e = decoder->m_table[size_t(b)];
        // A byte the encoding rejects gets the replacement character and does not end the probe.
        if (rc == size_t(-1) && errno == EILSEQ) {
            std::memcpy(e.bytes, "\xEF\xBF\xBD", 3); // as decode() puts it
            e.size = 3;
            continue;
        }
        const size_t size = sizeof utf8 - dstLeft;
        // A byte that starts a longer sequence: not a single-byte code page.
        singleByte = rc != size_t(-1) && size >= 1 && size <= 3;
        if (singleByte) {
            std::memcpy(e.bytes, utf8, size);
            e.size = static_cast<unsigned char>(size);
        }
    }
    // Entries that do not decode to exactly one UTF-16 unit become U+FFFD in the UTF-16 table.
    for (size_t b = 0; b < 256 && singleByte; ++b) {
        const Entry &e = decoder->m_table[b];
        const QString c = QString::fromUtf8(e.bytes, e.size);
        decoder->m_utf16[b] = c.size() == 1 ? c.at(0).unicode() : u'\uFFFD';
    }
    iconv_close(cd);
    // An encoding with multi-byte sequences gets no decoder, and the caller sees null.
    if (!singleByte)
        return nullptr;
    // ASCII counts as unchanged only if each of bytes 0x00–0x7F maps to itself. This lets
    // appendUtf8 copy ASCII runs whole.
    decoder->m_asciiAsIs = true;
    for (int b = 0; b < 0x80; ++b) {
        const Entry &e = decoder->m_table[size_t(b)];
        decoder->m_asciiAsIs = decoder->m_asciiAsIs && e.size == 1 && e.bytes[0] == char(b);
    }
    return decoder;
}

const SingleByteDecoder *SingleByteDecoder::forEncoding(const char *encoding)
{
    // Entries are never removed, so each returned pointer stays valid for the rest of the process.
    static QMutex mutex;
    static std::map<std::string, std::unique_ptr<SingleByteDecoder>> made;
    const QMutexLocker lock(&mutex);
    auto it = made.find(encoding);
    if (it == made.end())
        it = made.emplace(encoding, make(encoding)).first;
    return it->second.get();
}

void SingleByteDecoder::appendUtf8(const char *bytes, qsizetype size, QByteArray &out) const
{
    qsizetype i = 0;
    while (i < size) {
        if (m_asciiAsIs) {
            // Runs of ASCII go in whole.
            qsizetype j = i;
            while (j < size && static_cast<unsigned char>(bytes[j]) < 0x80)
                ++j;
            if (j > i) {
                out.append(bytes + i, j - i);
                i = j;
                continue;
            }
        }
        const Entry &e = m_table[static_cast<unsigned char>(bytes[i])];
        out.append(e.bytes, e.size);
        ++i;
    }
}

QString SingleByteDecoder::toString(const char *bytes, qsizetype size) const
{
    // Exactly one UTF-16 unit per input byte, so the length equals size and every slot is written
    // below.
    QString out(size, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = m_utf16[static_cast<unsigned char>(bytes[i])];
    return out;
}

} // namespace CodePage
