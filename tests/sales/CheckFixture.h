/*
 * Shared scaffolding for the CheckModel tests. RecordingHost plays the model's host: it captures
 * every log message and answers amount prompts from a queue. CheckFixture prepares the test
 * database in SetUp with one storage, two goods names, a maker and a document. It then builds the
 * model on that attachment and host, with fixed user and storage settings. The helpers add batches
 * on that document and marked units, or read balances and single values, each through a new
 * StockTestDb over the same attachment, so SetUp must run first.
 */
#pragma once

#include "../stock/StockTestDb.h"
#include "sales/CheckModel.h"
#include "support/TestDatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

// Records the work log and answers the amount dialog from a queue.
class RecordingHost : public CheckHost
{
public:
    void log(const QString &message) override { logLines << message; }
    // Each call counts as one prompt even when the queue is empty. Answers are taken front to
    // back, and an empty queue gives nullopt just as a cancelled dialog would.
    std::optional<Money> askAmount() override
    {
        ++amountAsked;
        if (amounts.empty())
            return std::nullopt;
        const auto v = amounts.front();
        amounts.pop_front();
        return v;
    }

    QStringList logLines;
    // Queued answers, where a nullopt entry is a cancel.
    std::deque<std::optional<Money>> amounts;
    int amountAsked = 0;
};

// A database with one storage, two goods names and a posted invoice.
class CheckFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before its body runs against an invalid
        // database.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Йод 5% р-р"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        m_doc = s.addDocument(1, 3);
        // The model shares the fixture's attachment and host, so helper writes and model actions
        // meet the same connection and the recorded log.
        m_model = std::make_unique<CheckModel>(m_att, m_host);
        m_model->settings().userId = 1;
        m_model->settings().userName = QStringLiteral("Иванова");
        m_model->settings().storageId = 1;
        m_model->settings().discountOnGnvls = false;
    }

    struct LotSpec
    {
        Quantity qnt = Quantity(5);
        Money price = Money(100);
        bool gnvls = false;
        int fasovka = 1;
        int trade = 101;
        Decimal<2> ownDiscount;
    };
    // Inserts a batch on m_doc, then sets its GNVLS flag and own discount with a separate UPDATE.
    // The discount is bound as its raw value with scale 2.
    int lot(const LotSpec &spec)
    {
        StockTestDb s(m_att);
        StockTestDb::Lot l;
        l.document = m_doc;
        l.qnt = spec.qnt;
        l.price = spec.price;
        l.fasovka = spec.fasovka;
        l.trade = spec.trade;
        const int id = s.addLot(l);
        s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET GNVLS = :G, DISCOUNT_PROC = :D "
                              "WHERE ID = :ID"),
               {{"G", int64_t(spec.gnvls ? 1 : 0)},
                {"D", fb::ScaledInt{spec.ownDiscount.raw(), 2}},
                {"ID", int64_t(id)}});
        return id;
    }
    int lot() { return lot(LotSpec{}); }
    // The full code string is the fixed prefix followed by the serial, so distinct serials give
    // distinct codes. The returned unit id is what tests pass as the hsId of AddPosition.
    int code(int lotId, const QString &serial)
    {
        return StockTestDb(m_att).addCode(lotId, QStringLiteral("04601234567890"), serial,
                                          QStringLiteral("0104601234567890215") + serial);
    }
    Quantity balance(int lotId) { return StockTestDb(m_att).balance(lotId); }
    qint64 scalar(const QString &sql, const StockTestDb::Binds &binds = {})
    {
        return StockTestDb(m_att).scalar(sql, binds);
    }
    // Gives 0 when the model has no line for that batch and unit; callers pass the result on as a
    // line id.
    int lineId(int lotId, int hsId = 0)
    {
        const CheckLine *l = m_model->lineOfBatch(lotId, hsId);
        return l ? l->id : 0;
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    RecordingHost m_host;
    std::unique_ptr<CheckModel> m_model;
    int m_doc = 0;
};
