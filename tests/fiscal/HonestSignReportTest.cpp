/*
 * Tests the marking report at two levels. The standalone tests pass a hand-built Document to
 * HonestSignReport::documentText and check the CRLF-separated XML rows, the zone offset in the
 * operation date, when sold_part appears and how values are escaped. The fixture tests use the
 * KKMRig database: paidCheck and lot build paid checks and lots, run() turns this register's
 * unsent checks into queued documents and flags, and queued() counts the queue table. The last
 * test reaches the same work through KKMReports::sendHonestSign and checks its prompt.
 */
#include "KKMRig.h"

#include "fiscal/HonestSignReport.h"

#include <QXmlStreamReader>

namespace {

// Builds the shared check with two marked lines, one whole unit and 2 of a pack of 10, so both
// kinds of detail row appear.
HonestSignReport::Document twoMarkedLines()
{
    HonestSignReport::Document d;
    d.subjectId = QStringLiteral("00000000012345");
    // At 14:07:09 on 5 March in Europe/Samara this is written as 2026-03-05T14:07:09+04:00, and
    // the same date gives the doc_date 05.03.2026.
    d.dtCheck = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    d.docNum = 312;
    HonestSignReport::Line whole;
    whole.gtin = QStringLiteral("04601234567890");
    // The sgtin row is this GTIN followed directly by the serial, with no separator.
    whole.serial = QStringLiteral("5B1cD2eF3gH4i");
    // Parsed from "250.5" and written back as 250.5: the expected rows carry no padding zeros,
    // just as 300 stays 300.
    whole.price = Decimal<2>::fromString(QStringLiteral("250.5"));
    whole.vat = Decimal<4>::fromString(QStringLiteral("25.05"));
    whole.qntSale = Decimal<4>(1);
    whole.pack = 1;
    HonestSignReport::Line part;
    part.gtin = QStringLiteral("04607654321098");
    part.serial = QStringLiteral("abcDEF1234567");
    part.price = Decimal<2>(300);
    part.vat = Decimal<4>(30);
    part.qntSale = Decimal<4>(2);
    // Selling 2 of a pack of 10 produces the sold_part row 2/10, while the whole line with pack 1
    // gets none.
    part.pack = 10;
    d.lines = {whole, part};
    return d;
}

// The document rows as the marking system's scheme 511 has them.
TEST(HonestSignDocument, TwoMarkedLinesLineByLine)
{
    // The zone is passed in rather than read from the machine, so the offset in the rows is always
    // +04:00.
    const QString text =
        HonestSignReport::documentText(twoMarkedLines(), QTimeZone("Europe/Samara"));
    const QStringList expected = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<documents session_ui=\"1\" version=\"1.35\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"),
        QStringLiteral(" <retail_sale action_id=\"511\">"),
        QStringLiteral("  <subject_id>00000000012345</subject_id>"),
        QStringLiteral("  <operation_date>2026-03-05T14:07:09+04:00</operation_date>"),
        QStringLiteral("   <sales>"),
        QStringLiteral("    <union>"),
        QStringLiteral("     <detail>"),
        QStringLiteral("      <sgtin>046012345678905B1cD2eF3gH4i</sgtin>"),
        QStringLiteral("      <cost>250.5</cost>"),
        QStringLiteral("      <vat_value>25.05</vat_value>"),
        QStringLiteral("     </detail>"),
        QStringLiteral("     <detail>"),
        QStringLiteral("      <sgtin>04607654321098abcDEF1234567</sgtin>"),
        QStringLiteral("      <cost>300</cost>"),
        QStringLiteral("      <vat_value>30</vat_value>"),
        QStringLiteral("      <sold_part>2/10</sold_part>"),
        QStringLiteral("     </detail>"),
        QStringLiteral("     <sale_docs>"),
        QStringLiteral("      <doc_type>1</doc_type>"),
        QStringLiteral("      <doc_name>cheque</doc_name>"),
        QStringLiteral("      <doc_number>312</doc_number>"),
        QStringLiteral("      <doc_date>05.03.2026</doc_date>"),
        QStringLiteral("     </sale_docs>"),
        QStringLiteral("    </union>"),
        QStringLiteral("   </sales>"),
        QStringLiteral(" </retail_sale>"),
        QStringLiteral("</documents>"),
    };
    // Splitting on CRLF and comparing row by row names the first row that differs; the ASSERT on
    // the count stops the test before it indexes past either list.
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), expected.size()) << text.toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i;
    // The whole-text comparison also pins the exact text, separators included.
    EXPECT_EQ(text, expected.join(QStringLiteral("\r\n")));
}

