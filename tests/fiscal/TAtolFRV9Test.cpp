/*
 * Exercises the version-9 Atol driver against the simulated register that AtolRig provides. Each
 * test connects a TAtolFRV9 and prints sales through PrintCheck. It then reads back the JSON
 * documents the simulator keeps under a kind such as "sell", "cancelledReceipt" or "continuePrint"
 * and checks their lines, payments, tags and printed texts. The helpers build the extras list of
 * receipt fields and attach serials to GTIN lines. Every test, and every loop case, builds its own
 * rig, so nothing the simulator records carries over from one check to the next.
 */
#include "AtolRig.h"

#include "fiscal/TAtolFRV9.h"
#include "fiscal/components/Fptr10Constants.h"

#include <gtest/gtest.h>

using namespace Fptr10;

namespace {

// Two 14-digit GTINs for marked medicine lines. A line carrying one of them gets nomenclature only
// when withSerials supplies a serial for it.
const QString Gtin1 = QStringLiteral("04601234567890");
const QString Gtin2 = QStringLiteral("04607777777777");
// A 14-character selling-point code. SellingPointCodeAndPrescription shows that surrounding spaces
// are trimmed, while 13 or 15 characters, or an empty code, produce no industry attribute.
const QString Sid = QStringLiteral("00000000123456");

// Builds six extras in a fixed order: document number and date, prescription series, number and
// date, and a trailing empty entry. The first sale test expects all six among the printed texts.
QStringList extras(const QString &series = QString(), const QString &number = QString(),
                   const QString &date = QString())
{
    return {QStringLiteral("num_doc=7"),        QStringLiteral("data_doc=15.01.2026"),
            QStringLiteral("rec_ps=") + series, QStringLiteral("rec_dn=") + number,
            QStringLiteral("rec_dd=") + date,   QString()};
}

// A sale whose lines with a GTIN carry the given serials.
SaleCheckData withSerials(SaleCheckData sale, const QStringList &serials)
{
    // Serials match the sale's lines by index. An empty entry leaves its line without a serial, as
    // the third and fourth lines of the first test show.
    sale.Serials = serials;
    return sale;
}

} // namespace

TEST(TAtolFRV9, SaleRegistersMedicinesWithTheirNomenclature)
{
    AtolRig r;
    // connected<T>() returns a driver already connected to the rig's simulator.
    auto d = r.connected<TAtolFRV9>();
    // The fields of each line are name, price in kopecks, quantity, parts per pack, department and
    // code. For example, the third line is 4500 × 2 = 9000 with a 13-digit code, and the fourth
    // line has no code at all.
    const SaleCheckData sale = withSerials(
        makeSale({{QStringLiteral("Нурофен"), 25000, 1, 1, 1, Gtin1},
                  {QStringLiteral("Арбидол"), 3000, 1, 10, 2, Gtin2},
                  {QStringLiteral("Бинт"), 4500, 2, 1, 1, QStringLiteral("4601234567893")},
                  {QStringLiteral("Пакет"), 500}},
                 1, extras()),
        {QStringLiteral("5ABCDEFGHIJKL"), QStringLiteral("5ZYXWVUTSRQPO"), QString(), QString()});

    // PrintCheck returns the receipt total in kopecks: 25000 + 3000 + 9000 + 500 = 37500, which
    // the document shows as "375.00".
    EXPECT_EQ(d->PrintCheck(sale), 25000 + 3000 + 9000 + 500);

    const QList<QJsonObject> sells = r.documents(QStringLiteral("sell"));
    ASSERT_EQ(sells.size(), 1);
    const QJsonObject doc = sells.first();
    // Documents from this driver carry source "calls". The FFD 1.2 driver's documents carry
    // "json".
    EXPECT_EQ(str(doc, "source"), QStringLiteral("calls"));
    // These are the expected values per line. A divided medicine gets an "mdlp" attribute with its
    // parts, for example "mdlp1/10&". A line with a serial gets nomenclature made of a fixed hex
    // prefix followed by the serial's characters in hex. The 13-digit code gets nomenclature
    // without a serial, and the uncoded line gets none.
    const struct
    {
        const char *quantity;
        const char *amount;
        const char *attribute;
        QString nomenclature;
        int department;
    } expected[] = {
        {"1", "250.00", "mdlp&",
         QStringLiteral("00 03 04 2F 4E F3 B2 D2 ") +
             QString::fromLatin1(QByteArray("5ABCDEFGHIJKL").toHex(' ').toUpper()),
         1},
        {"1", "30.00", "mdlp1/10&",
         QStringLiteral("00 03 04 30 D4 F5 28 71 ") +
             QString::fromLatin1(QByteArray("5ZYXWVUTSRQPO").toHex(' ').toUpper()),
         2},
        {"2", "90.00", "", QStringLiteral("45 0D 04 2F 4E F3 B2 D5"), 1},
        {"1", "5.00", "", QString(), 1},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject line = lineOf(doc, i);
        EXPECT_EQ(str(line, "quantity"), QLatin1String(expected[i].quantity)) << i;
        EXPECT_EQ(str(line, "amount"), QLatin1String(expected[i].amount)) << i;
        EXPECT_EQ(str(line, "attribute"), QLatin1String(expected[i].attribute)) << i;
        EXPECT_EQ(str(line, "nomenclature"), expected[i].nomenclature) << i;
        EXPECT_EQ(line.value("department").toInt(), expected[i].department) << i;
        // Every line, marked or not, carries tag 1212 set to 1 and tag 1214 set to 4.
        EXPECT_EQ(line.value("1212").toInt(), 1) << i;
        EXPECT_EQ(line.value("1214").toInt(), 4) << i;
    }
    EXPECT_EQ(str(doc, "total"), QStringLiteral("375.00"));
    // Pay type 1 gives one cash payment for exactly the total, with no change.
    EXPECT_EQ(doc.value("payments").toArray(),
              (QJsonArray{QJsonObject{{"type", "cash"}, {"sum", "375.00"}}}));
    EXPECT_EQ(str(doc, "change"), QStringLiteral("0.00"));
    EXPECT_TRUE(doc.value("printed").toBool());
    // The extras other than the e-mail are printed inside the receipt.
    EXPECT_EQ(doc.value("texts").toArray().size(), 6);
    // The printed texts keep the order of the extras list.
    EXPECT_EQ(doc.value("texts").toArray().at(0).toString(), QStringLiteral("num_doc=7"));
    // The operator is the name given on connection as it stands, without the prefix the FFD 1.2
    // driver adds.
    EXPECT_EQ(str(doc, "operator"), QStringLiteral("Фармацевт: Иванова Анна"));
    // No SetTaxSystem call is made here, so "envd" is the taxation this driver reports by default.
    EXPECT_EQ(str(doc, "taxation"), QStringLiteral("envd"));
    // No online validation with this driver.
    EXPECT_TRUE(r.sim->validations().isEmpty());
    // CheckDataMatrix succeeds for a GTIN without sending any validation to the register.
    EXPECT_TRUE(d->CheckDataMatrix({1}, {1}, {Gtin1}, true));
    EXPECT_TRUE(r.sim->validations().isEmpty());
    // GetFPD reports the fiscal sign of the last closed receipt.
    EXPECT_EQ(d->GetFPD(), str(doc, "fiscalSign"));
    // The sale records exactly one wait of 100 on the rig's delay.
    EXPECT_EQ(r.t.delay.waits, QList<int>{100});
}

TEST(TAtolFRV9, MarkedLineSoldInPartsCostsWhatThePartsCost)
{
    AtolRig r;
    auto d = r.connected<TAtolFRV9>();
    // Three parts of a ten-part pack at 1000 each, paid with pay type 2.
    const SaleCheckData sale =
        withSerials(makeSale({{QStringLiteral("Арбидол"), 1000, 3, 10, 1, Gtin2}}, 2),
                    {QStringLiteral("5ZYXWVUTSRQPO")});
    // The driver's return value counts the parts, 1000 × 3 = 3000. The register instead receives
    // one line of quantity 1 whose attribute names the 3/10 fraction, which totals "30.00".
    EXPECT_EQ(d->PrintCheck(sale), 3000);
    const QJsonObject doc = r.documents(QStringLiteral("sell")).last();
    EXPECT_EQ(str(lineOf(doc, 0), "quantity"), QStringLiteral("1"));
    EXPECT_EQ(str(lineOf(doc, 0), "attribute"), QStringLiteral("mdlp3/10&"));
    EXPECT_EQ(str(doc, "total"), QStringLiteral("30.00"));
    // Paid by card exactly: a card payment above the receipt would be refused.
    EXPECT_EQ(doc.value("payments").toArray(),
              (QJsonArray{QJsonObject{{"type", "electronically"}, {"sum", "30.00"}}}));

    // A GTIN line whose serial the component cannot encode is an ordinary line.
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Арбидол"), 1000, 3, 10, 1, Gtin2}})), 3000);
    // Without a serial the same line keeps its real quantity of 3 and gets neither attribute nor
    // nomenclature.
    const QJsonObject plain = lineOf(r.documents(QStringLiteral("sell")).last(), 0);
    EXPECT_EQ(str(plain, "quantity"), QStringLiteral("3"));
    EXPECT_FALSE(plain.contains("attribute"));
    EXPECT_FALSE(plain.contains("nomenclature"));
}

TEST(TAtolFRV9, SellingPointCodeAndPrescription)
{
    // Each case gives the selling-point code, the extras and the expected tags 1085 and 1086. Once
    // a series is given, the empty number and date still appear as bare "dn" and "dd" fields. With
    // no series, only the sid field is sent. With a code that is the wrong length or empty, no
    // attribute is sent even when a series is present.
    const struct
    {
        QString sid;
        QStringList extras;
        QJsonObject industry; // empty: no tag 1084
    } cases[] = {
        {Sid, extras(QStringLiteral("34АБ"), QStringLiteral("001"), QStringLiteral("260110")),
         QJsonObject{{"1085", "mdlp"}, {"1086", "ps34АБ&dn001&dd260110&sid" + Sid + "&"}}},
        {Sid, extras(QStringLiteral("34АБ")),
         QJsonObject{{"1085", "mdlp"}, {"1086", "ps34АБ&dn&dd&sid" + Sid + "&"}}},
        {Sid, extras(), QJsonObject{{"1085", "mdlp"}, {"1086", "sid" + Sid + "&"}}},
        {QStringLiteral(" ") + Sid + QStringLiteral(" "), extras(),
         QJsonObject{{"1085", "mdlp"}, {"1086", "sid" + Sid + "&"}}},
        {QStringLiteral("0000000012345"), extras(QStringLiteral("34АБ")), QJsonObject()},
        {QStringLiteral("000000001234567"), extras(QStringLiteral("34АБ")), QJsonObject()},
        {QString(), extras(QStringLiteral("34АБ")), QJsonObject()},
    };
    for (const auto &c : cases) {
        AtolRig r;
        auto d = r.connected<TAtolFRV9>();
        // SetSid runs before the sale, so the code applies to this receipt.
        d->SetSid(c.sid);
        EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}}, 1, c.extras)), 4500);
        const QJsonObject doc = r.documents(QStringLiteral("sell")).last();
        EXPECT_EQ(doc.value("industryAttribute").toObject(), c.industry) << c.sid.toStdString();
        // The key is absent, not just empty, when no attribute is expected.
        EXPECT_EQ(doc.contains("industryAttribute"), !c.industry.isEmpty());
    }
}

TEST(TAtolFRV9, TaxesTaxationAndEmail)
{
    AtolRig r;
    auto d = r.connected<TAtolFRV9>();
    // Tax system 3 maps to "osn" (checked below). Tax system 7 maps to no taxation field at all.
    d->SetTaxSystem(3);
    // The last field is the tax rate. Both -1 and -100 give "none", and 18 is sent as "vat20" just
    // like 20.
    const SaleCheckData sale =
        makeSale({{QStringLiteral("a"), 100, 1, 1, 1, QString(), -1},
                  {QStringLiteral("b"), 100, 1, 1, 1, QString(), 0},
                  {QStringLiteral("c"), 100, 1, 1, 1, QString(), 10},
                  {QStringLiteral("d"), 100, 1, 1, 1, QString(), 18},
                  {QStringLiteral("e"), 100, 1, 1, 1, QString(), 20},
                  {QStringLiteral("f"), 100, 1, 1, 1, QString(), -100}},
                 1, {QStringLiteral(" email= buyer@example.ru "), QString()});
    EXPECT_EQ(d->PrintCheck(sale), 600);
    const QJsonObject doc = r.documents(QStringLiteral("sell")).last();
    const char *taxes[] = {"none", "vat0", "vat10", "vat20", "vat20", "none"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(str(lineOf(doc, i), "tax"), QLatin1String(taxes[i])) << i;
        // Only the listed rates carry a zero tax sum.
        EXPECT_EQ(lineOf(doc, i).contains("taxSum"), i < 5) << i;
    }
    EXPECT_EQ(str(doc, "taxation"), QStringLiteral("osn"));
    EXPECT_TRUE(doc.value("electronically").toBool());
    // The value after "email=" is trimmed of spaces and marks the receipt as electronic.
    EXPECT_EQ(str(doc, "email"), QStringLiteral("buyer@example.ru"));
    EXPECT_EQ(doc.value("texts").toArray(), QJsonArray{QString()}); // the e-mail is not printed

    d->SetTaxSystem(7);
    // An e-mail entry holding only spaces leaves the receipt on paper.
    EXPECT_EQ(
        d->PrintCheck(makeSale({{QStringLiteral("a"), 100}}, 1, {QStringLiteral("email=  ")})),
        100);
    const QJsonObject paper = r.documents(QStringLiteral("sell")).last();
    EXPECT_FALSE(paper.contains("taxation"));
    EXPECT_FALSE(paper.value("electronically").toBool());
}

TEST(TAtolFRV9, FailingStepsCancelAndReturnTheNegativeCode)
{
    // A failure injected at each receipt step in turn: open, line registration, payment and close.
    for (const char *step : {"openReceipt", "registration", "payment", "closeReceipt"}) {
        AtolRig r;
        auto d = r.connected<TAtolFRV9>();
        r.sim->failNextCall(QString::fromLatin1(step), LIBFPTR_ERROR_NO_PAPER);
        // The failure comes back as the register's error code negated, and the receipt is
        // cancelled rather than left open.
        EXPECT_EQ(d->PrintCheck(
                      makeSale({{QStringLiteral("Бинт"), 4500}, {QStringLiteral("Вата"), 1000}})),
                  -qint64(LIBFPTR_ERROR_NO_PAPER))
            << step;
        EXPECT_FALSE(r.sim->hasOpenReceipt()) << step;
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty()) << step;
    }

    // The register's own refusal of a line.
    AtolRig r;
    auto d = r.connected<TAtolFRV9>();
    // The second line has no name, and the simulator itself refuses it with NO_REQUIRED_PARAM. The
    // cancelled receipt still holds the first line, which was already registered.
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}, {QString(), 1000}})),
              -qint64(LIBFPTR_ERROR_NO_REQUIRED_PARAM));
    EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1);
    EXPECT_EQ(
        lineOf(r.documents(QStringLiteral("cancelledReceipt")).last(), 0).value("name").toString(),
        QStringLiteral("Бинт"));
    // A receipt left open before the sale is cancelled first.
    r.sim->setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL);
    // The receipt is opened directly on the simulator, outside the driver, before the sale.
    ASSERT_EQ(r.sim->openReceipt(), 0);
    EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}})), 4500);
}

TEST(TAtolFRV9, PrintFailureAskedAgainUntilDeclined)
{
    // This is the exact question asked when the register reports a document it could not print.
    const QString question = QStringLiteral("Не удалось напечатать документ (Ошибка \"Ошибка "
                                            "печатающего устройства\"). Повторить попытку "
                                            "печати?");
    {
        // Declined: the receipt is cancelled and the sale counts as failed.
        AtolRig r;
        auto d = r.connected<TAtolFRV9>();
        // The simulator reports the document as unprinted on its first three attempts.
        r.sim->settings().notPrintedAttempts = 3;
        r.t.prompt.queueButton(Prompt::No);
        // Declining the question makes PrintCheck return 0 instead of the total, and no
        // continue-print document is issued.
        EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}})), 0);
        EXPECT_EQ(r.t.prompt.texts(), QStringList{question});
        EXPECT_EQ(r.t.prompt.messages().front().buttons, Prompt::Yes | Prompt::No);
        EXPECT_TRUE(r.documents(QStringLiteral("continuePrint")).isEmpty());
        EXPECT_TRUE(r.t.delay.waits.isEmpty());
    }
    {
        // Repeated until the register prints.
        AtolRig r;
        auto d = r.connected<TAtolFRV9>();
        r.sim->settings().notPrintedAttempts = 3;
        // One failed check of whether the receipt closed adds a connection prompt before the print
        // questions.
        r.sim->settings().checkClosedFailures = 1;
        r.t.prompt.queueButton(Prompt::Yes);
        r.t.prompt.queueButton(Prompt::Yes);
        EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}})), 4500);
        // Three prompts appear against two queued Yes answers: the connection message once, then
        // the print question twice.
        EXPECT_EQ(r.t.prompt.texts(),
                  (QStringList{QStringLiteral("Нет связи с ККТ"), question, question}));
        EXPECT_EQ(r.documents(QStringLiteral("continuePrint")).size(), 1);
        // The receipt is journaled as unprinted, and a single continue-print document follows it.
        EXPECT_FALSE(r.documents(QStringLiteral("sell")).last().value("printed").toBool());
        EXPECT_EQ(r.t.delay.waits, QList<int>{100});
    }
    {
        // Not closed by the register: cancelled, no total.
        AtolRig r;
        auto d = r.connected<TAtolFRV9>();
        // The register leaves the receipt open once after closing is requested.
        r.sim->settings().notClosedCount = 1;
        // This case returns 0, not a negative code, and leaves only a cancelled receipt behind.
        EXPECT_EQ(d->PrintCheck(makeSale({{QStringLiteral("Бинт"), 4500}})), 0);
        EXPECT_FALSE(r.sim->hasOpenReceipt());
        EXPECT_TRUE(r.documents(QStringLiteral("sell")).isEmpty());
        EXPECT_EQ(r.documents(QStringLiteral("cancelledReceipt")).size(), 1);
    }
}
