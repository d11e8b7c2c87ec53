#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The stock list keeps its texts as the database stores them: Windows-1251
// bytes. Searching then works byte by byte, with the case rules of the
// database's WIN1251 character set.
namespace Cp1251 {

// Appends the Windows-1251 form of `text` to `out`; false (and `out`
// unchanged) when a character has no code in Windows-1251.
bool encode(QStringView text, std::string *out);
QString decode(std::string_view bytes);

// LOWER() of the WIN1251 character set, byte by byte.
unsigned char lower(unsigned char c);
std::string lowered(std::string_view bytes);

// The order of ORDER BY on a WIN1251 text: trailing blanks do not count,
// then byte by byte, a shorter text first. Negative, 0 or positive.
int compare(std::string_view a, std::string_view b);

} // namespace Cp1251