// The offset written is that of the check's time in the pharmacy's zone.
TEST(HonestSignDocument, OffsetOfTheTimeWritten)
{
    struct Case
    {
        const char *zone;
        QDate date;
        const char *offset;
    };
    // Berlin in winter and in summer gives +01:00 and +02:00, so the offset is taken for the given
    // time and not once per zone; Kolkata covers a half-hour offset and New York a negative one.
    const Case cases[] = {
        {"Europe/Samara", QDate(2026, 1, 10), "+04:00"},
        {"Europe/Moscow", QDate(2026, 1, 10), "+03:00"},
        {"Asia/Yekaterinburg", QDate(2026, 7, 10), "+05:00"},
        {"Europe/Berlin", QDate(2026, 1, 10), "+01:00"},
        {"Europe/Berlin", QDate(2026, 7, 10), "+02:00"},
        {"Asia/Kolkata", QDate(2026, 7, 10), "+05:30"},
        {"America/New_York", QDate(2026, 1, 10), "-05:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        // Noon on the case's date is the local time whose offset is asked for.
        EXPECT_EQ(HonestSignReport::utcOffset(QDateTime(c.date, QTime(12, 0)), zone),
                  QString::fromLatin1(c.offset));
    }
}

// A line writes its sold part only when it is a part of a pack.
TEST(HonestSignDocument, SoldPartOnlyForPartsOfAPack)
{
    struct Case
    {
        int qnt;
        int pack;
        bool soldPart;
    };
    // Of these cases only 2 of a pack of 10 is a part; a full pack of 10, 1 of 1 and 3 of 1 must
    // all leave the row out.
    const Case cases[] = {{2, 10, true}, {10, 10, false}, {1, 1, false}, {3, 1, false}};
    for (const Case &c : cases) {
        HonestSignReport::Document d = twoMarkedLines();
        // Only the first line is kept; otherwise the second line's own 2/10 part would put a
        // sold_part into every case.
        d.lines.resize(1);
        d.lines[0].qntSale = Decimal<4>(c.qnt);
        d.lines[0].pack = c.pack;
        const QString text = HonestSignReport::documentText(d, QTimeZone("Europe/Samara"));
        EXPECT_EQ(
            text.contains(QStringLiteral("<sold_part>%1/%2</sold_part>").arg(c.qnt).arg(c.pack)),
            c.soldPart)
            << c.qnt << "/" << c.pack;
        // Checking the bare tag also catches a sold_part written with numbers other than qnt/pack.
        EXPECT_EQ(text.contains(QStringLiteral("sold_part")), c.soldPart);
    }
}

// Markup characters in values are escaped and characters XML cannot carry
// are left out: the document always parses and gives the values back.
TEST(HonestSignDocument, SpecialCharactersGiveValidXml)
{
    HonestSignReport::Document d = twoMarkedLines();
    // The literal is split because a hex escape swallows every following hex digit, so "\x1d2"
    // would be a single character. The 0x1D control character cannot appear in XML 1.0 and must
    // vanish, while & < > " ' must be escaped.
    d.lines[0].serial = QStringLiteral("A&B<1>\"'\x1d"
                                       "2");
    d.subjectId = QStringLiteral("R&D <point>");
    const QString text = HonestSignReport::documentText(d, QTimeZone("Europe/Samara"));
    // Reading the text back proves it parses and that unescaping returns the original values.
    QXmlStreamReader xml(text);
    QStringList sgtins;
    QString subject;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sgtin"))
            sgtins << xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("subject_id"))
            subject = xml.readElementText();
    }
    // Checked after the loop because an error makes atEnd() true early, so a broken document would
    // otherwise pass with empty values.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The expected sgtin is the GTIN plus the serial with only the control character dropped.
    EXPECT_EQ(sgtins.value(0), QStringLiteral("04601234567890A&B<1>\"'2"));
    EXPECT_EQ(subject, QStringLiteral("R&D <point>"));
}

