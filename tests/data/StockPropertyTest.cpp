/*
 * Drives random check and batch operations against a test database and checks the stock after
 * every step. The fixture keeps an in-memory model of checks, lines, lots and codes, updated
 * alongside every statement it sends, plus running totals of goods received, sold and returned.
 * step picks one action and changes both the model and the database. verify then compares
 * trigger-kept values with a recalculation and the goods total with the model. Seeding mt19937
 * with the test parameter makes each sequence reproducible.
 */
#include "StockDb.h"
#include "support/TestDatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Random sequences of what the windows do to checks and batches. After every
// step the balances the triggers keep must equal what RECALC_BALANCE computes
// from scratch (starting from garbage), and the goods must add up: balance +
// reserve + open checks = received - sold + returned.
class StockProperty : public ::testing::TestWithParam<unsigned>
{
protected:
    // state follows the transitions step uses: 1 open, 2 deferred, 3 sold, 4 returned.
    struct Check
    {
        int id;
        int state;
    };
    // Mirrors one TBL_CHECK_LINES row. hs is a code id, or 0 for an unmarked line.
    struct Line
    {
        int id;
        int check;
        int lot;
        Quantity qnt;
        int hs;
    };
    // fasovka is how many parts one package opens into. part marks lots created by opening a
    // package.
    struct Lot
    {
        int id;
        int fasovka;
        bool part;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        // All lots share one document.
        const int doc = m_s.addDocument();
        for (int i = 0; i < 6; ++i) {
            // Package sizes cycle 10, 4, 1, so lots 0 and 3 hold 10 parts, 1 and 4 hold 4, and 2
            // and 5 hold 1.
            const int fasovka = i % 3 == 0 ? 10 : i % 3 == 1 ? 4 : 1;
            const Quantity q = Quantity(random(2, 12));
            m_lots.push_back({m_s.addLot(doc, q, fasovka), fasovka, false});
            m_received += q;
        }
        // a marked batch with its codes
        m_lots.push_back({m_s.addLot(doc, Quantity(4), 10), 10, false});
        m_received += Quantity(4);
        for (int i = 0; i < 4; ++i)
            m_codes.push_back(m_s.addCode(m_lots.back().id, QStringLiteral("SN%1").arg(i)));
    }

    // Both bounds are inclusive, so random(2, 12) can return 2 or 12.
    int random(int from, int to) { return std::uniform_int_distribution<int>(from, to)(m_rng); }

    Quantity randomQnt()
    {
        static const char *const values[] = {"1", "1", "2", "3", "0.5", "0.25", "0"};
        // "1" is listed twice, so it comes up with chance 2/7. "0" makes zero-quantity lines
        // possible.
        return Quantity::fromString(QString::fromLatin1(values[random(0, 6)]));
    }

    Check *randomCheck(std::initializer_list<int> states)
    {
        std::vector<Check *> fit;
        for (Check &c : m_checks) {
            if (std::find(states.begin(), states.end(), c.state) != states.end())
                fit.push_back(&c);
        }
        // Returns nullptr when no check is in the given states. The pointer points into m_checks
        // and is valid only until that vector changes.
        return fit.empty() ? nullptr : fit[size_t(random(0, int(fit.size()) - 1))];
    }

    Line *randomLine(std::initializer_list<int> states)
    {
        std::vector<Line *> fit;
        for (Line &l : m_lines) {
            // Lines are filtered by the state of the check that owns them.
            const int s = stateOf(l.check);
            if (std::find(states.begin(), states.end(), s) != states.end())
                fit.push_back(&l);
        }
        return fit.empty() ? nullptr : fit[size_t(random(0, int(fit.size()) - 1))];
    }

    int stateOf(int check) const
    {
        for (const Check &c : m_checks) {
            if (c.id == check)
                return c.state;
        }
        // 0 matches no state, so lines of unknown checks are never picked or counted.
        return 0;
    }

    Quantity sumOfCheck(int check) const
    {
        Quantity sum;
        for (const Line &l : m_lines) {
            if (l.check == check)
                sum += l.qnt;
        }
        return sum;
    }

