/*
 * Command-line maintenance tool for a pharmacy cash-terminal database. `run` checks the argument
 * list, rejects unknown dash options, and sends each command to one handler chosen by verb, exact
 * argument count and fixed option positions. The database handlers connect through DatabaseOpener
 * using parameters built by `params`. The signing handlers work only on key, archive and signature
 * files. Every handler prints results to the output stream and errors to the error stream, and
 * returns 0 on success, 1 on failure or 2 on a bad command line, which matches the exit codes that
 * `commonNotes` prints.
 */
#include "CashAdmin.h"

#include "DemoData.h"
#include "documents/InvoicePosting.h"
#include "data/DatabaseOpener.h"
#include "data/SchemaUpgrader.h"
#include "data/fb/Fb.h"
#include "common/OwnerOnlyFiles.h"
#include "exchange/UpdateSignature.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

// Both streams are held by reference, so they must outlive this object; `today` is passed on to
// demo data generation.
CashAdmin::CashAdmin(QTextStream &out, QTextStream &err, const QDate &today)
    : m_out(out), m_err(err), m_today(today)
{
}

namespace {

// One row of the help table: `name` is compared with the verb word, and `synopsis` may hold
// several lines separated by '\n'.
struct Verb
{
    const char *name;
    const char *synopsis; // lines after "cash-admin "
    const char *about;
};

// Help and usage list the verbs in this order. `run` dispatches with its own string checks rather
// than this table, so a new verb needs a branch there as well.
const Verb kVerbs[] = {
    {"create-db", "create-db ПУТЬ",
     "Создает новую базу данных с текущей схемой. Существующий файл не изменяется."},
    {"demo-data", "demo-data ПУТЬ [--lots N]",
     "Записывает демонстрационную аптеку в пустую базу данных: N партий товара\n"
     "(по умолчанию 300, от 1 до 10000000)."},
    {"recalc", "recalc ПУТЬ", "Пересчитывает остатки всех партий по движению товара."},
    {"post-invoice", "post-invoice ПУТЬ ID --storage N --markup P",
     "Ставит загруженную приходную накладную ID на остаток склада N:\n"
     "розничная цена = закупочная x (1 + P/100), остатки = количества."},
    {"sign-update", "sign-update keygen ФАЙЛ_КЛЮЧА\nsign-update sign ФАЙЛ_КЛЮЧА АРХИВ",
     "keygen: новый ключ подписи обновлений; секретный ключ записывается в\n"
     "ФАЙЛ_КЛЮЧА (доступ только владельцу), открытый ключ выводится на экран.\n"
     "sign: подпись архива обновления в файл АРХИВ.sig."},
};

// The options a verb takes; each is followed by its value.
const QStringList kValueOptions = {QStringLiteral("--lots"), QStringLiteral("--storage"),
                                   QStringLiteral("--markup")};

const Verb *findVerb(const QString &name)
{
    for (const Verb &verb : kVerbs) {
        if (name == QLatin1String(verb.name))
            return &verb;
    }
    return nullptr;
}

// Example: the sign-update synopsis splits into two lines, giving "  cash-admin sign-update keygen
// ФАЙЛ_КЛЮЧА" and "  cash-admin sign-update sign ФАЙЛ_КЛЮЧА АРХИВ", each ending in a newline.
QString synopsisLines(const Verb &verb)
{
    QString lines;
    for (const QString &line : QString::fromUtf8(verb.synopsis).split(QLatin1Char('\n')))
        lines += QStringLiteral("  cash-admin ") + line + QLatin1Char('\n');
    return lines;
}

QString commonNotes()
{
    return QStringLiteral(
        "ПУТЬ - файл базы данных или \"сервер:путь\" (\"сервер/порт:путь\") на сервере\n"
        "Firebird; пользователь и пароль сервера берутся из ISC_USER и ISC_PASSWORD.\n"
        "\n"
        "Коды завершения: 0 - выполнено, 1 - ошибка, 2 - неверная командная строка.\n");
}

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

} // namespace

