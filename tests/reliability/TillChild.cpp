// One till of a shared pharmacy database, for the two-tills test: it sells
// `checks` checks through the real check model and payment on its own
// register simulator, over batches that another till sells at the same time.
// Now and then it defers a check, takes a deferred one back (its own or the
// other till's) and returns a sold check. What it did and every conflict it
// met go to stdout as one JSON object.
//
//   reliability_till_child <database> <password> <register folder> <till no>
//                          <checks> <seed> <batch id>...
//
// Exit code 0: the run finished (refusals included); 2: bad arguments or no
// database.

#include "../sales/SimRegisters.h"
#include "../sales/TillHost.h"

#include "common/Clock.h"
#include "data/fb/Fb.h"
#include "fiscal/Delay.h"
#include "fiscal/sim/Fptr10SimSettings.h"
#include "fiscal/sim/SimFiles.h"
#include "sales/CheckModel.h"
#include "sales/CheckReturn.h"
#include "sales/Payment.h"
#include "sales/ReservedList.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <functional>

#include <ibase.h>

namespace {

constexpr int RegisterKind = 3; // Atol v10

// Conflicts met, by kind and by how the product resolved them.
class Conflicts
{
public:
    void add(const QString &kind, const QString &resolution)
    {
        ++m_counts[kind + QLatin1Char('|') + resolution];
    }

    QJsonArray toJson() const
    {
        QJsonArray out;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('|'));
            out.append(QJsonObject{{QStringLiteral("kind"), parts.at(0)},
                                   {QStringLiteral("resolution"), parts.at(1)},
                                   {QStringLiteral("count"), it.value()}});
        }
        return out;
    }

private:
    QMap<QString, int> m_counts;
};

QString errorKind(const fb::Error &e)
{
    // an update conflict comes as "deadlock" too; a real deadlock has no other code
    const bool conflict = e.hasCode(isc_update_conflict) || e.hasCode(isc_lock_conflict);
    if (e.hasCode(isc_deadlock) && !conflict)
        return QStringLiteral("deadlock");
    if (e.isLockConflict())
        return QStringLiteral("lock conflict");
    return QStringLiteral("database error");
}

// What a refused product call told the pharmacist, shortened to its kind.
QString refusalKind(const QString &text)
{
    if (text.startsWith(QStringLiteral("Товара не осталось")))
        return QStringLiteral("not enough stock");
    if (text == CheckModel::negativeBalanceMessage())
        return QStringLiteral("negative balance at payment");
    if (text.contains(QStringLiteral("update conflicts")) ||
        text.contains(QStringLiteral("lock conflict")))
        return QStringLiteral("lock conflict");
    if (text.contains(QStringLiteral("deadlock")))
        return QStringLiteral("deadlock");
    return QStringLiteral("other");
}

class Till
{
public:
    Till(fb::Attachment &att, TKPObject &kkm, int tillNo, QList<int> batches, quint64 seed)
        : m_att(att), m_kkm(kkm), m_tillNo(tillNo), m_batches(std::move(batches)), m_random(seed),
          m_check(att, m_host), m_payment(
                                    att, m_check, m_host, m_prompt, m_clock,
                                    [this] { return &m_kkm; }, [] { return nullptr; }),
          m_return(
              att, m_prompt, [this] { return &m_kkm; }, [] { return nullptr; },
              {[this](const QString &line) { m_host.log(line); }, {}, {}, {}, {}}),
          m_reserved(att)
    {
        m_check.settings().userId = 1;
        m_check.settings().userName = QStringLiteral("Иванова");
        m_check.settings().storageId = 1;
        m_paySettings.userId = 1;
        m_paySettings.storageId = 1;
        m_paySettings.kkmName = QStringLiteral("Атол v10");
        m_paySettings.receipt.kkmPassword = QStringLiteral("30");
        m_paySettings.receipt.kkmKind = RegisterKind;
    }

    void run(int checks)
    {
        for (int i = 0; i < checks; ++i) {
            guarded(QStringLiteral("check"), [this] { oneCheck(); });
            m_step = QStringLiteral("return");
            if (!m_sold.isEmpty() && m_random.bounded(100) < 6)
                guarded(QStringLiteral("return"), [this] { returnOne(); });
        }
        guarded(QStringLiteral("exit"), [this] { m_check.closeAtExit(); });
    }

