/*
 * Builds a fresh server database with the schema and overlapping lots, starts two till child
 * processes on it at once with the same batch ids but their own register folders and seeds, and
 * waits for both JSON reports. Only after both have exited does it inspect the database and the
 * register journals: no batch below its tolerated balance, kept balances equal to a recalculation,
 * every reported sale stored with its state, register and lines, and no register document used for
 * two checks. The helpers read tables into maps keyed by id, so each comparison is a plain map
 * equality.
 */
#include "../stock/StockTestDb.h"
#include "data/SchemaUpgrader.h"
#include "fiscal/sim/Fptr10SimJournal.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

// Checks each till sells; CASH_TILLS_CHECKS changes it for a longer or a
// shorter run.
int checksPerTill()
{
    bool ok = false;
    // A missing, non-numeric, zero or negative value all fall back to 500; for example
    // CASH_TILLS_CHECKS=0 still gives 500 checks per till.
    const int n = qEnvironmentVariableIntValue("CASH_TILLS_CHECKS", &ok);
    return ok && n > 0 ? n : 500;
}

// Overlapping stock for both tills: last units, a few units, plenty, and
// packs sold in parts (one of them the last pack).
QStringList addBatches(StockTestDb &s)
{
    const int doc = s.addDocument(1, 3);
    struct Spec
    {
        int count;
        int qnt;
        int fasovka;
        int trade;
    };
    // Each spec makes `count` lots of one trade: {60, 1, 1, 101} gives 60 lots of a single whole
    // pack, {4, 10, 10, 104} four lots of ten packs of ten parts, and {2, 1, 10, 105} two single
    // packs sold in parts, so 89 lots in all.
    const Spec specs[] = {
        {60, 1, 1, 101}, {20, 3, 1, 102}, {3, 500, 1, 103}, {4, 10, 10, 104}, {2, 1, 10, 105},
    };
    QStringList ids;
    for (const Spec &spec : specs) {
        for (int i = 0; i < spec.count; ++i) {
            StockTestDb::Lot l;
            l.document = doc;
            l.trade = spec.trade;
            l.qnt = Quantity(spec.qnt);
            l.fasovka = spec.fasovka;
            // The price restarts at 50 for every spec, so lots of one trade differ in price by
            // their index.
            l.price = Money(50 + i);
            ids << QString::number(s.addLot(l));
        }
    }
    // The ids come back as text so the test can append them straight to each child's argument
    // list.
    return ids;
}

struct BatchBalance
{
    qint64 balance = 0;
    qint64 reserved = 0;
    // The defaulted equality lets EXPECT_EQ compare a batch's balance and reserve before and after
    // the recalculation in one step.
    bool operator==(const BatchBalance &) const = default;
};

QMap<int, BatchBalance> balances(fb::Attachment &att)
{
    QMap<int, BatchBalance> out;
    fb::Transaction tr = att.startReadTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, QNT_BALANCE, QNT_RESERVED FROM "
                                    "TBL_PRIHOD_DOC_LINES ORDER BY ID"));
    while (st.next()) {
        const fb::Row r = st.row();
        // Raw quantities are compared rather than their text, so the comparison does not depend on
        // formatting.
        out.insert(r.toInt(0), {r.toQuantity(QStringLiteral("QNT_BALANCE")).raw(),
                                r.toQuantity(QStringLiteral("QNT_RESERVED")).raw()});
    }
    return out;
}

struct StoredCheck
{
    int state = 0;
    int docNum = 0;
    QString numKkm;
    QMap<int, QString> lines; // batch -> quantity
};

// The LEFT JOIN gives one row per check line, or a single row with a null line for a check without
// lines; out[] creates the entry on its first row and later rows only rewrite the same header
// fields.
QMap<int, StoredCheck> storedChecks(fb::Attachment &att)
{
    QMap<int, StoredCheck> out;
    fb::Transaction tr = att.startReadTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT C.ID, C.STATE_CHECK, COALESCE(C.DOC_NUM, 0), "
                                    "COALESCE(C.NUM_KKM, ''), L.PRIHOD_DOC_TOVAR, L.QNT_SALE "
                                    "FROM TBL_CHECK C LEFT JOIN TBL_CHECK_LINES L "
                                    "ON L.CHECK_ID = C.ID ORDER BY C.ID"));
    while (st.next()) {
        const fb::Row r = st.row();
        StoredCheck &c = out[r.toInt(0)];
        c.state = r.toInt(1);
        c.docNum = r.toInt(2);
        c.numKkm = r.toString(3);
        // A check without lines is still kept, with an empty line map.
        if (!r.isNull(4))
            c.lines.insert(r.toInt(4), r.toQuantity(QStringLiteral("QNT_SALE")).toString());
    }
    return out;
}

