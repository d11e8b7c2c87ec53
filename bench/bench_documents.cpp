// Documents: importing a supplier's invoice file of 10,000 lines with 3,000
// trade names new to the catalogue, in one transaction as the program does,
// beside the older way of one commit per line with a name lookup by query
// per line (the baseline).
//
// The data: the demo pharmacies of scripts/bench.sh (CASH_BENCH_DATA,
// CASH_BENCH_SIZES); each size works on a copy of its database.

#include "BenchData.h"
#include "common/Clock.h"
#include "data/fb/Fb.h"
#include "documents/InvoiceFile.h"
#include "documents/InvoiceImport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// 10,000 lines of which 3,000 new names; the baseline, a commit per line,
// runs a tenth of that (its full size takes many minutes on a busy disk),
// beside the one-transaction import of the same tenth.
constexpr int kLines = 10000;
constexpr int kNewNamesPerCent = 30;

struct Pharmacy
{
    QTemporaryDir dir;
    fb::Attachment att;
    QStringList knownNames; // catalogue names the files reuse
    int round = 0;          // makes every run's new names new again
};

std::map<int, std::unique_ptr<Pharmacy>> g_pharmacies;

int newNames(int lines)
{
    return lines * kNewNamesPerCent / 100;
}

// A file of `lines` lines: 30% names unknown to the catalogue, the rest
// taken from it in other case and with blanks around.
QByteArray invoiceFile(Pharmacy &p, int lines)
{
    ++p.round;
    QByteArray out = "Наименование|Количество|Цена\r\n";
    for (int i = 0; i < lines; ++i) {
        QString name;
        if (i < newNames(lines))
            name = QStringLiteral("Новый товар %1-%2").arg(p.round).arg(i);
        else
            name = QStringLiteral("  ") + p.knownNames[i % p.knownNames.size()].toUpper();
        out += QStringLiteral("%1|%2|%3,%4\r\n")
                   .arg(name)
                   .arg(1 + i % 20)
                   .arg(10 + i % 900)
                   .arg(i % 100, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out;
}

void importOneTransaction(benchmark::State &state, Pharmacy &p)
{
    const int lines = int(state.range(0));
    SettableClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        InvoiceFile file;
        const QByteArray bytes = invoiceFile(p, lines);
        state.ResumeTiming();
        file.parse(bytes);
        const InvoiceImport::Result r = InvoiceImport(p.att, clock).run(file, "1", "Поставщик");
        if (!r.ok || r.newNames != newNames(lines))
            state.SkipWithError(r.error.isEmpty() ? "unexpected new names" : qPrintable(r.error));
    }
    state.counters["lines"] = lines;
}

// The baseline: the header committed, then for every line a lookup by query
// (inserting a missing name) and the line, each committed.
void importCommitPerLine(benchmark::State &state, Pharmacy &p)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        InvoiceFile file;
        file.parse(invoiceFile(p, lines));
        state.ResumeTiming();
        int doc = 0;
        {
            fb::Transaction tr = p.att.startTransaction();
            fb::Statement st(p.att, tr,
                             QStringLiteral("INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, "
                                            "DISTRIB_NAME) VALUES ('1', CURRENT_DATE, 'П') "
                                            "RETURNING ID"));
            st.next();
            doc = st.row().toInt(0);
            st.close();
            tr.commit();
        }
        for (const InvoiceFile::Line &line : file.lines()) {
            fb::Transaction tr = p.att.startTransaction();
            fb::Statement lookup(
                p.att, tr,
                QStringLiteral("EXECUTE BLOCK (NAME VARCHAR(500) = :NAME) RETURNS (KEY_ID INTEGER) "
                               "AS BEGIN "
                               "SELECT FIRST 1 SERVER_ID FROM TBL_TRADE_NAME "
                               "WHERE UPPER(TRIM(TRADE_NAME)) = UPPER(TRIM(:NAME)) ORDER BY ID "
                               "INTO :KEY_ID; "
                               "IF (KEY_ID IS NULL) THEN BEGIN "
                               "KEY_ID = GEN_ID(GEN_TBL_TRADE_NAME_ID, 1); "
                               "INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, TRADE_NAME) "
                               "VALUES (:KEY_ID, :KEY_ID, :NAME); END "
                               "SUSPEND; END"));
            lookup.bind(QStringLiteral("NAME"), line.tradeName);
            lookup.next();
            const int key = lookup.row().toInt(0);
            lookup.close();
            tr.commit();
            fb::Transaction tr2 = p.att.startTransaction();
            fb::Statement insert(p.att, tr2,
                                 QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, "
                                                "TRADE_NAME_ID, QNT, PRICE_DISTR, FASOVKA) VALUES "
                                                "(:DOC, :KEY, :QNT, :PRICE, 1)"));
            insert.bind(QStringLiteral("DOC"), doc)
                .bind(QStringLiteral("KEY"), key)
                .bind(QStringLiteral("QNT"), Quantity::fromInt(line.qnt))
                .bind(QStringLiteral("PRICE"), line.price);
            insert.execute();
            tr2.commit();
        }
    }
    state.counters["lines"] = lines;
}

bool setUp(int size, const QString &source)
{
    auto p = std::make_unique<Pharmacy>();
    p->att = BenchData::attachCopy(p->dir, source);
    if (!p->att.isConnected())
        return false;
    {
        fb::Transaction tr = p->att.startTransaction();
        fb::Statement st(p->att, tr,
                         QStringLiteral("SELECT FIRST 2000 TRADE_NAME FROM TBL_TRADE_NAME "
                                        "WHERE TRADE_NAME IS NOT NULL ORDER BY ID"));
        while (st.next())
            p->knownNames << st.row().toString(0);
        st.close();
        fb::Statement count(p->att, tr, QStringLiteral("SELECT COUNT(*) FROM TBL_TRADE_NAME"));
        count.next();
        std::fprintf(stderr, "bench_documents: stock %d, catalogue %lld names\n", size,
                     static_cast<long long>(count.row().toInt64(0)));
    }
    if (p->knownNames.isEmpty())
        return false;
    Pharmacy *raw = p.get();
    g_pharmacies[size] = std::move(p);
    const std::string suffix = "/" + std::to_string(size);
    benchmark::RegisterBenchmark(("ImportOneTransaction" + suffix).c_str(),
                                 [raw](benchmark::State &s) { importOneTransaction(s, *raw); })
        ->Arg(kLines)
        ->Arg(kLines / 10)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3);
    benchmark::RegisterBenchmark(("ImportCommitPerLine" + suffix).c_str(),
                                 [raw](benchmark::State &s) { importCommitPerLine(s, *raw); })
        ->Arg(kLines / 10)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    return BenchData::run(argc, argv, "bench_documents", setUp);
}