int CashAdmin::run(const QStringList &args)
{
    // Help is asked for anywhere on the line, and then nothing is done.
    const bool helpVerb = args.value(0) == QLatin1String("help");
    // Examples: "help recalc" and "recalc db --help" both call help("recalc"); a bare "help" or
    // "--help" passes an empty name, which `findVerb` does not match, so the general help is
    // shown.
    if (helpVerb || std::any_of(args.begin(), args.end(), isHelp))
        return help(args.value(helpVerb ? 1 : 0));
    // Whatever looks like an option and is none would otherwise become a
    // file name ("create-db --force" made a database named "--force").
    for (int i = 0; i < args.size(); ++i) {
        // A word that directly follows a value option is that option's value, so "--markup -5" is
        // let through here and a negative markup reaches the Decimal parser.
        const bool value = i > 0 && kValueOptions.contains(args[i - 1]);
        if (args[i].startsWith(QLatin1Char('-')) && !value && !kValueOptions.contains(args[i])) {
            m_err << QStringLiteral("Неизвестный параметр: %1").arg(args[i]) << Qt::endl;
            return usage();
        }
    }
    // Each verb matches only its exact argument count. post-invoice needs --storage before
    // --markup at fixed positions; any other shape falls through to `usage` and exit code 2.
    if (args.size() == 2 && args[0] == QLatin1String("create-db"))
        return createDb(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("recalc"))
        return recalc(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("sign-update")
        && args[1] == QLatin1String("keygen"))
        return signUpdateKeygen(args[2]);
    if (args.size() == 4 && args[0] == QLatin1String("sign-update")
        && args[1] == QLatin1String("sign"))
        return signUpdateSign(args[2], args[3]);
    if (args.size() == 7 && args[0] == QLatin1String("post-invoice")
        && args[3] == QLatin1String("--storage") && args[5] == QLatin1String("--markup"))
        return postInvoice(args[1], args[2], args[4], args[6]);
    if (args.size() >= 2 && args[0] == QLatin1String("demo-data")) {
        int lots = DefaultLots;
        // The only accepted form is "demo-data ПУТЬ --lots N"; three arguments, or four with a
        // different option word, go to `usage`.
        if (args.size() == 4 && args[2] == QLatin1String("--lots")) {
            bool ok = false;
            lots = args[3].toInt(&ok);
            // `toInt` clears `ok` for non-numeric text and for values outside int range, so "abc"
            // and "99999999999" are both rejected with code 2.
            if (!ok || lots < 1 || lots > 10000000) {
                m_err << QStringLiteral("Неверное количество партий: \"%1\" (нужно целое число "
                                        "от 1 до 10000000).")
                             .arg(args[3])
                      << Qt::endl;
                return 2;
            }
        } else if (args.size() != 2) {
            return usage();
        }
        return demoData(args[1], lots);
    }
    return usage();
}

int CashAdmin::help(const QString &verbName)
{
    // An unknown or empty verb name falls through to the general help, which also returns 0.
    if (const Verb *verb = findVerb(verbName)) {
        m_out << QStringLiteral("Использование:\n") << synopsisLines(*verb) << '\n'
              << QString::fromUtf8(verb->about) << "\n\n"
              << commonNotes();
        m_out.flush();
        return 0;
    }
    m_out << QStringLiteral("Использование: cash-admin КОМАНДА [ПАРАМЕТРЫ]\n"
                            "Обслуживание базы данных кассового терминала аптеки.\n\n");
    for (const Verb &verb : kVerbs)
        m_out << synopsisLines(verb);
    m_out << QStringLiteral("\n  cash-admin --help                справка\n"
                            "  cash-admin КОМАНДА --help        справка по команде\n\n")
          << commonNotes();
    m_out.flush();
    return 0;
}

// Writes to the error stream and always returns 2, the exit code for a bad command line.
int CashAdmin::usage()
{
    m_err << QStringLiteral("Использование:\n");
    for (const Verb &verb : kVerbs)
        m_err << synopsisLines(verb);
    m_err << QStringLiteral("Справка: cash-admin --help") << Qt::endl;
    return 2;
}

// The path is passed on unchanged, so "server:path" forms are resolved by the client library. The
// user is set only when ISC_USER is non-empty.
fb::ConnectParams CashAdmin::params(const QString &path) const
{
    fb::ConnectParams p;
    p.database = path;
    const QString user = qEnvironmentVariable("ISC_USER");
    if (!user.isEmpty())
        p.user = user;
    // an empty password lets the client library take ISC_PASSWORD itself
    return p;
}