    QJsonObject report()
    {
        // units of work the product ran again after a conflict (its work log says so)
        for (const QString &line : std::as_const(m_host.logLines))
            if (line.contains(QStringLiteral("конфликт записи с другой кассой")))
                m_conflicts.add(QStringLiteral("lock conflict"),
                                QStringLiteral("retried by the program"));
        QJsonArray sold;
        for (auto it = m_sold.cbegin(); it != m_sold.cend(); ++it) {
            QJsonArray lines;
            for (const auto &[batch, qnt] : it.value())
                lines.append(QJsonArray{batch, qnt});
            sold.append(
                QJsonObject{{QStringLiteral("id"), it.key()}, {QStringLiteral("lines"), lines}});
        }
        QJsonArray returned;
        for (int id : m_returned)
            returned.append(id);
        return QJsonObject{
            {QStringLiteral("till"), m_tillNo},
            {QStringLiteral("sold"), sold},
            {QStringLiteral("returned"), returned},
            {QStringLiteral("deferred"), m_deferred},
            {QStringLiteral("takenBack"), m_takenBack},
            {QStringLiteral("emptyChecks"), m_empty},
            {QStringLiteral("conflicts"), m_conflicts.toJson()},
        };
    }

private:
    // A product call that raised instead of answering: the window would show
    // the database's error text. The open check is dropped as the pharmacist
    // would drop it, and the till goes on.
    void guarded(const QString &what, const std::function<void()> &f)
    {
        try {
            f();
        } catch (const fb::Error &e) {
            const QString where = what + QStringLiteral(", ") + m_step;
            m_conflicts.add(errorKind(e), QStringLiteral("raised to the pharmacist in ") + where);
            std::fprintf(stderr, "till %d, %s: %s\n", m_tillNo, qPrintable(where),
                         qPrintable(e.text()));
            try {
                m_check.deleteAllLines();
            } catch (const fb::Error &) {
                m_check.forgetCurrentCheck();
            }
        }
    }

    void oneCheck()
    {
        m_step = QStringLiteral("take back");
        if (m_random.bounded(100) < 12 && takeBackDeferred())
            return;
        m_step = QStringLiteral("add");
        const int positions = 1 + int(m_random.bounded(3));
        for (int p = 0; p < positions; ++p)
            addOne();
        m_step = QStringLiteral("clear");
        if (!m_check.hasOpenCheck() || m_check.lines().empty()) {
            ++m_empty;
            m_check.deleteAllLines();
            return;
        }
        if (m_random.bounded(100) < 12) {
            m_step = QStringLiteral("defer");
            m_check.deferCheck();
            ++m_deferred;
            return;
        }
        pay();
    }

    void addOne()
    {
        // mostly goods the stock view lists (in stock, the packs opened into
        // parts among them), at times a code scanned from a shelf whose
        // batch is sold out meanwhile
        const QList<int> listed = inStock();
        const bool fromList = !listed.isEmpty() && m_random.bounded(100) < 85;
        const QList<int> &from = fromList ? listed : m_batches;
        const int batch = from.at(int(m_random.bounded(from.size())));
        const int qnt = m_random.bounded(100) < 80 ? 1 : 2;
        const QString error = m_check.AddPosition(batch, qnt);
        if (!error.isEmpty()) {
            m_conflicts.add(refusalKind(error), QStringLiteral("refused with the user message"));
            return;
        }
        // sometimes the pharmacist sells a few parts of the pack instead
        const CheckLine *line = m_check.lineOfBatch(batch);
        if (line && line->fasovka > 1 && line->fasovkaPack == 1 && m_random.bounded(100) < 60) {
            if (!m_check.splitPackage(line->id, 1 + int(m_random.bounded(4))))
                m_conflicts.add(QStringLiteral("package not split"),
                                QStringLiteral("line kept as it was"));
        }
    }

