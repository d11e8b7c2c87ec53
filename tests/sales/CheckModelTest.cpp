/*
 * Behaviour tests for CheckModel built on CheckFixture. Each test adds batches and marked units to
 * the database and performs cashier actions on the model: opening, adding, editing quantity or
 * price, discounts, package splits, splitting off marked positions, deferring and deleting. It
 * then checks the model's lines and totals, the stored check rows, batch balances and the host's
 * log lines. Table-driven tests loop over Case arrays under SCOPED_TRACE and call deleteAllLines
 * first, so each case starts from an empty check while the batches of earlier cases stay in the
 * database. A second attachment to the same database plays another terminal.
 */
#include "CheckFixture.h"

#include <QSignalSpy>

namespace {

using Binds = StockTestDb::Binds;

class CheckModelTest : public CheckFixture
{
};

// The argument of addCheck is the check state, as the queries below use STATE_CHECK 1 for an open
// check and 2 for a deferred one. This connection has one abandoned open check with a line and one
// deferred check, while the other attachment has its own open check.
TEST_F(CheckModelTest, OpeningRemovesOnlyThisConnectionsAbandonedOpenChecks)
{
    const int item = lot();
    StockTestDb mine(m_att);
    const int abandoned = mine.addCheck(1);
    mine.addLine(abandoned, item, Quantity(2));
    const int deferredHere = mine.addCheck(2);
    fb::Attachment other = m_db.attach();
    const int othersOpen = StockTestDb(other).addCheck(1);
    // 5 in stock minus the 2 in the abandoned line leaves 3, which proves the line reserved stock
    // before the opening.
    ASSERT_EQ(balance(item), Quantity(3));

    m_model->OpenNewCheck();
    const int id = m_model->checkId();
    EXPECT_GT(id, 0);
    const auto exists = [&](int check) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID"),
                      {{"ID", int64_t(check)}});
    };
    EXPECT_EQ(exists(abandoned), 0);
    // After the opening the abandoned check is gone and its 2 units are back, while the deferred
    // check and the other connection's open check remain.
    EXPECT_EQ(balance(item), Quantity(5)); // its line gave the quantity back
    EXPECT_EQ(exists(deferredHere), 1);
    EXPECT_EQ(exists(othersOpen), 1);
    // The new check is expected open, owned by the configured user and storage, and tagged with
    // this connection.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID AND "
                                    "STATE_CHECK = 1 AND USER_ID = 1 AND STORAGE_ID = 1 AND "
                                    "CONNECTION_ID = CURRENT_CONNECTION"),
                     {{"ID", int64_t(id)}}),
              1);
    // The opening writes exactly one log line, naming the new check's id.
    EXPECT_EQ(m_host.logLines, QStringList{QStringLiteral("Открытие чека %1").arg(id)});

    // a second opening while one is current keeps the current one
    m_model->OpenNewCheck();
    EXPECT_EQ(exists(id), 1);
}

TEST_F(CheckModelTest, AdditionWritesTheLineAndTheLogLine)
{
    // With price 123.45 and no discount, every price field in the log line shows 123.45, and the
    // balance drops from 5 to 4.
    const int item = lot({Quantity(5), Money::fromString("123.45")});
    EXPECT_EQ(m_model->AddPosition(item, 1), QString());
    const int check = m_model->checkId();
    ASSERT_EQ(m_model->lines().size(), 1u);
    const CheckLine &l = m_model->lines()[0];
    EXPECT_EQ(l.tradeName, QStringLiteral("Анальгин табл."));
    EXPECT_EQ(l.fabrName, QStringLiteral("Фармстандарт"));
    EXPECT_EQ(l.priceSale, Money::fromString("123.45"));
    EXPECT_EQ(l.qntBalance, Quantity(4));
    // The log line is compared in full, so its field order and two-decimal formatting are part of
    // what is tested.
    EXPECT_EQ(m_host.logLines.last(),
              QStringLiteral("Добавление позиции %1: Анальгин табл. [Кол.во = 1.00 Фасовка = 1 "
                             "Цена = 123.45 Цена со скидкой = 123.45 Скидка = 0.00 Сумма = "
                             "123.45]")
                  .arg(check));

    // a "%" in the name stays as it is in the log line
    const int iodine = lot({Quantity(5), Money(50), false, 1, 102});
    // Trade id 102 selects the name that contains a percent sign, and the expected prefix shows it
    // copied unchanged into the log line.
    EXPECT_EQ(m_model->AddPosition(iodine, 2), QString());
    EXPECT_TRUE(m_host.logLines.last().startsWith(
        QStringLiteral("Добавление позиции %1: Йод 5% р-р [Кол.во = 2.00").arg(check)));
}

