#pragma once

#include <span>

// Fixed lists the demo pharmacy is made of: goods, makers, suppliers, people.
struct DemoDrug
{
    const char *name;
    const char *form; // dosage form and strength, as on the package
    const char *mnn;  // international non-proprietary name
    int price;        // typical retail price of the smaller pack, roubles
    int nds;          // VAT rate
    bool gnvls;       // on the list of vital medicines
    int parts;        // sale units one package may be split into (1 = whole only)
    bool marked;      // carries marking codes
    int packA;        // pack counts the goods come in
    int packB;        // 0 = one pack size only
};

struct DemoMaker
{
    const char *name;
    const char *country;
};

struct DemoPerson
{
    const char *name;
    const char *function;
};

class DemoCatalog
{
public:
    static std::span<const DemoDrug> drugs();
    static std::span<const DemoMaker> makers();
    static std::span<const char *const> suppliers();
    static std::span<const DemoPerson> staff();
    static std::span<const char *const> customers();
    static std::span<const char *const> organisations();
};
