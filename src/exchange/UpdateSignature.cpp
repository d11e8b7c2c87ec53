/*
 * Wraps libsodium's detached signatures for update archives. verify checks a downloaded archive
 * against its signature and a public key, and returns a log line when it refuses. parsePublicKey
 * turns a hex or base64 text into key bytes, while generateKeyPair and sign make the keys and
 * signatures that verify accepts. Every public function calls initSodium first.
 */
#include "UpdateSignature.h"

#include <sodium.h>

#include <stdexcept>

namespace UpdateSignature {

namespace {

void initSodium()
{
    // sodium_init returns 1 when libsodium is already initialised, so only a negative result is a
    // failure, and repeated calls do no harm.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

bool isHex(const QString &text)
{
    for (const QChar c : text) {
        // Digits and a to f in either case pass; an empty text also passes, but the caller checks
        // the length first.
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    }
    return true;
}

} // namespace

QString builtInPublicKey()
{
    // Returns the text of CASH_UPDATE_PUBLIC_KEY as compiled in.
    return QStringLiteral(CASH_UPDATE_PUBLIC_KEY);
}

QByteArray parsePublicKey(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QByteArray key;
    // Text of exactly twice PublicKeyBytes hex characters is read as hex; with 32-byte keys, that
    // is 64 characters. Anything else is tried as strict base64, where any bad character gives no
    // key.
    if (t.size() == 2 * PublicKeyBytes && isHex(t)) {
        key = QByteArray::fromHex(t.toLatin1());
    } else {
        const auto decoded =
            QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            key = *decoded;
    }
    // Whichever decoding ran, the result counts only when it has exactly PublicKeyBytes bytes;
    // otherwise the key is empty.
    return key.size() == PublicKeyBytes ? key : QByteArray();
}

QString verify(const QByteArray &archive, const QByteArray &signature, const QByteArray &publicKey)
{
    initSodium();
    // The key is checked first, so a missing key is reported even when the server sent no
    // signature.
    if (publicKey.size() != PublicKeyBytes)
        return QStringLiteral("Обновление не установлено: не задан ключ проверки подписи");
    if (signature.isEmpty())
        return QStringLiteral("Обновление не установлено: сервер не прислал подпись архива");
    if (signature.size() != SignatureBytes)
        return QStringLiteral("Обновление не установлено: подпись архива неверного размера (%1 "
                              "байт)")
            .arg(signature.size());
    const int rc =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(archive.constData()),
                                    static_cast<unsigned long long>(archive.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()));
    // A non-zero result means the signature was not made with the matching secret key over exactly
    // these bytes.
    if (rc != 0)
        return QStringLiteral("Обновление не установлено: подпись архива не подходит");
    return {};
}

KeyPair generateKeyPair()
{
    initSodium();
    KeyPair pair;
    pair.publicKey.resize(PublicKeyBytes);
    pair.secretKey.resize(SecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray &data, const QByteArray &secretKey)
{
    initSodium();
    // A secret key of the wrong size gives an empty signature, which verify then reports as a
    // missing one.
    if (secretKey.size() != SecretKeyBytes)
        return {};
    QByteArray signature(SignatureBytes, '\0');
    // The length output is passed as null because a detached signature always fills
    // SignatureBytes.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

} // namespace UpdateSignature