// Fixture on the KKMRig database that builds paid checks and lots for HonestSignReport::run.
class HonestSignReportTest : public KKMRig
{
protected:
    // A paid check with its lines: (lot, hs code id, quantity, discount percent).
    struct LineSpec
    {
        int lot;
        int hs;
        int qnt;
        int discount = 0;
    };
    // Adds a check and one TBL_CHECK_LINES row per spec at price 30. It then sets state 3, the
    // register number, DOC_NUM 77 and a fixed time, and returns the check's id. An hs of 0 makes
    // the line unmarked.
    int paidCheck(const QString &kkm, const std::vector<LineSpec> &lines)
    {
        const int id = m_s.addCheck(1);
        for (const LineSpec &l : lines)
            m_s.exec(QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, "
                                    "PRICE_SALE, QNT_SALE, DISCOUNT_PROC, HS_ID) VALUES (:C, "
                                    ":LOT, 30, :Q, :D, :HS)"),
                     {{"C", int64_t(id)},
                      {"LOT", int64_t(l.lot)},
                      {"Q", int64_t(l.qnt)},
                      {"D", int64_t(l.discount)},
                      {"HS", int64_t(l.hs)}});
        m_s.exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = 3, NUM_KKM = :K, DOC_NUM = 77, "
                                "DT_CHECK = '2026-03-05 14:07:09' WHERE ID = :ID"),
                 {{"K", kkm}, {"ID", int64_t(id)}});
        return id;
    }
    // Makes a lot of 100 on a new incoming document, using pack for both fasovka fields. NDS is
    // set by a separate update after addLot; an nds of -1 is used for a line without VAT.
    int lot(int pack, int nds)
    {
        StockTestDb::Lot l;
        l.document = m_s.addDocument(1, 3);
        l.qnt = Quantity(100);
        l.fasovkaPack = pack;
        l.fasovka = pack;
        const int id = m_s.addLot(l);
        m_s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET NDS = :N WHERE ID = :ID"),
                 {{"N", int64_t(nds)}, {"ID", int64_t(id)}});
        return id;
    }
    // Counts queued rows over all checks, not just this register's.
    qint64 queued() { return scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOC_TO_SEND_TO_HS")); }
};

