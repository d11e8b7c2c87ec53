#pragma once

#include "common/Decimal.h"
#include "data/fb/Fb.h"

#include <QString>

#include <utility>
#include <vector>

// Writes and reads the stock tables of a test database, one committed
// transaction per call.
class StockDb
{
public:
    using Binds = std::vector<std::pair<QString, fb::Value>>;

    explicit StockDb(fb::Attachment &att) : m_att(att) {}

    void exec(const QString &sql, const Binds &binds = {});
    // The first column of the first row; Null when there is no row.
    fb::Value scalar(const QString &sql, const Binds &binds = {});
    int scalarInt(const QString &sql, const Binds &binds = {});

    int addDocument(int storage = 1, int status = 3);
    int addLot(int document, Quantity qnt, int fasovka = 1, Money price = Money(100));
    int addCode(int lot, const QString &serial);
    // An open check of this attachment; returns its id.
    int openCheck();
    // A new line (update or insert matching the line identity); returns its id.
    int addLine(int check, int lot, Quantity qnt, int hsId = 0, Money price = Money(100),
                Money discount = Money(0));
    void setState(int check, int state);

    Quantity balance(int lot);
    Quantity reserved(int lot);

    static fb::Value value(Quantity q) { return fb::ScaledInt{q.raw(), 4}; }
    static fb::Value value(Money m) { return fb::ScaledInt{m.raw(), 2}; }

private:
    fb::Attachment &m_att;
};
