#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fb {
class Attachment;
} // namespace fb

// One-way password hashes as TBL_USERS.PASSWD keeps them.
//
// A login finds its user by the password alone, so the stored form must be
// found by one indexed equality: the hash is deterministic per database.
// Argon2id with a random salt made once per database keeps a stolen table
// from being matched against precomputed lists, and its cost makes guessing
// slow. The salt and the cost live in TBL_PROG_PARAMS (item "Users"), in the
// database only, so every terminal of the database hashes alike.
class PasswordHasher
{
public:
    struct Cost
    {
        uint64_t opsLimit;
        size_t memLimit; // bytes
    };
    // The cost of a database's first hash; later hashes use what it stored.
    static Cost defaultCost();
    // The smallest cost Argon2id allows: for tests only.
    static Cost fastCost();

    explicit PasswordHasher(Cost costForNewDatabase = defaultCost());

    // The stored form of a password. Reads the database's salt, making it
    // the first time. Throws fb::Error.
    QString hash(fb::Attachment &att, const QString &password) const;
    // True for a stored value in the hashed form (anything else is a
    // password kept in the clear by an older version).
    static bool isHash(const QString &stored);
    static QString prefix() { return QStringLiteral("{argon2id}"); }

private:
    struct Params
    {
        uint64_t opsLimit = 0;
        size_t memLimit = 0;
        QByteArray salt;
    };
    Params databaseParams(fb::Attachment &att) const;
    static bool parseParams(const QString &text, Params *params);

    Cost m_cost;
};
