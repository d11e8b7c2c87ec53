#pragma once

#include <QByteArray>
#include <QString>

// Builds arrive over plain HTTP, so a build is installed only when the
// vendor signed its archive: a detached Ed25519 signature of the whole
// archive, checked against the vendor's public key.
namespace UpdateSignature {

inline constexpr int PublicKeyBytes = 32;
inline constexpr int SecretKeyBytes = 64;
inline constexpr int SignatureBytes = 64;

// The vendor's key built into the program at build time (base64, the CMake
// setting CASH_UPDATE_PUBLIC_KEY); empty in a build made without one.
QString builtInPublicKey();

// A key as a setting or the build holds it: base64 or hex of 32 bytes.
// Empty when the text is not such a key.
QByteArray parsePublicKey(const QString &text);

// Empty when `signature` is the key's signature of `archive`; otherwise the
// reason, as a line for the work log.
QString verify(const QByteArray &archive, const QByteArray &signature, const QByteArray &publicKey);

struct KeyPair
{
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};
KeyPair generateKeyPair();

// The detached signature (64 bytes) of `data`; empty for a wrong secret key.
QByteArray sign(const QByteArray &data, const QByteArray &secretKey);

} // namespace UpdateSignature
