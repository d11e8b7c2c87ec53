#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Frames the codes of a serial scanner's byte stream: digits are collected,
// a carriage return completes a code, every other byte is dropped. The bytes
// may come in chunks of any size; a code split between chunks is kept.
class ScanFramer
{
public:
    // The code a byte completes: digits only, never empty.
    std::optional<QString> take(char c);
    void clear() { m_digits.clear(); }

private:
    QByteArray m_digits;
};
