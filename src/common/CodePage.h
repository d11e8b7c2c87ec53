#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The single-byte code pages the terminal meets: Windows-1251 (database,
// "regparams.xml", supplier files, URL encoding) and DOS 866 (bank terminal
// files). Characters a code page lacks become '?'.
namespace CodePage {

QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
QByteArray toCp866(const QString &text);
QString fromCp866(const QByteArray &bytes);

// Any encoding iconv knows, by its name ("WIN1251", "CP866", "UTF-8", ...).
// Returns false when iconv does not know the name.
bool encode(const QString &text, const char *encoding, QByteArray *out);
bool decode(const QByteArray &bytes, const char *encoding, QString *out);

// Text of a single-byte code page decoded through tables made once per code
// page, for large amounts of short texts (query results, the exchange
// uploads): the same text as decode(), without opening iconv per text.
class SingleByteDecoder
{
public:
    // Shared, made on first use; nullptr when iconv does not know `encoding`
    // or it is not a single-byte code page (UTF-8).
    static const SingleByteDecoder *forEncoding(const char *encoding);

    void appendUtf8(const char *bytes, qsizetype size, QByteArray &out) const;
    QString toString(const char *bytes, qsizetype size) const;

private:
    struct Entry
    {
        char bytes[3]; // every single-byte code page maps into the BMP
        unsigned char size = 0;
    };
    std::array<Entry, 256> m_table{};
    std::array<char16_t, 256> m_utf16{};
    bool m_asciiAsIs = false;
    static std::unique_ptr<SingleByteDecoder> make(const char *encoding);
};

} // namespace CodePage