// Opens with `false` as the second argument, where `createDb` passes `true`. On failure the error
// text is printed and `att` is left as it was; callers then return 1.
bool CashAdmin::openExisting(const QString &path, fb::Attachment *att)
{
    try {
        *att = DatabaseOpener::open(params(path), false);
        return true;
    } catch (const fb::Error &e) {
        m_err << e.text() << Qt::endl;
        return false;
    }
}

int CashAdmin::createDb(const QString &path)
{
    // The check looks for a local file with the given name; when that file exists nothing is
    // opened and the exit code is 1.
    if (QFileInfo::exists(path)) {
        m_err << QStringLiteral("Файл базы данных уже существует: %1").arg(path) << Qt::endl;
        return 1;
    }
    try {
        fb::Attachment att = DatabaseOpener::open(params(path), true);
        m_out << QStringLiteral("База данных создана: %1 (версия %2)")
                     .arg(path)
                     .arg(SchemaUpgrader::currentVersion(att))
              << Qt::endl;
        return 0;
    } catch (const fb::Error &e) {
        m_err << e.text() << Qt::endl;
        return 1;
    }
}

int CashAdmin::demoData(const QString &path, int lots)
{
    fb::Attachment att;
    if (!openExisting(path, &att))
        return 1;
    try {
        {
            fb::Transaction tr = att.startTransaction();
            fb::Statement used(
                att, tr,
                QStringLiteral("SELECT (SELECT COUNT(*) FROM TBL_USERS) + "
                               "(SELECT COUNT(*) FROM TBL_PRIHOD_DOC) + "
                               "(SELECT COUNT(*) FROM TBL_CHECK) FROM RDB$DATABASE"));
            // The sum covers users, incoming invoices and checks, so any one row in those tables
            // blocks generation. If the query returns no row, generation proceeds.
            if (used.next() && used.row().toInt64(0) > 0) {
                m_err << QStringLiteral("База данных %1 уже содержит данные: демонстрационные "
                                        "данные записываются только в пустую базу.")
                             .arg(path)
                      << Qt::endl;
                return 1;
            }
        }
        QElapsedTimer timer;
        timer.start();
        DemoData demo(att, m_today);
        const DemoData::Summary s =
            demo.generate(lots, [this](const QString &step) { m_out << step << Qt::endl; });
        m_out << QStringLiteral(
                     "Демонстрационные данные записаны за %1 с: накладных %2, партий %3, "
                     "частей упаковок %4, кодов маркировки %5, чеков %6.")
                     .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                     .arg(s.documents)
                     .arg(s.lots)
                     .arg(s.partLots)
                     .arg(s.codes)
                     .arg(s.checks)
              << Qt::endl;
        return 0;
    } catch (const fb::Error &e) {
        m_err << QStringLiteral("Ошибка базы данных %1: %2").arg(path, e.text()) << Qt::endl;
        return 1;
    }
}

int CashAdmin::recalc(const QString &path)
{
    fb::Attachment att;
    if (!openExisting(path, &att))
        return 1;
    try {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION FROM RECALC_BALANCE"));
        int done = 0;
        while (st.next()) {
            done = st.row().toInt(0);
            const int total = st.row().toInt(1);
            // Progress is printed only when the position is an exact multiple of 100000, for
            // example 100000 and 200000.
            if (done % 100000 == 0)
                m_out << QStringLiteral("Пересчет остатков: %1 из %2").arg(done).arg(total)
                      << Qt::endl;
        }
        // Commits only after every row has been read; an error before this point goes to the catch
        // block and returns 1.
        tr.commit();
        m_out << QStringLiteral("Остатки пересчитаны: позиций %1.").arg(done) << Qt::endl;
        return 0;
    } catch (const fb::Error &e) {
        m_err << QStringLiteral("Ошибка пересчета остатков %1: %2").arg(path, e.text()) << Qt::endl;
        return 1;
    }
}