    // The batches with a free balance, as the stock view lists them.
    QList<int> inStock()
    {
        QList<int> out;
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT ID FROM TBL_PRIHOD_DOC_LINES "
                                        "WHERE QNT_BALANCE > 0 ORDER BY ID"));
        while (st.next())
            out << st.row().toInt(0);
        return out;
    }

    bool takeBackDeferred()
    {
        const std::vector<ReservedCheck> list = m_reserved.checks(m_check.checkId());
        if (list.empty())
            return false;
        const int id = list.at(m_random.bounded(quint32(list.size()))).id;
        if (!m_reserved.takeBack(id)) {
            m_conflicts.add(QStringLiteral("deferred check taken by the other till"),
                            QStringLiteral("refused, list reloaded"));
            return true;
        }
        m_step = QStringLiteral("open taken");
        m_check.openTakenCheck(id);
        ++m_takenBack;
        pay();
        return true;
    }

    void pay()
    {
        const int id = m_check.checkId();
        QList<std::pair<int, QString>> lines;
        for (const CheckLine &l : m_check.lines())
            lines.append({l.batchId, l.qntSale.toString()});
        const size_t before = m_prompt.messages().size();
        m_step = QStringLiteral("pay");
        if (m_payment.btnPayClick(m_paySettings, PaymentInput())) {
            m_sold.insert(id, lines);
            countRetries(before);
            return;
        }
        const auto &messages = m_prompt.messages();
        const QString why = messages.size() > before ? messages.back().text : QString();
        m_conflicts.add(refusalKind(why), QStringLiteral("payment refused with the user message"));
        // the pharmacist takes the goods back off the check
        m_step = QStringLiteral("clear");
        if (m_check.hasOpenCheck())
            m_check.deleteAllLines();
    }

    // A record the database refused at first and the pharmacist retried.
    void countRetries(size_t from)
    {
        const auto &messages = m_prompt.messages();
        for (size_t i = from; i < messages.size(); ++i)
            if (messages[i].text.contains(QStringLiteral("Повторить попытку?")))
                m_conflicts.add(QStringLiteral("record refused"),
                                QStringLiteral("retried by the pharmacist"));
    }

    void returnOne()
    {
        const QList<int> ids = m_sold.keys();
        const int id = ids.at(int(m_random.bounded(ids.size())));
        if (m_returned.contains(id))
            return;
        CheckReturnSettings s;
        s.kkmPassword = QStringLiteral("30");
        const size_t before = m_prompt.messages().size();
        if (m_return.run(id, s)) {
            m_returned.insert(id);
            return;
        }
        const auto &messages = m_prompt.messages();
        const QString why = messages.size() > before ? messages.back().text : QString();
        m_conflicts.add(refusalKind(why), QStringLiteral("return refused with the user message"));
        std::fprintf(stderr, "till %d, return %d: %s\n", m_tillNo, id, qPrintable(why));
    }

    fb::Attachment &m_att;
    TKPObject &m_kkm;
    int m_tillNo;
    QList<int> m_batches;
    QRandomGenerator m_random;
    TillHost m_host;
    ScriptedPrompt m_prompt;
    SystemClock m_clock;
    CheckModel m_check;
    Payment m_payment;
    CheckReturn m_return;
    ReservedList m_reserved;
    PaymentSettings m_paySettings;

    QMap<int, QList<std::pair<int, QString>>> m_sold;
    QSet<int> m_returned;
    int m_deferred = 0;
    int m_takenBack = 0;
    int m_empty = 0;
    Conflicts m_conflicts;
    QString m_step; // the product call under way
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 8) {
        std::fprintf(stderr,
                     "usage: %s <database> <password> <register folder> <till no> <checks> "
                     "<seed> <batch id>...\n",
                     argv[0]);
        return 2;
    }
    const int tillNo = args.at(4).toInt();
    QList<int> batches;
    for (int i = 7; i < args.size(); ++i)
        batches << args.at(i).toInt();
    try {
        fb::ConnectParams params;
        params.database = args.at(1);
        params.password = args.at(2);
        fb::Attachment att = fb::Attachment::attach(params);

        // each till has a register of its own: its own serial number
        Fptr10SimSettings sim;
        sim.printMs = 0;
        sim.serialNumber = QStringLiteral("0010610700%1").arg(tillNo, 4, 10, QLatin1Char('0'));
        SimFiles::saveSettings(args.at(3), sim);

        ScriptedPrompt prompt;
        SystemClock clock;
        SystemDelay delay;
        SimRegisters registers(prompt, clock, delay, args.at(3));
        std::unique_ptr<TKPObject> kkm = registers.connect(RegisterKind);
        if (!kkm) {
            std::fprintf(stderr, "till %d: the register did not connect\n", tillNo);
            return 2;
        }
        Till till(att, *kkm, tillNo, batches, args.at(6).toULongLong());
        till.run(args.at(5).toInt());
        QJsonObject report = till.report();
        report.insert(QStringLiteral("numKkm"), sim.serialNumber);
        std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
        return 0;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "till %d: %s\n", tillNo, qPrintable(e.text()));
        return 2;
    }
}