    bool lineExists(int check, int lot, int hs) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line &l) {
            return l.check == check && l.lot == lot && l.hs == hs;
        });
    }

    // One random action; returns its description.
    QString step()
    {
        // There are 13 outcomes. The default branch handles 12, and cases 1 and 2 share the
        // add-line action, which doubles its chance.
        switch (random(0, 12)) {
        case 0: {
            const int id = m_s.openCheck();
            m_checks.push_back({id, 1});
            return QStringLiteral("open check %1").arg(id);
        }
        case 1:
        case 2: {
            Check *c = randomCheck({1, 2});
            if (!c)
                return QStringLiteral("-");
            const Lot &lot = m_lots[size_t(random(0, int(m_lots.size()) - 1))];
            int hs = 0;
            Quantity q = randomQnt();
            // Half the picks of the marked lot use one of its codes, always with quantity 1.
            if (lot.id == m_lots[6].id && random(0, 1)) {
                hs = m_codes[size_t(random(0, int(m_codes.size()) - 1))];
                q = Quantity(1);
            }
            // A line with the same check, lot and code is raised instead of duplicated, keeping
            // the model in step with addLine's MATCHING.
            for (Line &l : m_lines) {
                if (l.check == c->id && l.lot == lot.id && l.hs == hs) {
                    l.qnt += q; // the window raises the quantity of the line it has
                    m_s.exec(
                        QStringLiteral("UPDATE TBL_CHECK_LINES SET QNT_SALE = :Q WHERE ID = :ID"),
                        {{"Q", StockDb::value(l.qnt)}, {"ID", int64_t(l.id)}});
                    return QStringLiteral("raise line %1 to %2").arg(l.id).arg(l.qnt.toString());
                }
            }
            const int id = m_s.addLine(c->id, lot.id, q, hs);
            m_lines.push_back({id, c->id, lot.id, q, hs});
            return QStringLiteral("add %1 of lot %2 code %3 to check %4")
                .arg(q.toString())
                .arg(lot.id)
                .arg(hs)
                .arg(c->id);
        }
        case 3: {
            Line *l = randomLine({1, 2});
            if (!l)
                return QStringLiteral("-");
            // The new quantity may be 0.
            l->qnt = randomQnt();
            m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET QNT_SALE = :Q WHERE ID = :ID"),
                     {{"Q", StockDb::value(l->qnt)}, {"ID", int64_t(l->id)}});
            return QStringLiteral("edit line %1 to %2").arg(l->id).arg(l->qnt.toString());
        }
        case 4: {
            Line *l = randomLine({1, 2});
            if (!l)
                return QStringLiteral("-");
            const int id = l->id;
            m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID = :ID"),
                     {{"ID", int64_t(id)}});
            m_lines.erase(std::find_if(m_lines.begin(), m_lines.end(),
                                       [&](const Line &x) { return x.id == id; }));
            return QStringLiteral("delete line %1").arg(id);
        }
        case 5:
            return setState({1}, 2, QStringLiteral("defer"));
        case 6:
            return setState({2}, 1, QStringLiteral("take back"));
        case 7:
            return setState({1, 2}, 3, QStringLiteral("sell"));
        case 8:
            return setState({3}, 4, QStringLiteral("return"));
        case 9: {
            Check *c = randomCheck({1, 2, 3, 4});
            if (!c)
                return QStringLiteral("-");
            const int id = c->id;
            // Deleting a sold check brings its goods back. Checks in other states need no
            // adjustment: open and deferred goods were never counted as sold, and a returned check
            // was already counted at return.
            if (c->state == 3)
                m_returned += sumOfCheck(id); // the goods of a deleted sale come back
            m_s.exec(QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"), {{"ID", int64_t(id)}});
            // Only the model drops the lines here. The line count in verify checks that the
            // database dropped them too.
            std::erase_if(m_lines, [&](const Line &l) { return l.check == id; });
            std::erase_if(m_checks, [&](const Check &x) { return x.id == id; });
            return QStringLiteral("delete check %1").arg(id);
        }
        case 10: {
            // This is a copy rather than a reference because push_back below may reallocate
            // m_lots.
            const Lot lot = m_lots[size_t(random(0, int(m_lots.size()) - 1))];
            const bool marked = lot.id == m_lots[6].id;
            const int hs = marked ? m_codes[size_t(random(0, int(m_codes.size()) - 1))] : 0;
            const int before = m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_PICKING"));
            const int part = m_s.scalarInt(QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION("
                                                          ":OLD_ID, 1, :HS_ID, 0, 0)"),
                                           {{"OLD_ID", int64_t(lot.id)}, {"HS_ID", int64_t(hs)}});
            // Only a new TBL_PICKING row shows that a package was really opened.
            const int opened =
                m_s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_PICKING")) - before;
            if (part > 0 && opened > 0) {
                // For example, with fasovka 10, one package leaves and ten parts arrive, a net
                // gain of 9.
                m_received += Quantity(lot.fasovka - 1); // one package out, its parts in
                if (std::none_of(m_lots.begin(), m_lots.end(),
                                 [&](const Lot &x) { return x.id == part; }))
                    m_lots.push_back({part, 1, true});
            }
            return QStringLiteral("open a package of lot %1 code %2 into %3")
                .arg(lot.id)
                .arg(hs)
                .arg(part);
        }
        case 11: {
            // a sold line moved to another batch, as the invoice deletion does it
            Line *l = randomLine({1, 2, 3, 4});
            const Lot &to = m_lots[size_t(random(0, int(m_lots.size()) - 1))];
            // Marked lines stay on their lot, and a move is skipped if it would create a second
            // line with the same identity.
            if (!l || l->hs || lineExists(l->check, to.id, 0))
                return QStringLiteral("-");
            l->lot = to.id;
            m_s.exec(
                QStringLiteral("UPDATE TBL_CHECK_LINES SET PRIHOD_DOC_TOVAR = :L WHERE ID = :ID"),
                {{"L", int64_t(to.id)}, {"ID", int64_t(l->id)}});
            return QStringLiteral("move line %1 to lot %2").arg(l->id).arg(to.id);
        }
        default: {
            // a line moved to another open or deferred check, as the split does it
            Line *l = randomLine({1, 2});
            Check *c = randomCheck({1, 2});
            // The move is skipped when the target check already has a line with this lot and code,
            // which would break the line identity.
            if (!l || !c || lineExists(c->id, l->lot, l->hs))
                return QStringLiteral("-");
            l->check = c->id;
            m_s.exec(QStringLiteral("UPDATE TBL_CHECK_LINES SET CHECK_ID = :C WHERE ID = :ID"),
                     {{"C", int64_t(c->id)}, {"ID", int64_t(l->id)}});
            return QStringLiteral("move line %1 to check %2").arg(l->id).arg(c->id);
        }
        }
    }

    QString setState(std::initializer_list<int> from, int to, const QString &what)
    {
        Check *c = randomCheck(from);
        if (!c)
            return QStringLiteral("-");
        // Totals are taken from the model lines when a check reaches sold (3) or returned (4),
        // before the state changes.
        if (to == 3)
            m_sold += sumOfCheck(c->id);
        if (to == 4)
            m_returned += sumOfCheck(c->id);
        c->state = to;
        m_s.setState(c->id, to);
        return QStringLiteral("%1 check %2").arg(what).arg(c->id);
    }

    // ID, QNT_BALANCE, QNT_RESERVED, HS_COUNT of every batch, then ID,
    // RESERVED, DISCARDED of every code, as text.
    QStringList snapshot(fb::Transaction &tr)
    {
        QStringList out;
        fb::Statement lots(m_att, tr,
                           QStringLiteral("SELECT ID, QNT_BALANCE, QNT_RESERVED, HS_COUNT FROM "
                                          "TBL_PRIHOD_DOC_LINES ORDER BY ID"));
        while (lots.next()) {
            out << QStringLiteral("lot %1: %2 / %3 / %4")
                       .arg(lots.row().toString(0), lots.row().toString(1), lots.row().toString(2),
                            lots.row().toString(3));
        }
        fb::Statement codes(m_att, tr,
                            QStringLiteral("SELECT ID, RESERVED, DISCARDED FROM TBL_HONEST_SIGN "
                                           "ORDER BY ID"));
        while (codes.next()) {
            out << QStringLiteral("code %1: %2 / %3")
                       .arg(codes.row().toString(0), codes.row().toString(1),
                            codes.row().toString(2));
        }
        return out;
    }

    void verify()
    {
        // Overwriting, recalculating and both snapshots share one transaction that is rolled back,
        // so the garbage never persists.
        fb::Transaction tr = m_att.startTransaction();
        const QStringList kept = snapshot(tr);
        // Values no real balance would have ensure recalculation cannot pass by leaving columns
        // untouched.
        fb::Statement(m_att, tr,
                      QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 12345, "
                                     "QNT_RESERVED = -321, HS_COUNT = 77"))
            .execute();
        // Each 0/1 flag is flipped, so every code flag starts wrong.
        fb::Statement(m_att, tr,
                      QStringLiteral("UPDATE TBL_HONEST_SIGN SET RESERVED = 1 - RESERVED, "
                                     "DISCARDED = 1 - DISCARDED"))
            .execute();
        fb::Statement recalc(m_att, tr,
                             QStringLiteral("SELECT CUR_POSITION, COUNT_POSITION FROM "
                                            "RECALC_BALANCE"));
        int rows = 0;
        while (recalc.next()) {
            ++rows;
            ASSERT_EQ(recalc.row().toInt(0), rows);
            // Rows count positions 1..n, and each row reports the same total n, which must equal
            // the number of lots in the model.
            ASSERT_EQ(recalc.row().toInt(1), int(m_lots.size()));
        }
        ASSERT_EQ(rows, int(m_lots.size()));
        const QStringList recalculated = snapshot(tr);
        tr.rollback();
        ASSERT_EQ(kept.join('\n').toStdString(), recalculated.join('\n').toStdString());

        Quantity onHand;
        fb::Transaction rd = m_att.startTransaction();
        fb::Statement sum(m_att, rd,
                          QStringLiteral("SELECT SUM(QNT_BALANCE + QNT_RESERVED) FROM "
                                         "TBL_PRIHOD_DOC_LINES"));
        ASSERT_TRUE(sum.next());
        onHand = sum.row().toDecimal<4>(0);
        fb::Statement count(m_att, rd, QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES"));
        ASSERT_TRUE(count.next());
        // The database and the model must hold the same number of lines.
        ASSERT_EQ(count.row().toInt(0), int(m_lines.size()));
        Quantity inOpenChecks;
        for (const Line &l : m_lines) {
            if (stateOf(l.check) == 1)
                inOpenChecks += l.qnt;
        }
        // Open-check lines are added back to on-hand stock, and deferred lines are not. For
        // example, receiving 10, selling 3 and holding 2 in an open check leaves 5 on hand, and 5
        // + 2 = 10 - 3.
        ASSERT_EQ(onHand + inOpenChecks, m_received - m_sold + m_returned);
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    // m_s borrows m_att by reference, which SetUp assigns only after construction.
    StockDb m_s{m_att};
    std::mt19937 m_rng{GetParam()};
    std::vector<Lot> m_lots;
    std::vector<int> m_codes;
    std::vector<Check> m_checks;
    std::vector<Line> m_lines;
    Quantity m_received, m_sold, m_returned;
};

TEST_P(StockProperty, TriggerBalancesEqualRecalculationAfterEveryStep)
{
    QStringList done;
    for (int i = 0; i < 150; ++i) {
        done << step();
        // On failure, the trace shows the last eight actions.
        SCOPED_TRACE(
            done.mid(std::max(0, int(done.size()) - 8)).join(QStringLiteral("; ")).toStdString());
        verify();
        // ASSERT failures inside verify only return from verify, so the loop must stop here
        // itself.
        if (HasFatalFailure())
            return;
    }
}

// Three seeds give three different fixed sequences of 150 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, StockProperty, ::testing::Values(1u, 2u, 3u));

} // namespace
