#pragma once

#include "TTabloObject.h"

// A display driven by ESC/POS display commands; text goes out in the DOS
// code page.
class TESCTablo : public TTabloObject
{
public:
    TESCTablo() : TESCTablo(20, 2) {}
    TESCTablo(int charsPerLine, int lineCount);

    void clear() override;
    void newLine() override;

protected:
    void initialise() override;
};