// The line identity: one line per batch and marked unit.
TEST_F(CheckModelTest, ScansOfTheSameBatchAndUnit)
{
    struct Case
    {
        const char *name;
        Quantity stock;
        int marked; // marked units to scan (0: unmarked)
        int scans;
        int lines;
        Quantity qnt; // of the first line
        bool soldOutMessage;
    };
    // Trace of the second case: stock 1, the first scan takes the unit, and the second finds
    // nothing free. The line stays at quantity 1, the last call returns a message, and the balance
    // ends at 0.
    const Case cases[] = {
        {"same batch twice", Quantity(5), 0, 2, 1, Quantity(2), false},
        {"second scan with nothing free", Quantity(1), 0, 2, 1, Quantity(1), true},
        {"marked unit twice", Quantity(5), 1, 2, 1, Quantity(1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->deleteAllLines();
        const int item = lot({c.stock});
        // The serial includes the batch id so each case registers a new unit, since batches pile
        // up across cases.
        const int unit = c.marked ? code(item, QStringLiteral("SN%1").arg(item)) : 0;
        QString last;
        for (int i = 0; i < c.scans; ++i)
            last = m_model->AddPosition(item, 1, unit ? QStringLiteral("dm") : QString(), unit);
        ASSERT_EQ(int(m_model->lines().size()), c.lines);
        EXPECT_EQ(m_model->lines()[0].qntSale, c.qnt);
        EXPECT_EQ(!last.isEmpty(), c.soldOutMessage) << last.toStdString();
        // Every unit in a line is expected to be reserved as soon as it is added, so the balance
        // equals stock minus the line quantity.
        EXPECT_EQ(balance(item), c.stock - c.qnt);
        if (unit) {
            // The scanned code text is kept per unit id.
            EXPECT_EQ(m_model->dmCodes().value(unit), QStringLiteral("dm"));
        }
    }
}

TEST_F(CheckModelTest, BatchSoldOutBeforeTheAdditionLeavesNoLine)
{
    const int item = lot({Quantity(1)});
    // another terminal sold the last unit after this one found the batch
    fb::Attachment other = m_db.attach();
    StockTestDb there(other);
    // The other terminal's line takes the only unit, so the balance is already 0 when this model
    // tries the addition.
    there.addLine(there.addCheck(1), item, Quantity(1));

    const QString message = m_model->AddPosition(item, 1);
    // The message is matched on a fragment only.
    EXPECT_TRUE(message.contains(QStringLiteral("другой кассе"))) << message.toStdString();
    EXPECT_TRUE(m_model->lines().empty());
    // No line row may be left in the database either, not only in the model.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES WHERE CHECK_ID = :C"),
                     {{"C", int64_t(m_model->checkId())}}),
              0);
    EXPECT_EQ(balance(item), Quantity(0));
    // a batch deleted meanwhile
    EXPECT_FALSE(m_model->AddPosition(999999, 1).isEmpty());
    EXPECT_TRUE(m_model->lines().empty());
}

TEST_F(CheckModelTest, QuantityTypedIntoTheCell)
{
    struct Case
    {
        const char *typed;
        Quantity before;
        Quantity stock;
        bool marked;
        Quantity after;
        CheckModel::EditResult result;
        QString barcode;
    };
    using R = CheckModel::EditResult;
    // Traces: "abc" and the empty string are refused. "-3" and "0" are raised to 1, "2.6" becomes
    // 3, and "2,4" (comma accepted) becomes 2. "7" with 4 in stock and 2 in the line is capped at
    // 4. "12345" leaves the quantity as it is and is re-emitted as a typed barcode. "9999" passes
    // when the stock covers it, and a marked line stays at 1.
    const Case cases[] = {
        {"abc", Quantity(2), Quantity(10), false, Quantity(2), R::Refused, {}},
        {"", Quantity(2), Quantity(10), false, Quantity(2), R::Refused, {}},
        {"-3", Quantity(2), Quantity(10), false, Quantity(1), R::Changed, {}},
        {"0", Quantity(2), Quantity(10), false, Quantity(1), R::Changed, {}},
        {"2.6", Quantity(1), Quantity(10), false, Quantity(3), R::Changed, {}},
        {"2,4", Quantity(1), Quantity(10), false, Quantity(2), R::Changed, {}},
        // an increase is capped by what is free: 2 of 4 are in the line
        {"7", Quantity(2), Quantity(4), false, Quantity(4), R::Changed, {}},
        {"12345", Quantity(2), Quantity(10), false, Quantity(2), R::Unchanged,
         QStringLiteral("12345")},
        {"9999", Quantity(1), Quantity(10000), false, Quantity(9999), R::Changed, {}},
        {"2", Quantity(1), Quantity(10), true, Quantity(1), R::Unchanged, {}},
        {"1", Quantity(1), Quantity(10), true, Quantity(1), R::Unchanged, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_model->deleteAllLines();
        const int item = lot({c.stock});
        const int unit = c.marked ? code(item, QStringLiteral("Q%1").arg(item)) : 0;
        // The integer part of the starting quantity is the number of units first added.
        ASSERT_EQ(m_model->AddPosition(item, int(c.before.integerPart()), {}, unit), QString());
        // The spy is created after the addition, so it counts only signals emitted by the edit.
        QSignalSpy barcodes(m_model.get(), &CheckModel::barcodeTyped);
        const int logged = m_host.logLines.size();
        QString message;
        EXPECT_EQ(m_model->editQuantity(lineId(item, unit), QString::fromUtf8(c.typed), &message),
                  c.result);
        EXPECT_EQ(m_model->lines()[0].qntSale, c.after);
        EXPECT_EQ(balance(item), c.stock - c.after);
        // A message is expected only for Refused; Unchanged and Changed leave it empty.
        EXPECT_EQ(message.isEmpty(), c.result != R::Refused);
        if (c.barcode.isEmpty()) {
            EXPECT_EQ(barcodes.count(), 0);
        } else {
            ASSERT_EQ(barcodes.count(), 1);
            EXPECT_EQ(barcodes.at(0).at(0).toString(), c.barcode);
        }
        // Only a Changed edit writes a log line, exactly one, carrying the new quantity. Refused
        // and Unchanged write none.
        if (c.result == R::Changed) {
            ASSERT_EQ(m_host.logLines.size(), logged + 1);
            EXPECT_TRUE(m_host.logLines.last().startsWith(
                QStringLiteral("Изменение позиции %1: Анальгин табл. [Кол.во = %2.00")
                    .arg(m_model->checkId())
                    .arg(c.after.integerPart())));
        } else {
            EXPECT_EQ(m_host.logLines.size(), logged);
        }
    }
}

TEST_F(CheckModelTest, PriceTypedIntoTheCell)
{
    const int item = lot();
    ASSERT_EQ(m_model->AddPosition(item, 2), QString());
    // Discount tags are a percent times 100: 1000 is 10 % and, below, 501 is 5.01 %.
    m_model->applyDiscount(1000); // 10 %
    const int id = lineId(item);
    struct Case
    {
        const char *typed;
        CheckModel::EditResult result;
        Money price;
        Money withDiscount;
    };
    using R = CheckModel::EditResult;
    // The cases share one line and run in order. Negative, oversized and non-numeric input are
    // refused and keep 100 and 90. 150.55 less 10 % is 135.495, expected as 135.50. 0 gives 0 for
    // both prices.
    const Case cases[] = {
        {"-1", R::Refused, Money(100), Money(90)},
        {"1e9", R::Refused, Money(100), Money(90)},
        {"дорого", R::Refused, Money(100), Money(90)},
        {"150.55", R::Changed, Money::fromString("150.55"), Money::fromString("135.50")},
        {"0", R::Changed, Money(0), Money(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QString message;
        EXPECT_EQ(m_model->editPrice(id, QString::fromUtf8(c.typed), &message), c.result);
        // An error message accompanies exactly the refused inputs.
        EXPECT_EQ(message.isEmpty(), c.result != R::Refused);
        EXPECT_EQ(m_model->lines()[0].priceSale, c.price);
        EXPECT_EQ(m_model->lines()[0].priceWithDiscount, c.withDiscount);
    }
}

TEST_F(CheckModelTest, TotalsWhileOpenAndTheirStoredCopy)
{
    // 100.00 at 5.01 % gives 94.99
    const int item = lot({Quantity(5), Money(100)});
    ASSERT_EQ(m_model->AddPosition(item, 1), QString());
    m_model->applyDiscount(501);
    const CheckTotals &t = m_model->totals();
    // 100.00 less 5.01 % is exactly 94.99, so the discount shown is 5.01.
    EXPECT_EQ(Money::from(t.discounted), Money::fromString("94.99"));
    EXPECT_EQ(Money::from(t.discount()), Money::fromString("5.01"));
    // The stored totals are read right after applyDiscount, so they are expected to be written by
    // then.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT SUM_CHECK, SUM_DISCOUNT_CHECK, POSITIONS_IN_CHECK, "
                                    "PROC_DISCOUNT_CHECK, TYPE_PAY FROM TBL_CHECK WHERE ID = :ID"));
    st.bind("ID", m_model->checkId());
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.row().toMoney("SUM_CHECK"), Money(100));
    EXPECT_EQ(st.row().toMoney("SUM_DISCOUNT_CHECK"), Money::fromString("5.01"));
    EXPECT_EQ(st.row().toInt("POSITIONS_IN_CHECK"), 1);
    EXPECT_DOUBLE_EQ(st.row().toDouble("PROC_DISCOUNT_CHECK"), 5.01);
    // The payment type is still 0 while the check is open.
    EXPECT_EQ(st.row().toInt("TYPE_PAY"), 0);
    st.close();
    tr.commit();

    // the discounted sum of a line is cut, not rounded: 3 x 33.33 at 10 % = 3 x 30.00
    const int cheap = lot({Quantity(5), Money::fromString("33.33")});
    ASSERT_EQ(m_model->AddPosition(cheap, 3), QString());
    m_model->applyDiscount(1000);
    EXPECT_EQ(m_model->lineOfBatch(cheap)->sumWithDiscount, Money(90));
    // The undiscounted total is 100 from the first line plus 3 x 33.33 = 99.99, giving 199.99. The
    // 4 in the title is the 1 unit of the first batch plus the 3 of the second.
    EXPECT_EQ(m_model->totals().undiscounted, Decimal<6>::fromString("199.99"));
    EXPECT_EQ(m_model->totals().quantityTitle(), QStringLiteral("Кол-во|упак (4)"));
}

TEST_F(CheckModelTest, DiscountButtons)
{
    struct Case
    {
        const char *name;
        bool gnvls;
        bool allowed;
        int tag;
        Decimal<2> ownDiscount;
        Decimal<2> linePercent;
        Decimal<2> checkPercent;
    };
    const Decimal<2> five(5);
    // A vital-medicine line gets the 5 % only when discountOnGnvls is set, yet the check percent
    // reads 5 either way. The set-discount tag gives each line its batch's own 7 % and leaves the
    // check percent empty. Tag 0 clears both.
    const Case cases[] = {
        {"vital medicine, 5 %, not allowed", true, false, 500, {}, {}, five},
        {"vital medicine, 5 %, allowed", true, true, 500, {}, five, five},
        {"ordinary goods, 5 %", false, false, 500, {}, five, five},
        {"set discount",
         false,
         false,
         CheckModel::SetDiscountTag,
         Decimal<2>(7),
         Decimal<2>(7),
         {}},
        {"without discount", false, false, 0, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->deleteAllLines();
        m_model->settings().discountOnGnvls = c.allowed;
        // Both batches carry the same flag and own discount, so every line of a case should end
        // with the same percent.
        const int a = lot({Quantity(5), Money(100), c.gnvls, 1, 101, c.ownDiscount});
        const int b = lot({Quantity(5), Money(200), c.gnvls, 1, 101, c.ownDiscount});
        ASSERT_EQ(m_model->AddPosition(a, 1), QString());
        ASSERT_EQ(m_model->AddPosition(b, 1), QString());
        m_model->applyDiscount(c.tag);
        for (const CheckLine &l : m_model->lines())
            EXPECT_EQ(l.discountProc, c.linePercent);
        EXPECT_EQ(m_model->discountPercent(), c.checkPercent);
        EXPECT_EQ(m_model->setDiscountMode(), c.tag == CheckModel::SetDiscountTag);
        // a line added afterwards gets the same
        const int later = lot({Quantity(5), Money(100), c.gnvls, 1, 101, c.ownDiscount});
        ASSERT_EQ(m_model->AddPosition(later, 1), QString());
        EXPECT_EQ(m_model->lineOfBatch(later)->discountProc, c.linePercent);
    }
}

TEST_F(CheckModelTest, BalanceRuleBeforePayment)
{
    struct Case
    {
        const char *balance;
        int fasovka;
        bool ok;
    };
    // With package size 10, balances down to -0.05 pass and -0.06 fails; with size 1, any negative
    // balance fails. This matches the minQnt of -0.05 seen for size 10 in PackageSizeSetOnce.
    const Case cases[] = {
        {"-0.04", 10, true}, {"-0.05", 10, true}, {"-0.06", 10, false},
        {"0", 1, true},      {"-0.01", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.balance);
        m_model->deleteAllLines();
        const int item = lot({Quantity(5), Money(100), false, c.fasovka});
        ASSERT_EQ(m_model->AddPosition(item, 1), QString());
        // The balance is forced in the table and reload makes the model read it again, as if the
        // stock changed elsewhere.
        StockTestDb(m_att).exec(
            QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = :B WHERE ID = :ID"),
            {{"B", StockTestDb::value(Quantity::fromString(c.balance))}, {"ID", int64_t(item)}});
        m_model->reload();
        EXPECT_EQ(m_model->CheckLineBalances(), c.ok);
    }
    EXPECT_EQ(CheckModel::negativeBalanceMessage(),
              QStringLiteral("У Вас присутствует отрицательное количество в чеке"));
}

TEST_F(CheckModelTest, PartsOfAPackage)
{
    const int whole = lot({Quantity(5), Money(100), false, 10});
    ASSERT_EQ(m_model->AddPosition(whole, 1), QString());
    EXPECT_EQ(m_model->lines()[0].textFasovka(), QString());
    // Splitting off 3 of a package of 10 opens one package and removes the line from the whole
    // batch, which leaves 5 - 1 = 4 there. A new part batch gets 10 parts, 3 of them in the line
    // (balance 7), priced 100 / 10 = 10.
    ASSERT_TRUE(m_model->splitPackage(lineId(whole), 3));
    ASSERT_EQ(m_model->lines().size(), 1u);
    const CheckLine l = m_model->lines()[0];
    // The line now points to the new part batch instead of the original one.
    EXPECT_NE(l.batchId, whole);
    EXPECT_EQ(l.tradeName, QStringLiteral("(1/10) Анальгин табл."));
    EXPECT_EQ(l.textFasovka(), QStringLiteral("3/10 "));
    EXPECT_EQ(l.qntSale, Quantity(3));
    EXPECT_EQ(l.priceSale, Money(10));
    EXPECT_EQ(balance(whole), Quantity(4)); // one package opened, the line gone
    EXPECT_EQ(balance(l.batchId), Quantity(7));
    EXPECT_EQ(m_model->totals().quantityTitle(), QStringLiteral("Кол-во|упак"));
    EXPECT_TRUE(m_host.logLines.last().startsWith(
        QStringLiteral("Добавление позиции %1: (1/10) Анальгин табл. [Кол.во = 3.00")
            .arg(m_model->checkId())));

    // a part batch is not split again; a whole package of size 1 cannot be
    EXPECT_FALSE(m_model->splitPackage(l.id, 2));
    const int single = lot({Quantity(5), Money(100), false, 1});
    ASSERT_EQ(m_model->AddPosition(single, 1), QString());
    EXPECT_FALSE(m_model->splitPackage(lineId(single), 1));
    EXPECT_EQ(m_model->lines().size(), 2u);
    EXPECT_EQ(balance(single), Quantity(4));
}

// The size of a batch is set once, from 1; the check's lines of the batch
// follow it, also when another terminal set it first.
TEST_F(CheckModelTest, PackageSizeSetOnce)
{
    // Designated initializers leave the GNVLS flag, trade and own discount at their defaults.
    const int a = lot({.qnt = Quantity(5), .price = Money(100), .fasovka = 1});
    ASSERT_EQ(m_model->AddPosition(a, 2), QString());
    QSignalSpy stock(m_model.get(), &CheckModel::stockChanged);
    // The call returns the size now in effect and emits stockChanged once.
    EXPECT_EQ(m_model->setPackageSize(lineId(a), 10), 10);
    EXPECT_EQ(stock.count(), 1);
    const auto fasovka = [this](int lotId) {
        return scalar(QStringLiteral("SELECT FASOVKA FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
                      {{"ID", int64_t(lotId)}});
    };
    EXPECT_EQ(fasovka(a), 10);
    const CheckLine *l = m_model->lineOfBatch(a);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->fasovka, 10);
    // 2 packages of 10 make 20 parts, and -0.05 is the negative balance tolerated for size 10.
    EXPECT_EQ(l->qntFasovka, 20);
    EXPECT_EQ(l->minQnt, Quantity::fromString("-0.05"));
    // not a second time
    EXPECT_EQ(m_model->setPackageSize(lineId(a), 12), 10);
    EXPECT_EQ(fasovka(a), 10);

    // another terminal set the size after this line was added
    const int b = lot({.qnt = Quantity(5), .price = Money(100), .fasovka = 1});
    ASSERT_EQ(m_model->AddPosition(b, 1), QString());
    // The other terminal's write is done directly in the table while this model's line still has
    // size 1.
    StockTestDb(m_att).exec(
        QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET FASOVKA = 6 WHERE ID = :ID"),
        {{"ID", int64_t(b)}});
    // The stored 6 wins over the requested 10 and the line is updated to match.
    EXPECT_EQ(m_model->setPackageSize(lineId(b), 10), 6);
    EXPECT_EQ(fasovka(b), 6);
    EXPECT_EQ(m_model->lineOfBatch(b)->fasovka, 6);
}

TEST_F(CheckModelTest, SplittingOffTheMarkedPositions)
{
    struct Case
    {
        const char *name;
        bool setting;
        int markedLines;
        int plainLines;
        bool splits;
    };
    // A split is expected only when the setting is on and the check has both marked and unmarked
    // lines; otherwise the result is not positive and the check stays as it is.
    const Case cases[] = {
        {"two marked, one unmarked", true, 2, 1, true},
        {"setting off", false, 2, 1, false},
        {"only marked", true, 2, 0, false},
        {"only unmarked", true, 0, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->deleteAllLines();
        m_model->settings().splitMarked = c.setting;
        const int marked = lot({Quantity(5), Money(150)});
        for (int i = 0; i < c.markedLines; ++i)
            ASSERT_EQ(m_model->AddPosition(marked, 1, {}, code(marked, QString::number(i))),
                      QString());
        for (int i = 0; i < c.plainLines; ++i)
            ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
        const int before = m_model->checkId();
        const int split = m_model->SplitMarkedPositions();
        EXPECT_EQ(split > 0, c.splits);
        // The current check keeps its id, and the marked lines move to the new check whose id is
        // returned.
        EXPECT_EQ(m_model->checkId(), before);
        if (!c.splits) {
            EXPECT_EQ(int(m_model->lines().size()), c.markedLines + c.plainLines);
            continue;
        }
        EXPECT_EQ(int(m_model->lines().size()), c.plainLines);
        // The new check is stored deferred with the two marked lines, 2 x 150 = 300, and their 2
        // units stay reserved on the batch.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID AND "
                                        "STATE_CHECK = 2 AND TYPE_PAY = 0 AND SUM_CHECK = 300 "
                                        "AND POSITIONS_IN_CHECK = 2 AND STORAGE_ID = 1"),
                         {{"ID", int64_t(split)}}),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES WHERE "
                                        "CHECK_ID = :ID AND HS_ID > 0"),
                         {{"ID", int64_t(split)}}),
                  2);
        EXPECT_EQ(StockTestDb(m_att).reserved(marked), Quantity(2));
        EXPECT_EQ(m_host.logLines.last(),
                  QStringLiteral("Создан чек с маркированными позициями. ID=%1").arg(split));
    }
}

TEST_F(CheckModelTest, DeferringDeletingAndTheFreeAmount)
{
    const int a = lot();
    const int b = lot();
    ASSERT_EQ(m_model->AddPosition(a, 2), QString());
    ASSERT_EQ(m_model->AddPosition(b, 1), QString());
    const int first = m_model->checkId();

    // Deleting b's line logs the deletion and returns its unit, so b is back at 5.
    m_model->deleteLine(lineId(b));
    EXPECT_EQ(m_host.logLines.last(),
              QStringLiteral("Удаление позиции в чеке %1: Анальгин табл.").arg(first));
    EXPECT_EQ(balance(b), Quantity(5));
    ASSERT_EQ(m_model->lines().size(), 1u);

    QSignalSpy deferred(m_model.get(), &CheckModel::deferred);
    // Deferring emits deferred once and leaves no current check. The check row is kept in state 2
    // and the 2 units of a stay reserved.
    m_model->deferCheck();
    EXPECT_EQ(deferred.count(), 1);
    EXPECT_EQ(m_model->checkId(), 0);
    EXPECT_TRUE(m_model->lines().empty());
    EXPECT_EQ(StockTestDb(m_att).reserved(a), Quantity(2));
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID = :ID"),
                     {{"ID", int64_t(first)}}),
              2);

    // the free-amount goods: the amount typed becomes the price; a cancel adds nothing
    const int service = lot({Quantity(1000), Money(0)});
    m_model->settings().saleSumBatch = service;
    // Batch price 0 and stock 1000, set as saleSumBatch. The first queued answer cancels, so
    // nothing is added and the balance stays 1000. The second gives 250.50 as the line's price.
    // Both calls return an empty message and count as prompts.
    m_host.amounts = {std::nullopt, Money::fromString("250.50")};
    EXPECT_EQ(m_model->AddPosition(service, 1), QString());
    EXPECT_TRUE(m_model->lines().empty());
    EXPECT_EQ(balance(service), Quantity(1000));
    EXPECT_EQ(m_model->AddPosition(service, 1), QString());
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].priceSale, Money::fromString("250.50"));
    EXPECT_EQ(m_host.amountAsked, 2);

    // all lines: each logged, the check forgotten, its row gone at the next opening
    ASSERT_EQ(m_model->AddPosition(b, 1), QString());
    const int second = m_model->checkId();
    m_host.logLines.clear();
    // The check holds the amount line and b, both under the default trade name, so the log shows
    // the check deletion first and then one line per position.
    m_model->deleteAllLines();
    EXPECT_EQ(
        m_host.logLines,
        (QStringList{QStringLiteral("Удаление чека %1").arg(second),
                     QStringLiteral("Удаление позиции в чеке %1: Анальгин табл.").arg(second),
                     QStringLiteral("Удаление позиции в чеке %1: Анальгин табл.").arg(second)}));
    EXPECT_EQ(m_model->checkId(), 0);
    EXPECT_EQ(balance(b), Quantity(5));
    // The deleted check's row is expected to disappear at this next opening, like the abandoned
    // check in the first test.
    m_model->OpenNewCheck();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID"),
                     {{"ID", int64_t(second)}}),
              0);
    // Closing at exit logs the user's name and leaves no open check in the table, including the
    // one just opened.
    m_model->closeAtExit();
    EXPECT_EQ(m_host.logLines.last(), QStringLiteral("Завершение работы: Иванова"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE STATE_CHECK = 1")), 0);
}

} // namespace
