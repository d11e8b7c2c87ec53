#pragma once

#include <QString>

// Small text helpers shared by goods entry, search, invoice import and the
// exchange requests.

// Every byte of the text's Windows-1251 form as "%XX" (two upper-case hex
// digits), letters and digits included: "Аб 1" gives "%C0%E1%20%31".
QString EncodeUrlText(const QString &text);

// The n-th field (from 1) of a delimited text. Field 1 is the text before the
// first delimiter, the last field is the rest of the text after the last
// delimiter, a field beyond the last is empty; n below 1 reads as 1.
QString GetDelimitedField(int n, const QString &text, const QString &delimiter);

// True for a text of 13 or 8 characters, all of them digits "0"-"9". The check
// digit is not verified.
bool IsEanCode(const QString &text);

// Text typed by a scanner while the Russian keyboard layout was on: when it
// holds more characters of the Russian layout than of the Latin one, every
// Russian-layout character is replaced by the Latin character of the same key.
QString ConvertKeyboardLayout(const QString &text);

// The Latin character on the key that gives `russian` in the Russian layout
// ("ч" gives "x", "Ч" gives "X"); a null character for any other.
QChar LatinKeyOf(QChar russian);
