/*
 * Turns a password into a fixed string using Argon2id with a salt and cost shared by the whole
 * database. hash asks databaseParams for them on each call. databaseParams reads the
 * "argon2id13:<ops>:<memory>:<salt>" text from TBL_PROG_PARAMS; when there is none, it makes a
 * random salt with the constructor's cost and inserts it, retrying once if another terminal got
 * there first. The result is prefix() plus the base64 key, so equal passwords under the same
 * parameters give equal strings.
 */
#include "PasswordHasher.h"

#include "data/fb/Fb.h"

#include <QStringList>

#include <sodium.h>

#include <stdexcept>

namespace {

const QString kItem = QStringLiteral("Users");
const QString kParam = QStringLiteral("PasswordHash");

void initSodium()
{
    // Safe to call more than once and from several threads.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

PasswordHasher::Cost PasswordHasher::defaultCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::fastCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(Cost costForNewDatabase) : m_cost(costForNewDatabase)
{
    // Throws std::runtime_error when libsodium cannot start, so no hasher exists without it.
    initSodium();
}

bool PasswordHasher::isHash(const QString &stored)
{
    return stored.startsWith(prefix());
}

bool PasswordHasher::parseParams(const QString &text, Params *params)
{
    // "argon2id13:<ops>:<memory bytes>:<salt in base64>"
    const QStringList parts = text.split(QLatin1Char(':'));
    // Base64 holds no ':', so a valid text splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != QLatin1String("argon2id13"))
        return false;
    bool okOps = false;
    bool okMem = false;
    params->opsLimit = parts[1].toULongLong(&okOps);
    params->memLimit = size_t(parts[2].toULongLong(&okMem));
    params->salt = QByteArray::fromBase64(parts[3].toLatin1());
    // A salt of any other length, an unparsable number or a cost below libsodium's minimum makes
    // the text invalid, though the fields are already filled by then.
    return okOps && okMem && params->salt.size() == crypto_pwhash_SALTBYTES &&
           params->opsLimit >= crypto_pwhash_OPSLIMIT_MIN &&
           params->memLimit >= crypto_pwhash_MEMLIMIT_MIN;
}

PasswordHasher::Params PasswordHasher::databaseParams(fb::Attachment &att) const
{
    const QString select = QStringLiteral("SELECT VALUE_PARAM FROM TBL_PROG_PARAMS "
                                          "WHERE ITEM_NAME = :ITEM AND PARAM_NAME = :PARAM");
    for (int attempt = 0; attempt < 2; ++attempt) {
        fb::Transaction tr = att.startTransaction();
        Params p;
        {
            fb::Statement st(att, tr, select);
            st.bind("ITEM", kItem).bind("PARAM", kParam);
            if (st.next()) {
                const QString text = st.row().toString(0);
                // A damaged value is an error, not a reason to make a new salt: a new salt would
                // change every hash, and no stored password would match.
                if (!parseParams(text, &p))
                    throw fb::Error(
                        QStringLiteral("Повреждены параметры паролей в TBL_PROG_PARAMS"));
                return p;
            }
        }
        QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
        randombytes_buf(salt.data(), size_t(salt.size()));
        // The new text carries the cost given to this terminal's constructor, and every later
        // terminal reads that cost instead of its own.
        const QString text = QStringLiteral("argon2id13:%1:%2:%3")
                                 .arg(m_cost.opsLimit)
                                 .arg(quint64(m_cost.memLimit))
                                 .arg(QString::fromLatin1(salt.toBase64()));
        try {
            // A plain insert: when another terminal made the salt meanwhile,
            // its key refuses ours and the next round reads theirs.
            fb::Statement ins(att, tr,
                              QStringLiteral("INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, "
                                             "VALUE_PARAM) VALUES (:ITEM, :PARAM, :VALUE)"));
            ins.bind("ITEM", kItem).bind("PARAM", kParam).bind("VALUE", text);
            ins.execute();
            tr.commit();
        } catch (const fb::Error &e) {
            // Only a duplicate or a lock from a concurrent insert leads to the second round; any
            // other database error goes to the caller.
            if (!e.isUniqueViolation() && !e.isLockConflict())
                throw;
            continue;
        }
        // Fills p from the text just committed rather than reading it back.
        parseParams(text, &p);
        return p;
    }
    throw fb::Error(QStringLiteral("Не удалось прочитать параметры паролей"));
}

QString PasswordHasher::hash(fb::Attachment &att, const QString &password) const
{
    const Params p = databaseParams(att);
    const QByteArray bytes = password.toUtf8();
    unsigned char key[32];
    // Returns non-zero when the cost cannot be met, for example when memLimit bytes cannot be
    // allocated.
    if (crypto_pwhash(key, sizeof key, bytes.constData(), quint64(bytes.size()),
                      reinterpret_cast<const unsigned char *>(p.salt.constData()), p.opsLimit,
                      p.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw fb::Error(QStringLiteral("Недостаточно памяти для проверки пароля"));
    }
    // The 32-byte key becomes 44 base64 characters, and the stack copy is wiped before returning.
    const QByteArray out = QByteArray(reinterpret_cast<const char *>(key), sizeof key).toBase64();
    sodium_memzero(key, sizeof key);
    return prefix() + QString::fromLatin1(out);
}
