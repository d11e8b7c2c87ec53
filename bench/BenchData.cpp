#include "BenchData.h"

#include "data/SchemaUpgrader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace BenchData {

fb::Attachment attachCopy(const QTemporaryDir &dir, const QString &source)
{
    const QString copy = dir.filePath(QStringLiteral("stock.fdb"));
    if (!dir.isValid() || !QFile::copy(source, copy))
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fb::ConnectParams p;
    p.database = copy;
    fb::Attachment att = fb::Attachment::attach(p);
    SchemaUpgrader::upgrade(att); // data made by an older cash-admin
    return att;
}

int checks(fb::Attachment &att, int count, int days, const QDate &lastDay)
{
    std::mt19937 rng(20261213);
    auto random = [&rng](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    fb::Transaction tr = att.startTransaction();
    int first = 0;
    {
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
    const int deferred = std::max(1, count / 50);
    for (int n = 0; n < count; ++n) {
        const QDate day = lastDay.addDays(qint64(n) * days / count - days + 1);
        const int inDay = int(qint64(n) * days % count * 13 * 3600 / count);
        const QDateTime closed(day, QTime(8, 0).addSecs(inDay));
        const int state = n >= count - deferred ? 2 : n % 33 == 5 ? 4 : 3;
        const int proc = random(1, 8) == 1 ? (random(0, 1) ? 3 : 5) : 0;
        const int kopecks = random(50, 3000) * 100 + random(0, 99);
        const int discount = kopecks * proc / 100;
        const int pay = state == 2 ? 0 : n % 41 == 7 ? 3 : random(1, 10) <= 7 ? 1 : 2;
        st.bind("ID", first + n).bind("STATE", state).bind("USER_ID", random(2, 4));
        st.bind("PAY", pay).bind("SUM", Money::fromRaw(kopecks - discount));
        st.bind("POSITIONS", random(1, 4)).bind("PROC", double(proc));
        st.bind("DISCOUNT", Money::fromRaw(discount)).bind("OPENED", closed.addSecs(-120));
        if (state == 2) {
            st.bind("RESERVED", closed).bind("CLOSED", nullptr).bind("KKM", nullptr);
        } else {
            st.bind("RESERVED", nullptr).bind("CLOSED", closed);
            st.bind("KKM", QStringLiteral("00106307654321"));
        }
        st.execute();
    }
    tr.commit();
    return first;
}

int run(int argc, char **argv, const char *program,
        const std::function<bool(int size, const QString &file)> &setUp)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("CASH_BENCH_DATA");
    const QStringList sizes = qEnvironmentVariable("CASH_BENCH_SIZES", QStringLiteral("10000"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &size : sizes) {
        const QString file = QDir(folder).filePath(QStringLiteral("stock_%1.fdb").arg(size));
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "%s: no data %s (scripts/bench.sh makes it)\n", program,
                         qPrintable(file));
            return 1;
        }
        try {
            if (!setUp(size.toInt(), file)) {
                std::fprintf(stderr, "%s: %s is not a demo stock\n", program, qPrintable(file));
                return 1;
            }
        } catch (const fb::Error &e) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.text()));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchData
