#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QTextStream;

namespace fb {
class Attachment;
struct ConnectParams;
}

// The administration commands of cash-admin:
//   create-db PATH                a new database with the current schema
//   demo-data PATH [--lots N]     a demo pharmacy in an empty database
//   recalc PATH                   recalculates every batch balance
//   post-invoice PATH ID --storage N --markup P
//                                 puts a loaded invoice on the stock of storage
//                                 N: retail = purchase x (1 + P/100), balances
//                                 = quantities, STATUS_NAKLAD 3
//   sign-update keygen KEYFILE    a new update signing key: the secret key into
//                                 KEYFILE (owner only), the public key printed
//   sign-update sign KEYFILE ARCHIVE
//                                 the archive's signature into ARCHIVE.sig
// PATH is a local file or "host:path" / "host/port:path" on a Firebird
// server; the server's user and password come from ISC_USER and ISC_PASSWORD.
class CashAdmin
{
public:
    CashAdmin(QTextStream &out, QTextStream &err, const QDate &today);

    // `args` without the program name. Returns the process exit code:
    // 0 done, 1 failed, 2 wrong command line. "--help" anywhere only prints help.
    int run(const QStringList &args);

    static constexpr int DefaultLots = 300;

private:
    int createDb(const QString &path);
    int demoData(const QString &path, int lots);
    int recalc(const QString &path);
    int postInvoice(const QString &path, const QString &id, const QString &storage,
                    const QString &markup);
    int signUpdateKeygen(const QString &keyFile);
    int signUpdateSign(const QString &keyFile, const QString &archive);
    // The help of one verb, or of them all: on standard output, exit code 0.
    int help(const QString &verbName);
    int usage();
    fb::ConnectParams params(const QString &path) const;
    // An existing database, checked and upgraded; false (the reason told) when refused.
    bool openExisting(const QString &path, fb::Attachment *att);

    QTextStream &m_out;
    QTextStream &m_err;
    QDate m_today;
};
