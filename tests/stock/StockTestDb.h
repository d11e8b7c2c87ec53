/*
 * Declares the stock seeding helper and the conversions it uses to bind Quantity, Money and
 * strings. Lot carries defaults so a test sets only what it checks; trade 101 and fabr 201 match
 * ids the tests register with addName and addMaker.
 */
#pragma once

#include "common/Decimal.h"
#include "data/fb/Fb.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

// Writes the stock tables of a test database, one committed transaction per
// call.
class StockTestDb
{
public:
    using Binds = std::vector<std::pair<QString, fb::Value>>;

    struct Lot
    {
        // Stays 0 unless set to an id from addDocument.
        int document = 0;
        int trade = 101;
        int fabr = 201;
        Quantity qnt = Quantity(5);
        Money price = Money(100);
        int fasovka = 1;
        int fasovkaPack = 1;
        QString ean13;
        QString eanReserved;
        QString eanInternal;
        QString series;
        QString gtin;
        // A default, invalid date is written as NULL.
        QDate gdate;
    };

    explicit StockTestDb(fb::Attachment &att) : m_att(att) {}

    void exec(const QString &sql, const Binds &binds = {});
    qint64 scalar(const QString &sql, const Binds &binds = {});

    void addName(int serverId, const QString &name);
    void addMaker(int serverId, const QString &name);
    void addMnn(int trade, int fabr, const QString &mnn);
    void addStorage(int id, bool local);
    int addDocument(int storage = 1, int status = 3);
    int addLot(const Lot &lot);
    int addCode(int lot, const QString &gtin, const QString &serial, const QString &dataMatrix);
    int addCheck(int state);
    void addLine(int check, int lot, Quantity qnt, int hsId = 0);
    void setCheckState(int check, int state);

    Quantity balance(int lot);
    Quantity reserved(int lot);

    // Quantity goes as its raw integer with scale 4, Money with scale 2; the overloads are chosen
    // by argument type.
    static fb::Value value(Quantity q) { return fb::ScaledInt{q.raw(), 4}; }
    static fb::Value value(Money m) { return fb::ScaledInt{m.raw(), 2}; }
    static fb::Value text(const QString &s)
    {
        // A null QString becomes SQL NULL, while an empty non-null string is stored as empty text.
        return s.isNull() ? fb::Value(fb::Null{}) : fb::Value(s);
    }

private:
    // Borrowed, not owned; the attachment must outlive this helper.
    fb::Attachment &m_att;
};