int CashAdmin::postInvoice(const QString &path, const QString &id, const QString &storage,
                           const QString &markup)
{
    bool idOk = false;
    bool storageOk = false;
    const int document = id.toInt(&idOk);
    const int storageId = storage.toInt(&storageOk);
    bool markupOk = false;
    const Decimal<2> percent = Decimal<2>::fromString(markup, &markupOk);
    // The ID and storage must be positive integers. The markup is checked only for being
    // parseable, so zero and negative values pass. Bad input returns 2 before any connection is
    // made.
    if (!idOk || document <= 0 || !storageOk || storageId <= 0 || !markupOk) {
        m_err << QStringLiteral("Неверные параметры: нужны номер накладной (ID), склад (целое "
                                "число) и наценка в процентах (например 25 или 12,5).")
              << Qt::endl;
        return 2;
    }
    fb::Attachment att;
    if (!openExisting(path, &att))
        return 1;
    InvoicePosting posting(att);
    // Posting failures come back in `Result` with their text in `error`, rather than through the
    // fb::Error handler used elsewhere.
    const InvoicePosting::Result r = posting.post(document, storageId, percent);
    if (!r.ok) {
        m_err << r.error << Qt::endl;
        return 1;
    }
    m_out << QStringLiteral("Накладная %1 проведена на склад %2: строк %3, сумма в розничных "
                            "ценах %4.")
                 .arg(document)
                 .arg(storageId)
                 .arg(r.lines)
                 .arg(r.sumRozn.toString())
          << Qt::endl;
    return 0;
}

int CashAdmin::signUpdateKeygen(const QString &keyFile)
{
    if (QFileInfo::exists(keyFile)) {
        // A key that signed published builds must not be lost by a slip.
        m_err << QStringLiteral("Файл %1 уже существует: ключ не перезаписывается.").arg(keyFile)
              << Qt::endl;
        return 1;
    }
    const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
    // The secret key is readable by its owner only, from the moment it exists.
    const OwnerOnlyFiles ownerOnly;
    // QSaveFile replaces the target only on a successful commit, so a failed write leaves no
    // partial key file behind.
    QSaveFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(pair.secretKey.toBase64() + "\n") < 0
        || !file.commit()) {
        m_err << QStringLiteral("Не удалось записать %1: %2").arg(keyFile, file.errorString())
              << Qt::endl;
        return 1;
    }
    // Only the public key is shown, base64-encoded; it is not written to any file.
    m_out << QString::fromLatin1(pair.publicKey.toBase64()) << Qt::endl;
    return 0;
}

int CashAdmin::signUpdateSign(const QString &keyFile, const QString &archive)
{
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        m_err << QStringLiteral("Не удалось прочитать ключ %1: %2").arg(keyFile, key.errorString())
              << Qt::endl;
        return 1;
    }
    // `trimmed` drops the newline that keygen appends. Aborting on decoding errors makes a corrupt
    // file fail the check below instead of decoding partially.
    const auto secret = QByteArray::fromBase64Encoding(key.readAll().trimmed(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    // A file that is valid base64 but not exactly SecretKeyBytes long is rejected as not holding a
    // key.
    if (!secret || secret.decoded.size() != UpdateSignature::SecretKeyBytes) {
        m_err << QStringLiteral("Файл %1 не содержит ключа подписи.").arg(keyFile) << Qt::endl;
        return 1;
    }
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly)) {
        m_err << QStringLiteral("Не удалось прочитать %1: %2").arg(archive, in.errorString())
              << Qt::endl;
        return 1;
    }
    // The whole archive is read into memory and signed in one call; an empty result is handled as
    // a write failure below.
    const QByteArray signature = UpdateSignature::sign(in.readAll(), secret.decoded);
    // Example: update.zip gets its signature in update.zip.sig, written through QSaveFile so an
    // existing signature is replaced only on commit.
    const QString sigPath = archive + QStringLiteral(".sig");
    QSaveFile out(sigPath);
    if (signature.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(signature) < 0
        || !out.commit()) {
        m_err << QStringLiteral("Не удалось записать %1: %2").arg(sigPath, out.errorString())
              << Qt::endl;
        return 1;
    }
    m_out << sigPath << Qt::endl;
    return 0;
}
