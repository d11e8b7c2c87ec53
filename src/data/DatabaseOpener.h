#pragma once

#include "fb/Fb.h"

#include <QString>

#include <functional>

// Opens the terminal's database for the program and for cash-admin alike:
// a database is created only where the configured file does not exist and
// its folder does; a foreign database or one of a newer program is refused
// untouched; every failure comes back as fb::Error with the reason in
// Russian.
class DatabaseOpener
{
public:
    using Progress = std::function<void(const QString &)>;

    // "host:path" or "host/port:path" name a database on a server.
    static bool isLocal(const QString &database);
    // A local file that does not exist in a folder that does.
    static bool canCreate(const QString &database);

    // Attaches (creating when `createIfMissing` and canCreate()), checks the
    // database and upgrades its schema. `created` tells whether it was made.
    // A local file is checked on a copy first unless its fileIdentity() is
    // `checkedIdentity` (the file this computer opened as a terminal database
    // before): copying a large database at every start would cost seconds.
    static fb::Attachment open(const fb::ConnectParams &params, bool createIfMissing,
                               const Progress &progress = nullptr, bool *created = nullptr,
                               const QString &checkedIdentity = {});
    // "<device>:<inode>:<canonical path>" of a local database file; empty for
    // a server database or a missing file.
    static QString fileIdentity(const QString &database);

    // The Russian reason why `database` could not be opened, from the
    // engine's status codes (the engine's own text is appended for support).
    static QString reason(const fb::Error &error, const QString &database);

private:
    // Checks a copy of a local file, so that a database that turns out not
    // to be the terminal's is not written to at all: attaching alone
    // rewrites the header page.
    static void inspectCopy(const fb::ConnectParams &params);
};