TEST_F(HonestSignReportTest, QueuesMarkedChecksAndFlagsAllOfThisRegister)
{
    const QString mine = m_kkm.number;
    // A single unit at 10 % VAT, a pack of 10 with NDS -1, and a plain single unit at 20 % that is
    // only used on lines without a code.
    const int wholeLot = lot(1, 10);
    const int partLot = lot(10, -1);
    const int plainLot = lot(1, 20);
    // The & in this serial checks escaping in a document built from the database.
    const int code1 = m_s.addCode(wholeLot, QStringLiteral("04601234567890"),
                                  QStringLiteral("AAA&BBB"), QStringLiteral("dm1"));
    const int code2 = m_s.addCode(partLot, QStringLiteral("04607654321098"), QStringLiteral("CCC"),
                                  QStringLiteral("dm2"));
    // The marked check has two coded lines and one plain line, the unmarked check has only a plain
    // line, and other belongs to another register and must be left alone.
    const int marked =
        paidCheck(mine, {{wholeLot, code1, 1, 10}, {partLot, code2, 2}, {plainLot, 0, 1}});
    const int unmarked = paidCheck(mine, {{plainLot, 0, 2}});
    const int other = paidCheck(QStringLiteral("0009999999"), {{wholeLot, 0, 1}});

    HonestSignReport report(m_att, QTimeZone("Europe/Samara"));
    const HonestSignReport::Result r = report.run(mine);
    // One document, for the marked check only, but two flags: a check of this register without
    // coded lines is flagged with no document, and the other register's check gets neither.
    EXPECT_EQ(r.documents, 1);
    EXPECT_EQ(r.flagged, 2);

    fb::Transaction tr = m_att.startTransaction();
    // Exactly one queue row must exist, with status 1, the marked check's id and scheme 511.
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT BODY_DOC, STATUS_DOC, DOCUMENT_ID, SHEMA_ID FROM "
                                    "TBL_DOC_TO_SEND_TO_HS"));
    ASSERT_TRUE(st.next());
    const QString body = st.row().toString(0);
    EXPECT_EQ(st.row().toInt(1), 1);
    EXPECT_EQ(st.row().toInt(2), marked);
    EXPECT_EQ(st.row().toInt(3), 511);
    EXPECT_FALSE(st.next());
    // The statement is closed before the commit that ends its transaction.
    st.close();
    tr.commit();
    // 30 less 10 % for a pack of 1 with 10 % VAT; 30 a part of a pack of 10 without VAT
    const QStringList details = {
        QStringLiteral("      <sgtin>04601234567890AAA&amp;BBB</sgtin>"),
        QStringLiteral("      <cost>27</cost>"),
        QStringLiteral("      <vat_value>2.7</vat_value>"),
        QStringLiteral("      <sgtin>04607654321098CCC</sgtin>"),
        QStringLiteral("      <cost>300</cost>"),
        QStringLiteral("      <vat_value>0</vat_value>"),
        QStringLiteral("      <sold_part>2/10</sold_part>"),
        QStringLiteral("  <subject_id>00000000012345</subject_id>"),
        QStringLiteral("  <operation_date>2026-03-05T14:07:09+04:00</operation_date>"),
        QStringLiteral("      <doc_number>77</doc_number>"),
    };
    // Rows are matched by membership, so the order of the two details is not asserted. The
    // expected 2.7 is 10 % of 27, the 300 is 30 times the pack of 10, and NDS -1 gives a vat_value
    // of 0.
    const QStringList rows = body.split(QStringLiteral("\r\n"));
    for (const QString &d : details)
        EXPECT_TRUE(rows.contains(d)) << d.toStdString() << "\n" << body.toStdString();
    // The plain line gets no detail, so there are exactly two detail rows.
    EXPECT_EQ(rows.filter(QStringLiteral("<detail>")).size(), 2);
    QXmlStreamReader xml(body);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // Reads the SENDED_TO_HS flag of one check.
    const auto flag = [&](int id) {
        return scalar(QStringLiteral("SELECT SENDED_TO_HS FROM TBL_CHECK WHERE ID = :ID"),
                      {{"ID", int64_t(id)}});
    };
    EXPECT_EQ(flag(marked), 1);
    EXPECT_EQ(flag(unmarked), 1);
    EXPECT_EQ(flag(other), 0);

    // a second run finds nothing left
    const HonestSignReport::Result again = report.run(mine);
    // Flagged checks are skipped by the next run, so it adds no document and no flag, and the
    // queue still holds its single row.
    EXPECT_EQ(again.documents, 0);
    EXPECT_EQ(again.flagged, 0);
    EXPECT_EQ(queued(), 1);
}

TEST_F(HonestSignReportTest, TheButtonTellsWhatWasQueued)
{
    // KKMReports runs the same report behind the button and shows the counts in a prompt.
    KKMReports reports(m_att, m_env.prompt, links());
    // A code id of 0 makes the check unmarked, so the prompt shows 0 documents and 1 check
    // flagged, and the queue stays empty.
    paidCheck(m_kkm.number, {{lot(1, 10), 0, 1}});
    EXPECT_TRUE(reports.sendHonestSign(m_kkm));
    EXPECT_EQ(m_env.prompt.texts(),
              QStringList{QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА сформирован: документов в "
                                         "очереди 0, чеков отмечено 1.")});
    EXPECT_EQ(queued(), 0);
}

} // namespace