// Turns a child's [batch, quantity] pairs into the same shape storedChecks builds; quantities are
// compared as text, so both sides must format a quantity alike.
QMap<int, QString> linesOf(const QJsonArray &lines)
{
    QMap<int, QString> out;
    for (const QJsonValue &v : lines)
        out.insert(v.toArray().at(0).toInt(), v.toArray().at(1).toString());
    return out;
}

// Two till processes sell at once from one database on the shared server,
// over the same batches: the last unit of a batch, packs sold in parts,
// deferred checks taken back by either till, returns. At the end nothing is
// oversold, no fiscal document is recorded twice or lost, the kept balances
// equal a recalculation from scratch and every sale a till made is stored
// with its lines.
TEST(TwoTills, SellTheSameStockAtOnce)
{
    CASH_REQUIRE_SERVER();
    const fb::ConnectParams params = TestDatabase::newServerDatabase();
    QStringList batches;
    {
        // This attachment lives only in the block, so the setup connection ends before the tills
        // start.
        fb::Attachment att = fb::Attachment::create(params);
        SchemaUpgrader::upgrade(att);
        StockTestDb s(att);
        s.addStorage(1, true);
        for (int t = 101; t <= 105; ++t)
            s.addName(t, QStringLiteral("Товар %1").arg(t));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        batches = addBatches(s);
    }

    const int checks = checksPerTill();
    std::array<TempDir, 2> folders;
    std::array<QProcess, 2> tills;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 2; ++i) {
        // Both children are started before either is waited on, so they sell at the same time;
        // till numbers are 1 and 2, seeds 1000 and 1001.
        tills[i].start(QStringLiteral(CASH_TILL_CHILD),
                       QStringList{params.database, params.password, folders[i].path(),
                                   QString::number(i + 1), QString::number(checks),
                                   QString::number(1000 + i)} +
                           batches);
    }
    std::array<QJsonObject, 2> reports;
    for (int i = 0; i < 2; ++i) {
        // No timeout: a hung till hangs the test rather than failing it.
        ASSERT_TRUE(tills[i].waitForFinished(-1));
        const QByteArray err = tills[i].readAllStandardError();
        // A till killed or crashed ends with a crash status; its stderr is attached to the
        // failure.
        ASSERT_EQ(tills[i].exitStatus(), QProcess::NormalExit) << err.toStdString();
        ASSERT_EQ(tills[i].exitCode(), 0) << err.toStdString();
        // A finished till may still have logged refusals on stderr, so it is shown even on
        // success.
        if (!err.isEmpty())
            std::printf("till %d said:\n%s", i + 1, err.constData());
        reports[i] = QJsonDocument::fromJson(tills[i].readAllStandardOutput()).object();
        ASSERT_FALSE(reports[i].isEmpty());
    }
    const qint64 ms = timer.elapsed();

    fb::Attachment att = fb::Attachment::attach(params);

    // nothing sold below what a line tolerates: whole packs never below 0,
    // packs sold in parts never below half a part
    {
        fb::Transaction tr = att.startReadTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT ID, QNT_BALANCE FROM TBL_PRIHOD_DOC_LINES WHERE "
                                        "QNT_BALANCE < IIF(COALESCE(FASOVKA, 1) > 1, "
                                        "-0.5000 / FASOVKA, 0)"));
        while (st.next())
            ADD_FAILURE()
                << "batch " << st.row().toInt(0) << " oversold: "
                << st.row().toQuantity(QStringLiteral("QNT_BALANCE")).toString().toStdString();
    }

    // the kept balances are what a recalculation from scratch finds
    const QMap<int, BatchBalance> kept = balances(att);
    {
        // Every row of RECALC_BALANCE is fetched so the procedure runs to its end, and the commit
        // makes its writes visible to the second balances() read; the kept balances were read
        // before it.
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr, QStringLiteral("SELECT CUR_POSITION FROM RECALC_BALANCE"));
        while (st.next()) {
        }
        st.close();
        tr.commit();
    }
    const QMap<int, BatchBalance> recalculated = balances(att);
    // The key sets must match before balances are compared batch by batch.
    ASSERT_EQ(kept.keys(), recalculated.keys());
    for (int id : kept.keys())
        EXPECT_EQ(kept.value(id), recalculated.value(id)) << "batch " << id;

    // every sale a till made is stored, sold or returned, with its lines;
    // no check was sold by both
    const QMap<int, StoredCheck> stored = storedChecks(att);
    QSet<int> soldIds;
    int sold = 0;
    int returned = 0;
    for (const QJsonObject &r : reports) {
        QSet<int> returnedHere;
        for (const QJsonValue &v : r.value(QStringLiteral("returned")).toArray())
            returnedHere.insert(v.toInt());
        returned += int(returnedHere.size());
        for (const QJsonValue &v : r.value(QStringLiteral("sold")).toArray()) {
            const int id = v.toObject().value(QStringLiteral("id")).toInt();
            EXPECT_FALSE(soldIds.contains(id)) << "check " << id << " sold twice";
            soldIds.insert(id);
            ++sold;
            ASSERT_TRUE(stored.contains(id)) << "sold check " << id << " is lost";
            const StoredCheck &c = stored.value(id);
            // A check this till returned must be in state 4, any other sold check in state 3.
            EXPECT_EQ(c.state, returnedHere.contains(id) ? 4 : 3) << "check " << id;
            EXPECT_EQ(c.numKkm, r.value(QStringLiteral("numKkm")).toString()) << "check " << id;
            EXPECT_EQ(c.lines, linesOf(v.toObject().value(QStringLiteral("lines")).toArray()))
                << "lines of check " << id;
        }
    }
    // The reverse direction: any stored check in state 3 or above must appear in some till's sold
    // list.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->state < 3)
            continue;
        EXPECT_TRUE(soldIds.contains(it.key())) << "check " << it.key() << " sold by nobody";
    }

    // each register document has exactly one check, each check one document
    QMap<QPair<QString, int>, int> byDocument;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->state < 3)
            continue;
        // A document is keyed by register serial and number together, since each till's register
        // numbers its documents independently.
        const QPair<QString, int> document{it->numKkm, it->docNum};
        EXPECT_FALSE(byDocument.contains(document))
            << "document " << it->docNum << " of " << it->numKkm.toStdString()
            << " recorded for checks " << byDocument.value(document) << " and " << it.key();
        byDocument.insert(document, it.key());
    }
    int documents = 0;
    for (int i = 0; i < 2; ++i) {
        const QString numKkm = reports[i].value(QStringLiteral("numKkm")).toString();
        int sales = 0;
        int returns = 0;
        // Only sale receipts need a matching check; return receipts are just counted against the
        // till's returned list.
        for (const QJsonObject &d : Fptr10SimJournal(folders[i].path()).readAll()) {
            const QString kind = d.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("sellReturn"))
                ++returns;
            if (kind != QLatin1String("sell"))
                continue;
            ++sales;
            const int docNum = d.value(QStringLiteral("documentNumber")).toInt();
            EXPECT_TRUE(byDocument.contains({numKkm, docNum}))
                << "receipt " << docNum << " of till " << i + 1 << " has no check";
        }
        // The journal's counts must equal what the till reported, so no receipt was printed
        // without a recorded sale or return.
        EXPECT_EQ(sales, reports[i].value(QStringLiteral("sold")).toArray().size())
            << "till " << i + 1;
        EXPECT_EQ(returns, reports[i].value(QStringLiteral("returned")).toArray().size())
            << "till " << i + 1;
        documents += sales + returns;
    }

    // the figures
    std::printf("two tills, %d checks each, %.1f s: sold %d, returned %d, fiscal documents %d\n",
                checks, ms / 1000.0, sold, returned, documents);
    QMap<QString, int> conflicts;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &r = reports[i];
        std::printf("till %d: sold %lld, deferred %d, taken back %d, returned %lld, "
                    "checks left empty %d\n",
                    i + 1, qlonglong(r.value(QStringLiteral("sold")).toArray().size()),
                    r.value(QStringLiteral("deferred")).toInt(),
                    r.value(QStringLiteral("takenBack")).toInt(),
                    qlonglong(r.value(QStringLiteral("returned")).toArray().size()),
                    r.value(QStringLiteral("emptyChecks")).toInt());
        for (const QJsonValue &v : r.value(QStringLiteral("conflicts")).toArray()) {
            const QJsonObject c = v.toObject();
            const QString resolution = c.value(QStringLiteral("resolution")).toString();
            // Counts from both tills are summed under a "kind -> resolution" key for the printed
            // summary.
            conflicts[c.value(QStringLiteral("kind")).toString() + QStringLiteral(" -> ") +
                      resolution] += c.value(QStringLiteral("count")).toInt();
            // a conflict between tills is resolved by the program: retried or
            // refused with its own message, never a database error on screen
            EXPECT_FALSE(resolution.startsWith(QStringLiteral("raised")))
                << "till " << i + 1 << ": "
                << c.value(QStringLiteral("kind")).toString().toStdString() << " "
                << resolution.toStdString();
        }
    }
    std::printf("conflicts (kind -> resolution: count, both tills):\n");
    for (auto it = conflicts.cbegin(); it != conflicts.cend(); ++it)
        std::printf("  %s: %d\n", qPrintable(it.key()), it.value());
    // Guards against a run where every sale was refused, which would pass all the checks above
    // vacuously.
    EXPECT_GT(sold, 0);
}

} // namespace
