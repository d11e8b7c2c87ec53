#pragma once

#include "common/Decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A supplier's invoice file: text lines "name|quantity|purchase price", the
// first line a header. Windows-1251 or UTF-8 (with or without a byte-order
// mark) are told apart by the bytes.
class InvoiceFile
{
public:
    // Widths of the columns the lines go into.
    static constexpr int TradeNameWidth = 500;
    // NUMERIC(18,4) and NUMERIC(15,2) hold this many whole digits.
    static constexpr qint64 MaxQuantity = 99999999999999LL;
    static constexpr qint64 MaxPriceRubles = 9999999999999LL;
    // Files above this size are refused (a supplier invoice is a few
    // hundred kilobytes; a stray archive or image is not one).
    static constexpr qint64 DefaultMaxBytes = 20LL * 1024 * 1024;

    enum class Encoding { Cp1251, Utf8, Utf8Bom };

    struct Line
    {
        int lineNo = 0; // 1-based line of the file
        QString tradeName;
        qint64 qnt = 0;
        Money price;
        bool numberUnparsed = false; // quantity or price taken as 0
        bool nameCut = false;
    };

    // Reads and parses a file. False with `error` set when the file is
    // refused as a whole (missing, unreadable, too large, empty, binary, a
    // value that cannot be right); then nothing should be written.
    bool load(const QString &path, qint64 maxBytes = DefaultMaxBytes);
    // Parses file contents; false with `error` set when refused.
    bool parse(const QByteArray &bytes);

    QString error() const { return m_error; }
    Encoding encoding() const { return m_encoding; }
    const std::vector<Line> &lines() const { return m_lines; }
    // Lines that could not be decoded or carry no name: skipped.
    const QList<int> &unreadableLines() const { return m_unreadable; }
    int unparsedCount() const;
    QList<int> cutLines() const;

    // The text between the (n-1)-th and the n-th "|" (1-based); the last
    // field runs to the end of the line; empty when there are fewer fields.
    static QString field(const QString &line, int n);
    static Encoding detect(const QByteArray &bytes);

private:
    bool parseLine(const QString &text, int lineNo);

    QString m_error;
    Encoding m_encoding = Encoding::Cp1251;
    std::vector<Line> m_lines;
    QList<int> m_unreadable;
};
