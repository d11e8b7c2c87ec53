/*
 * Checks ProgramFolder::choose as a pure function of its Inputs, so no real environment or file
 * system is touched. The order of choice is a set CASH_HOME first, then the executable folder if
 * it is writable, then "cash" under an absolute XDG_DATA_HOME, and otherwise "cash" under home's
 * .local/share.
 */
#include "common/ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramFolder, ChosenFromCashHomeThenAWritableExecutableFolderThenTheUserData)
{
    struct Case
    {
        const char *name;
        ProgramFolder::Inputs in;
        QString expected;
    };
    const QString home = QStringLiteral("/home/apteka");
    // The first case shows that a trailing slash on CASH_HOME is dropped. The last case shows that
    // a relative XDG_DATA_HOME such as "data" is treated as if it were unset.
    const Case cases[] = {
        {"CASH_HOME wins over a writable executable folder",
         {"/srv/cash/", "/home/apteka/build/src/app", true, "/x", home},
         QStringLiteral("/srv/cash")},
        {"CASH_HOME wins over an installed program",
         {"/srv/cash", "/usr/bin", false, "", home},
         QStringLiteral("/srv/cash")},
        {"a build tree keeps its executable folder",
         {"", "/home/apteka/build/src/app", true, "/home/apteka/.data", home},
         QStringLiteral("/home/apteka/build/src/app")},
        {"read-only executable folder: XDG_DATA_HOME",
         {"", "/usr/bin", false, "/home/apteka/.data", home},
         QStringLiteral("/home/apteka/.data/cash")},
        {"read-only executable folder, no XDG_DATA_HOME: ~/.local/share",
         {"", "/usr/bin", false, "", home},
         QStringLiteral("/home/apteka/.local/share/cash")},
        {"a relative XDG_DATA_HOME is ignored",
         {"", "/usr/bin", false, "data", home},
         QStringLiteral("/home/apteka/.local/share/cash")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProgramFolder::choose(c.in), c.expected) << c.name;
}

} // namespace
