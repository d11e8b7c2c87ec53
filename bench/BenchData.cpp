/*
 * Builds benchmark databases and drives the benchmark programs. attachCopy opens an upgraded,
 * writable copy of a generated database, and checks, addCatalog and addGoodsHistory each fill that
 * copy in one transaction that they commit themselves. run resolves one database file for each
 * requested size and hands it to the program's setUp, which registers benchmarks. Only after every
 * size is set up does it run Google Benchmark.
 */
#include "BenchData.h"

#include "data/SchemaUpgrader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <memory>

namespace BenchData {

fb::Attachment attachCopy(const QTemporaryDir &dir, const QString &source)
{
    // QFile::copy does not overwrite an existing file, so a second call with the same dir returns
    // an empty attachment.
    const QString copy = dir.filePath(QStringLiteral("stock.fdb"));
    if (!dir.isValid() || !QFile::copy(source, copy))
        return {};
    // Gives the owner read and write access whatever permissions the source had, so the server can
    // write to the copy.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fb::ConnectParams p;
    p.database = copy;
    fb::Attachment att = fb::Attachment::attach(p);
    // Upgrades before returning, so every caller sees the current schema.
    SchemaUpgrader::upgrade(att); // data made by an older cash-admin
    return att;
}

int checks(fb::Attachment &att, int count, int days, const QDate &lastDay)
{
    // A fixed seed makes every run insert the same checks.
    std::mt19937 rng(20261213);
    auto random = [&rng](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    fb::Transaction tr = att.startTransaction();
    int first = 0;
    {
        // One GEN_ID call with increment count reserves a whole block of ids. For example, if the
        // generator stands at 100 and count is 50, it returns 150 and first becomes 101. If no row
        // comes back, first stays 0.
        fb::Statement gen(att, tr,
                          QStringLiteral("SELECT GEN_ID(GEN_TBL_CHECK_ID, %1) FROM RDB$DATABASE")
                              .arg(count));
        if (gen.next())
            first = int(gen.row().toInt64(0)) - count + 1;
    }
    fb::Statement st(
        att, tr,
        QStringLiteral("INSERT INTO TBL_CHECK (ID, STATE_CHECK, USER_ID, STORAGE_ID, TYPE_PAY, "
                       "SUM_CHECK, POSITIONS_IN_CHECK, PROC_DISCOUNT_CHECK, SUM_DISCOUNT_CHECK, "
                       "DT_OPENED, DT_RESERVATION, DT_CLOSED, DT_CHECK, NUM_KKM) VALUES (:ID, "
                       ":STATE, :USER_ID, 1, :PAY, :SUM, :POSITIONS, :PROC, :DISCOUNT, :OPENED, "
                       ":RESERVED, :CLOSED, :CLOSED, :KKM)"));
    // The newest 2% of checks are deferred, and at least one always is. A count of 10000 gives 200
    // deferred checks; a count of 10 gives 1.
    const int deferred = std::max(1, count / 50);
    for (int n = 0; n < count; ++n) {
        // The day offset runs from 1-days up to 0. With count 1000 and days 10, n=0 falls on
        // lastDay-9 and n=999 falls on lastDay. The qint64 keeps n*days from overflowing.
        const QDate day = lastDay.addDays(qint64(n) * days / count - days + 1);
        // Spreads checks over 13 hours from 08:00. With count 1000, days 10 and n=150:
        // 1500%1000=500, and 500*46800/1000=23400 s, which is 14:30.
        const int inDay = int(qint64(n) * days % count * 13 * 3600 / count);
        const QDateTime closed(day, QTime(8, 0).addSecs(inDay));
        // Deferred checks get state 2, every n%33==5 gets 4, and all the rest get 3.
        const int state = n >= count - deferred ? 2 : n % 33 == 5 ? 4 : 3;
        // About one check in eight gets a discount of 3 or 5 percent.
        const int proc = random(1, 8) == 1 ? (random(0, 1) ? 3 : 5) : 0;
        // The sum runs from 5000 to 300099 kopecks.
        const int kopecks = random(50, 3000) * 100 + random(0, 99);
        // Integer division truncates: 12345*5/100 gives 617.
        const int discount = kopecks * proc / 100;
        // random() is only called on the branches actually taken, so changing these conditions or
        // their order shifts every later random value.
        const int pay = state == 2 ? 0 : n % 41 == 7 ? 3 : random(1, 10) <= 7 ? 1 : 2;
        st.bind("ID", first + n).bind("STATE", state).bind("USER_ID", random(2, 4));
        st.bind("PAY", pay).bind("SUM", Money::fromRaw(kopecks - discount));
        st.bind("POSITIONS", random(1, 4)).bind("PROC", double(proc));
        st.bind("DISCOUNT", Money::fromRaw(discount)).bind("OPENED", closed.addSecs(-120));
        // The SQL feeds :CLOSED into both DT_CLOSED and DT_CHECK, so deferred checks keep both
        // empty and carry only a reservation time and no KKM.
        if (state == 2) {
            st.bind("RESERVED", closed).bind("CLOSED", nullptr).bind("KKM", nullptr);
        } else {
            st.bind("RESERVED", nullptr).bind("CLOSED", closed);
            st.bind("KKM", QStringLiteral("00106307654321"));
        }
        st.execute();
    }
    // A single commit covers all count inserts.
    tr.commit();
    return first;
}

int addCatalog(fb::Attachment &att, int names, int firstId)
{
    // One block on the server: a hundred thousand round trips would measure
    // the client, not the data.
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(
        att, tr,
        QStringLiteral(
            "EXECUTE BLOCK (NAMES INTEGER = :NAMES, FIRST_ID INTEGER = :FIRST_ID) "
            "RETURNS (LINES INTEGER) AS "
            "DECLARE I INTEGER = 0; DECLARE DOC INTEGER; DECLARE NAME_ID INTEGER; "
            "DECLARE MAKERS INTEGER = 2000; "
            "BEGIN "
            "  LINES = 0; "
            "  WHILE (I < MAKERS) DO BEGIN "
            "    INSERT INTO TBL_FABR_NAME (ID, SERVER_ID, FABR_NAME) VALUES (:FIRST_ID + :I, "
            "      :FIRST_ID + :I, 'Производитель ' || LPAD(:I, 4, '0')); "
            "    I = I + 1; "
            "  END "
            "  I = 0; "
            "  INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID, "
            "    TYPE_DOC) VALUES ('CAT', CURRENT_DATE - 30, 3, 1, 1) RETURNING ID INTO :DOC; "
            "  WHILE (I < NAMES) DO BEGIN "
            "    NAME_ID = FIRST_ID + I; "
            "    INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, TRADE_NAME) "
            "      VALUES (:NAME_ID, :NAME_ID, 'Товар каталога ' || LPAD(:I, 6, '0')); "
            "    INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, "
            "      QNT, PRICE_DISTR, PRICE_ROZN, SERIES_TOVAR) "
            "      VALUES (:DOC, :NAME_ID, :FIRST_ID + MOD(:I, :MAKERS), 2, 80 + MOD(:I, 50), "
            "      100 + MOD(:I, 70), "
            "      'S' || MOD(:I, 13)); "
            "    IF (MOD(I, 2) = 1) THEN "
            "      UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 0 "
            "        WHERE PRIHOD_DOC_ID = :DOC AND TRADE_NAME_ID = :NAME_ID; "
            "    LINES = LINES + 1; I = I + 1; "
            "  END "
            "  SUSPEND; "
            "END"));
    st.bind("NAMES", names).bind("FIRST_ID", firstId);
    // LINES comes from the block's single SUSPEND row. If no row comes back, the result is 0.
    const int lines = st.next() ? st.row().toInt(0) : 0;
    // The statement is closed before the commit.
    st.close();
    tr.commit();
    return lines;
}

int addGoodsHistory(fb::Attachment &att, int tradeNameId, int movements)
{
    // arrivals of 100 packages, each sold in 19 checks: 20 rows an arrival
    const int perArrival = 20;
    fb::Transaction tr = att.startTransaction();
    // Arrival A is dated CURRENT_DATE-ARRIVALS+A, so the last one is dated yesterday. Its 19 sales
    // are stamped S minutes after midnight of that date, and each sells one unit of the arrival's
    // lot.
    fb::Statement st(
        att, tr,
        QStringLiteral(
            "EXECUTE BLOCK (ID INTEGER = :ID, ARRIVALS INTEGER = :ARRIVALS, "
            "  SALES INTEGER = :SALES) RETURNS (ROWS_SHOWN INTEGER) AS "
            "DECLARE A INTEGER = 0; DECLARE S INTEGER; DECLARE DOC INTEGER; "
            "DECLARE LOT INTEGER; DECLARE CHK INTEGER; DECLARE D DATE; "
            "BEGIN "
            "  ROWS_SHOWN = 0; "
            "  INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, TRADE_NAME) "
            "    VALUES (:ID, :ID, 'Товар с историей'); "
            "  WHILE (A < ARRIVALS) DO BEGIN "
            "    D = CURRENT_DATE - ARRIVALS + A; "
            "    INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID, "
            "      TYPE_DOC) VALUES ('H' || :A, :D, 3, 1, 1) RETURNING ID INTO :DOC; "
            "    INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, TRADE_NAME_ID, QNT, "
            "      PRICE_DISTR, PRICE_ROZN, SERIES_TOVAR) "
            "      VALUES (:DOC, :ID, 100, 80, 100, 'H' || MOD(:A, 7)) RETURNING ID INTO :LOT; "
            "    ROWS_SHOWN = ROWS_SHOWN + 1; S = 0; "
            "    WHILE (S < SALES) DO BEGIN "
            "      INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, STORAGE_ID, DT_CHECK) "
            "        VALUES (3, 1, 1, DATEADD(:S MINUTE TO CAST(:D AS TIMESTAMP))) "
            "        RETURNING ID INTO :CHK; "
            "      INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, "
            "        QNT_SALE) VALUES (:CHK, :LOT, 100, 1); "
            "      ROWS_SHOWN = ROWS_SHOWN + 1; S = S + 1; "
            "    END "
            "    A = A + 1; "
            "  END "
            "  SUSPEND; "
            "END"));
    // Each arrival yields 20 rows. 10000 movements give 500 arrivals and 10000 rows. Anything
    // under 40 still gives one arrival, which is 20 rows.
    st.bind("ID", tradeNameId)
        .bind("ARRIVALS", std::max(1, movements / perArrival))
        .bind("SALES", perArrival - 1);
    // Returns ROWS_SHOWN, or 0 when the block returns no row.
    const int rows = st.next() ? st.row().toInt(0) : 0;
    st.close();
    tr.commit();
    return rows;
}

int run(int argc, char **argv, const char *program,
        const std::function<bool(int size, const QString &file)> &setUp)
{
    // A program that shows windows makes its QApplication first.
    std::unique_ptr<QCoreApplication> app;
    // The application is created only when none exists yet; it is destroyed when run returns.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QString folder = qEnvironmentVariable("CASH_BENCH_DATA");
    // Sizes are separated by spaces and default to "10000".
    const QStringList sizes = qEnvironmentVariable("CASH_BENCH_SIZES", QStringLiteral("10000"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &size : sizes) {
        // For example, a size of 10000 resolves to <folder>/stock_10000.fdb. An empty folder
        // resolves to the current directory.
        const QString file = QDir(folder).filePath(QStringLiteral("stock_%1.fdb").arg(size));
        // The first missing file ends the program before any benchmark runs.
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "%s: no data %s (scripts/bench.sh makes it)\n", program,
                         qPrintable(file));
            return 1;
        }
        try {
            // A size that is not a number reaches setUp as 0.
            if (!setUp(size.toInt(), file)) {
                std::fprintf(stderr, "%s: %s is not a demo stock\n", program, qPrintable(file));
                return 1;
            }
        } catch (const fb::Error &e) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.text()));
            return 1;
        }
    }
    // Initialize runs after every setUp, so the benchmark flags filter the benchmarks just
    // registered.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchData
