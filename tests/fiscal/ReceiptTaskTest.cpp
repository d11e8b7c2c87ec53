/*
 * Tests ReceiptTask, which turns sale data into the JSON task text sent to a register. Whole tasks
 * are compared line by line against expected text, because the layout and spacing are part of the
 * contract. They are also parsed with QJsonDocument to check values and escaping. Smaller tests
 * cover the taxation and VAT mapping, the prescription block, pay types and rouble formatting. The
 * rest cover reading extra lines and normalising and recognising marking codes. The local build
 * helper fixes the operator text and a default Sid.
 */
#include "FiscalFakes.h"

#include "fiscal/ReceiptTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString Operator = QStringLiteral("Фармацевт: Иванова И.И.");

// GTIN and serial of the test codes; the groups follow.
const QString Head = QStringLiteral("0104601234567890") + QStringLiteral("21ABCDEFGHIJKLM");
// 44 characters. It is the tail of the 92 group, so Code83 is 31 + 6 + 2 + 44 characters.
const QString Crypto = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3");
// Character 29, the group separator, which a normalised marking code carries between its groups.
const QChar GS(29);

// 31 characters of head plus a 6-character 93 group with its separator missing.
const QString Code37 = Head + QStringLiteral("93dGVz");
const QString Code83 = Head + QStringLiteral("91EE07") + QStringLiteral("92") + Crypto;

// Runs to the longer list; QStringList::value gives an empty string past the end. A missing or
// extra line therefore fails with its 1-based line number, instead of the whole texts being
// printed as one blob.
void expectSameLines(const QString &actual, const char *expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = QString::fromUtf8(expected).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i)
        EXPECT_EQ(a.value(i).toStdString(), e.value(i).toStdString()) << "line " << i + 1;
}

// On failure, the parse offset and the whole text are printed. An empty object is still returned,
// so later checks fail instead of crashing.
QJsonObject parsed(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset << "\n"
        << text.toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

QString build(const SaleCheckData &sale, const ReceiptExtras &extras, int taxSystem,
              ReceiptTask::Style style = ReceiptTask::Style::Register,
              const QString &sid = QStringLiteral("SID-77"))
{
    return ReceiptTask::build(sale, extras, sid, taxSystem, Operator, style);
}

} // namespace

TEST(ReceiptTask, PaperReceiptWithoutMarking)
{
    // 15050 kopecks is 150.5 roubles, and two of them give the amount 301. Tax system 0 gives
    // "envd".
    const SaleCheckData sale = makeSale({{QStringLiteral("Аспирин таб. 500мг №10"), 15050, 2}});
    const QString text = build(sale, ReceiptExtras(), 0);
    // Odd spacing, such as the trailing blank after the operator and the leading blank before
    // "Кассир:", is part of the expected text and must stay byte for byte.
    expectSameLines(text, R"json({
  "electronically": false,
  "taxationType": "envd",
  "items": [
  {
    "name": "Аспирин таб. 500мг №10",
    "propertiesItem": "mdlp&",
    "paymentMethod": "fullPayment",
    "paymentObject": "commodity",
    "piece": true,
    "price": 150.5,
    "quantity": 2.0,
    "department": 1,
    "measurementUnit": 0,
    "amount": 301,
    "infoDiscountAmount": 0,
    "tax": {
       "sum": 0,
       "type": "none"
    },
  "type": "position"
  }
  ],
  "operator": {
    "name": " Кассир: Фармацевт: Иванова И.И." 
  },
  "payments": [
   {
    "sum": 301,
    "type": "0"
   }
  ],
  "taxes": [],
  "type": "sell",
  "useVAT18": false,
  "validateMarkingCodes": true
  })json");
    const QJsonObject o = parsed(text);
    EXPECT_EQ(o.value("payments").toArray().at(0).toObject().value("type").toString(), "0");
}

TEST(ReceiptTask, ElectronicReceiptWithPrescriptionAndMarkedLine)
{
    // The sale's pay type 2 is written as payment type "1". Нурофен's tax 10 gives vat10. Бинт's
    // 13-digit barcode is not a marking code, so it gets no imcParams. The total is 150.5 + 450 =
    // 600.5.
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Нурофен"), 15050, 1, 1, 2, Code37, 10},
                  {QStringLiteral("Бинт"), 15000, 3, 1, 1, QStringLiteral("4607000000012"), 20}},
                 2);
    // The fields are in the order e-mail, series, number, date. A non-empty e-mail turns
    // "electronically" on, and the other three fill tag 1086 with the Sid.
    const ReceiptExtras extras{QStringLiteral("client@example.ru"), QStringLiteral("30-77"),
                               QStringLiteral("123456"), QStringLiteral("250115")};
    const QString text = build(sale, extras, 3);
    expectSameLines(text, R"json({
  "electronically": true, 
  "clientInfo": { "emailOrPhone": "client@example.ru" },
    "1084": [
      {
 "1085": "mdlp",
 "1086": "ps30-77&dn123456&dd250115&sidSID-77&"
      }
    ],
  "taxationType": "osn",
  "items": [
  {
    "name": "Нурофен",
    "propertiesItem": "mdlp&",
    "paymentMethod": "fullPayment",
    "paymentObject": "commodity",
    "piece": true,
    "price": 150.5,
    "quantity": 1.0,
    "department": 2,
    "measurementUnit": 0,
    "amount": 150.5,
    "infoDiscountAmount": 0,
    "imcParams": {
        "imcType": "auto",
        "imc": "MDEwNDYwMTIzNDU2Nzg5MDIxQUJDREVGR0hJSktMTR05M2RHVno=",
        "itemEstimatedStatus": "itemPieceSold",
        "imcModeProcessing": 0
    },
    "tax": {
       "sum": 0,
       "type": "vat10"
    },
  "type": "position"
  },
  {
    "name": "Бинт",
    "propertiesItem": "mdlp&",
    "paymentMethod": "fullPayment",
    "paymentObject": "commodity",
    "piece": true,
    "price": 150,
    "quantity": 3.0,
    "department": 1,
    "measurementUnit": 0,
    "amount": 450,
    "infoDiscountAmount": 0,
    "tax": {
       "sum": 0,
       "type": "vat20"
    },
  "type": "position"
  }
  ],
  "operator": {
    "name": " Кассир: Фармацевт: Иванова И.И." 
  },
  "payments": [
   {
    "sum": 600.5,
    "type": "1"
   }
  ],
  "taxes": [],
  "type": "sell",
  "useVAT18": false,
  "validateMarkingCodes": true
  })json");

    const QJsonObject o = parsed(text);
    EXPECT_EQ(o.value("clientInfo").toObject().value("emailOrPhone").toString(),
              "client@example.ru");
    EXPECT_EQ(o.value("1084").toArray().at(0).toObject().value("1086").toString(),
              "ps30-77&dn123456&dd250115&sidSID-77&");
    const QJsonArray items = o.value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    // The imc value is Base64 of the normalised code, so decoding it shows the separator restored
    // before the 93 group.
    const QByteArray imc = QByteArray::fromBase64(
        items.at(0).toObject().value("imcParams").toObject().value("imc").toString().toLatin1());
    EXPECT_EQ(QString::fromLatin1(imc), Head + GS + QStringLiteral("93dGVz"));
    EXPECT_FALSE(items.at(1).toObject().contains("imcParams"));
}

// An 83-character code sold as one part of a pack of ten. Its Base64 is longer
// than 76 characters and must stay on one line inside the JSON string.
TEST(ReceiptTask, LongCodeInPartOfPack)
{
    // 1505 kopecks is 15.05 roubles. One unit of a pack of ten becomes itemFractionalAmount
    // "1/10". Tax -100 gives "none", and tax system 1 gives usnIncome.
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Омепразол капс."), 1505, 1, 10, 2, Code83, -100}});
    const QString text = build(sale, ReceiptExtras(), 1);
    expectSameLines(text, R"json({
  "electronically": false,
  "taxationType": "usnIncome",
  "items": [
  {
    "name": "Омепразол капс.",
    "propertiesItem": "mdlp&",
    "paymentMethod": "fullPayment",
    "paymentObject": "commodity",
    "piece": true,
    "price": 15.05,
    "quantity": 1.0,
    "department": 2,
    "measurementUnit": 0,
    "amount": 15.05,
    "infoDiscountAmount": 0,
    "imcParams": {
        "imcType": "auto",
        "imc": "MDEwNDYwMTIzNDU2Nzg5MDIxQUJDREVGR0hJSktMTR05MUVFMDcdOTJNREV5TXpRMU5qYzRPV0ZpWTJSbFptZG9hV3ByYkcxdWIzQnhjbk4wZFhaMw==",
        "itemEstimatedStatus": "itemPieceSold",
        "itemFractionalAmount": "1/10",
        "imcModeProcessing": 0
    },
    "tax": {
       "sum": 0,
       "type": "none"
    },
  "type": "position"
  }
  ],
  "operator": {
    "name": " Кассир: Фармацевт: Иванова И.И." 
  },
  "payments": [
   {
    "sum": 15.05,
    "type": "0"
   }
  ],
  "taxes": [],
  "type": "sell",
  "useVAT18": false,
  "validateMarkingCodes": true
  })json");

    const QJsonObject item = parsed(text).value("items").toArray().at(0).toObject();
    const QString imc = item.value("imcParams").toObject().value("imc").toString();
    // A Base64 encoder that wraps at 76 characters would put a line break inside the string; the
    // check rules that out.
    EXPECT_FALSE(imc.contains(QLatin1Char('\n')));
    EXPECT_EQ(QString::fromLatin1(QByteArray::fromBase64(imc.toLatin1())),
              Head + GS + QStringLiteral("91EE07") + GS + QStringLiteral("92") + Crypto);
}

// The no-register driver's reduced task: always paper, no prescription block,
// no "propertiesItem", integer quantity, no fractional amount.
TEST(ReceiptTask, NoRegisterStyle)
{
    // Even with an e-mail and prescription data present, this style stays on paper and drops the
    // 1084 block. It writes quantity as "1" rather than "1.0". Tax 0 maps to vat0, and tax system
    // 2 to usnIncomeOutcome.
    const SaleCheckData sale =
        makeSale({{QStringLiteral("Омепразол капс."), 1505, 1, 10, 2, Code37, 0}});
    const ReceiptExtras extras{QStringLiteral("client@example.ru"), QStringLiteral("30-77"),
                               QStringLiteral("123456"), QStringLiteral("250115")};
    const QString text = build(sale, extras, 2, ReceiptTask::Style::NoRegister);
    expectSameLines(text, R"json({
  "electronically": false,
  "taxationType": "usnIncomeOutcome",
  "items": [
  {
    "name": "Омепразол капс.",
    "paymentMethod": "fullPayment",
    "paymentObject": "commodity",
    "piece": true,
    "price": 15.05,
    "quantity": 1,
    "department": 2,
    "measurementUnit": 0,
    "amount": 15.05,
    "infoDiscountAmount": 0,
    "imcParams": {
        "imcType": "auto",
        "imc": "MDEwNDYwMTIzNDU2Nzg5MDIxQUJDREVGR0hJSktMTR05M2RHVno=",
        "itemEstimatedStatus": "itemPieceSold",
        "imcModeProcessing": 0
    },
    "tax": {
       "sum": 0,
       "type": "vat0"
    },
  "type": "position"
  }
  ],
  "operator": {
    "name": " Кассир: Фармацевт: Иванова И.И." 
  },
  "payments": [
   {
    "sum": 15.05,
    "type": "0"
   }
  ],
  "taxes": [],
  "type": "sell",
  "useVAT18": false,
  "validateMarkingCodes": true
  })json");
    parsed(text);
}

TEST(ReceiptTask, PrescriptionBlockNeedsASeries)
{
    const SaleCheckData sale = makeSale({{QStringLiteral("Феназепам"), 10000, 1}});
    struct Case
    {
        ReceiptExtras extras;
        // A null pointer means the 1084 block must be absent.
        const char *line1086; // nullptr: no block
    };
    // A series alone is enough, with empty number and date written as empty fields. A missing
    // series, or one of blanks only, drops the block even when a number is given.
    const Case cases[] = {
        {{{}, QStringLiteral("ЛР"), {}, {}}, " \"1086\": \"psЛР&dn&dd&sidSID-77&\""},
        {{{}, QStringLiteral("ЛР"), QStringLiteral("77"), QStringLiteral("250115")},
         " \"1086\": \"psЛР&dn77&dd250115&sidSID-77&\""},
        {{{}, {}, QStringLiteral("77"), QStringLiteral("250115")}, nullptr},
        {{{}, QStringLiteral("   "), QStringLiteral("77"), {}}, nullptr},
    };
    for (const Case &c : cases) {
        const QString text = build(sale, c.extras, 0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (c.line1086) {
            // With no e-mail, the block follows "electronically" directly, at index 2. Its 1086
            // line is three lines further and the closing bracket five.
            const qsizetype at = lines.indexOf(QStringLiteral("    \"1084\": ["));
            ASSERT_EQ(at, 2) << text.toStdString();
            EXPECT_EQ(lines.at(at + 3).toStdString(), c.line1086);
            EXPECT_EQ(lines.at(at + 5), QStringLiteral("    ],"));
        } else {
            EXPECT_FALSE(text.contains(QStringLiteral("1084"))) << text.toStdString();
        }
        parsed(text);
    }
}

TEST(ReceiptTask, TaxationLineBySystem)
{
    const SaleCheckData sale = makeSale({{QStringLiteral("Бинт"), 5000, 1}});
    const struct
    {
        int system;
        const char *line; // nullptr: no line
    } cases[] = {
        {0, "  \"taxationType\": \"envd\","},
        {1, "  \"taxationType\": \"usnIncome\","},
        {2, "  \"taxationType\": \"usnIncomeOutcome\","},
        {3, "  \"taxationType\": \"osn\","},
        {4, nullptr},
        {-1, nullptr},
    };
    for (const auto &c : cases) {
        const QString text = build(sale, ReceiptExtras(), c.system);
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (c.line)
            EXPECT_EQ(lines.at(2).toStdString(), c.line) << c.system;
        else
            EXPECT_FALSE(text.contains(QStringLiteral("taxationType"))) << c.system;
        // The items array follows right after, at index 3 with a taxation line and at index 2
        // without one.
        EXPECT_EQ(lines.at(c.line ? 3 : 2), QStringLiteral("  \"items\": [")) << c.system;
        parsed(text);
    }
}

TEST(ReceiptTask, VatTypeByRate)
{
    const struct
    {
        int tax;
        const char *type;
    } cases[] = {{0, "vat0"},  {10, "vat10"},  {18, "vat20"}, {20, "vat20"},
                 {-1, "none"}, {-100, "none"}, {5, "none"},   {22, "none"}};
    for (const auto &c : cases) {
        const SaleCheckData sale = makeSale({{QStringLiteral("Бинт"), 5000, 1, 1, 1, {}, c.tax}});
        const QJsonObject item =
            parsed(build(sale, ReceiptExtras(), 3)).value("items").toArray().at(0).toObject();
        EXPECT_EQ(item.value("tax").toObject().value("type").toString().toStdString(), c.type)
            << c.tax;
    }
}

TEST(ReceiptTask, PayTypeIsShiftedByOne)
{
    // The payment type is written as payType - 1, so 1 gives "0" and 7 gives "6".
    for (int payType : {1, 2, 3, 7}) {
        const SaleCheckData sale = makeSale({{QStringLiteral("Бинт"), 5000, 1}}, payType);
        const QJsonObject o = parsed(build(sale, ReceiptExtras(), 0));
        EXPECT_EQ(o.value("payments").toArray().at(0).toObject().value("type").toString(),
                  QString::number(payType - 1));
    }
}

// Names, e-mail, operator, prescription values and Sid are data, not JSON:
// a backslash, a double quote or a control character must not break the task.
TEST(ReceiptTask, InsertedTextsAreEscaped)
{
    // The name carries a double quote, a backslash, a tab, control character 1 and a line break.
    // Each must come back unchanged after parsing.
    const QString name = QStringLiteral("Капли \"Назол\" 10\\20 мл\tуп.\x01\n");
    const QString email = QStringLiteral("a\"b@example.ru");
    const QString series = QStringLiteral("Л\\Р");
    const QString sid = QStringLiteral("S\"1");
    const QString op = QStringLiteral("Фармацевт\\1: \"Петров\"");
    const SaleCheckData sale = makeSale({{name, 5000, 1}});
    const QString text = ReceiptTask::build(sale, {email, series, QStringLiteral("7"), {}}, sid, 0,
                                            op, ReceiptTask::Style::Register);
    const QJsonObject o = parsed(text);
    EXPECT_EQ(o.value("items").toArray().at(0).toObject().value("name").toString(), name);
    EXPECT_EQ(o.value("clientInfo").toObject().value("emailOrPhone").toString(), email);
    EXPECT_EQ(o.value("1084").toArray().at(0).toObject().value("1086").toString(),
              QStringLiteral("ps") + series + QStringLiteral("&dn7&dd&sid") + sid +
                  QStringLiteral("&"));
    EXPECT_EQ(o.value("operator").toObject().value("name").toString(),
              QStringLiteral(" Кассир: ") + op);
    // One text line per task line: the escaped line break stays inside its string.
    EXPECT_TRUE(text.split(QLatin1Char('\n'))
                    .contains(QStringLiteral(
                        "    \"name\": \"Капли \\\"Назол\\\" 10\\\\20 мл\\tуп.\\u0001\\n\",")));
}

TEST(ReceiptTask, EmptyCheckAndUnequalListsAreHandled)
{
    // An empty sale still yields a valid task, with no items and a single payment of 0.
    const QString empty = build(makeSale({}), ReceiptExtras(), 0);
    const QJsonObject o = parsed(empty);
    EXPECT_TRUE(o.value("items").toArray().isEmpty());
    EXPECT_EQ(o.value("payments").toArray().at(0).toObject().value("sum").toDouble(), 0.0);

    SaleCheckData sale = makeSale({{QStringLiteral("Бинт"), 5000, 1}});
    // With Prices shorter than the other lists, build returns an empty string instead of a task.
    sale.Prices.clear();
    EXPECT_TRUE(build(sale, ReceiptExtras(), 0).isEmpty());
}

TEST(ReceiptTask, RublesInShortestForm)
{
    const struct
    {
        qint64 kopecks;
        const char *text;
    } cases[] = {{15050, "150.5"},
                 {15000, "150"},
                 {5, "0.05"},
                 {10, "0.1"},
                 {0, "0"},
                 {-15050, "-150.5"},
                 {123456789012LL, "1234567890.12"},
                 {5000000000LL, "50000000"}};
    for (const auto &c : cases)
        EXPECT_EQ(ReceiptTask::rublesText(c.kopecks).toStdString(), c.text) << c.kopecks;
}

// Line amounts and the total are exact 64-bit products, even past 32 bits.
TEST(ReceiptTask, LargeAmountsDoNotOverflow)
{
    // 2000000000 kopecks is 20,000,000 roubles. Three of them make 6,000,000,000 kopecks, past the
    // 32-bit range, printed as 60000000. The five units together give 100000000.
    const SaleCheckData sale = makeSale(
        {{QStringLiteral("Аппарат"), 2000000000, 3}, {QStringLiteral("Аппарат"), 2000000000, 2}});
    const QStringList lines = build(sale, ReceiptExtras(), 0).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("    \"amount\": 60000000,")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    \"sum\": 100000000,")));
}

TEST(ReceiptTask, ReadsExtras)
{
    // Lines are key=value. Blanks around the key and the value are trimmed. Lines with other keys,
    // no '=' or no text are skipped. An empty rec_dn still sets the number to "".
    const QStringList extras = {QStringLiteral("  email= client@example.ru "),
                                QStringLiteral("num_doc=15"),
                                QStringLiteral("data_doc=15.01.2026"),
                                QStringLiteral("rec_ps=30-77"),
                                QStringLiteral("rec_dn="),
                                QStringLiteral("rec_dd= 250115"),
                                QStringLiteral("Сумма скидки       12.50  руб."),
                                QString()};
    const ReceiptExtras r = ReceiptTask::readExtras(extras);
    EXPECT_EQ(r.email, "client@example.ru");
    EXPECT_EQ(r.series, "30-77");
    EXPECT_EQ(r.number, "");
    EXPECT_EQ(r.date, "250115");

    const ReceiptExtras none =
        ReceiptTask::readExtras({QStringLiteral("num_doc=1"), QStringLiteral("xemail=a@b.ru")});
    EXPECT_TRUE(none.email.isEmpty());
    EXPECT_TRUE(none.series.isEmpty());
}

TEST(MarkingCode, Normalisation)
{
    // A lost separator is restored before a 93 group at position 31, or before 91 and 92 groups in
    // an 83-character code. One or two '%' in place of a separator are turned into a single GS.
    // Codes of 31 or 36 characters, and the empty string, come back unchanged.
    const QString gs(GS);
    const struct
    {
        const char *what;
        QString code;
        QString normalised;
    } cases[] = {
        {"37 characters, 93 group, separator lost", Code37, Head + gs + QStringLiteral("93dGVz")},
        {"38 characters, separator replaced", Head + QStringLiteral("%93dGVz"),
         Head + gs + QStringLiteral("93dGVz")},
        {"91 and 92 groups, one substitute each", Head + QStringLiteral("%91EE07%92") + Crypto,
         Head + gs + QStringLiteral("91EE07") + gs + QStringLiteral("92") + Crypto},
        {"91 and 92 groups, two substitutes each", Head + QStringLiteral("%%91EE07%%92") + Crypto,
         Head + gs + QStringLiteral("91EE07") + gs + QStringLiteral("92") + Crypto},
        {"83 characters, separators lost", Code83,
         Head + gs + QStringLiteral("91EE07") + gs + QStringLiteral("92") + Crypto},
        {"38 characters, too short for a 92 group", Head + QStringLiteral("%91EE07"),
         Head + gs + QStringLiteral("%91EE0") + gs + QStringLiteral("7")},
        {"31 characters", Head, Head},
        {"36 characters", Head + QStringLiteral("93dGV"), Head + QStringLiteral("93dGV")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReceiptTask::normaliseMarkingCode(c.code).toStdString(),
                  c.normalised.toStdString())
            << c.what;
}

TEST(MarkingCode, MarkedLinesHaveLongCodes)
{
    // An empty string, a 13-digit barcode and 30 characters are rejected, while the 31-character
    // head alone is accepted.
    EXPECT_FALSE(ReceiptTask::isMarkingCode(QString()));
    EXPECT_FALSE(ReceiptTask::isMarkingCode(QStringLiteral("4607000000012")));
    EXPECT_FALSE(ReceiptTask::isMarkingCode(QString(30, QLatin1Char('1'))));
    EXPECT_TRUE(ReceiptTask::isMarkingCode(Head));
}
