#include "ScanFramer.h"

std::optional<QString> ScanFramer::take(char c)
{
    if (c >= '0' && c <= '9') {
        m_digits.append(c);
        return std::nullopt;
    }
    if (c != '\r')
        return std::nullopt;
    // A CR after nothing but dropped bytes is no code: an empty search would
    // offer the whole stock.
    const QString code = QString::fromLatin1(m_digits);
    m_digits.clear();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}
