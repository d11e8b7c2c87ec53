#include "TESCTablo.h"

TESCTablo::TESCTablo(int charsPerLine, int lineCount) : TTabloObject(charsPerLine, lineCount) {}

void TESCTablo::initialise()
{
    // ESC @: initialise.
    send(QByteArray("\x1b\x40", 2));
    // ESC = 2: the display is the addressed device; ESC t 6: character table
    // 6 (Cyrillic); ESC R 0: international character set 0.
    send(QByteArray("\x1b\x3d\x02\x1b\x74\x06\x1b\x52\x00", 9));
}

void TESCTablo::clear()
{
    send(QByteArray(1, '\x0c'));
}

void TESCTablo::newLine()
{
    send(QByteArray("\x0a\x0d", 2));
}
