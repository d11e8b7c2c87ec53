#pragma once

#include "common/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace fb {
class Attachment;
} // namespace fb

// The named optional conditions of the sold-checks list, each switched on or
// off before the list opens. Only fixed texts go into the statement; the
// dates, the user and the pay type are bound.
struct ChekListConditions
{
    int storageId = 0;
    std::optional<QDate> fromData; // FromData
    std::optional<QDate> toData;   // ToData
    int userId = -1;               // ByUser when above 0
    bool byTypePayOnKKM = true;    // ByTypePayOnKKM
    bool byTypePayNoKKM = false;   // ByTypePayNoKKM
    std::optional<int> typePay;    // ByTypePay
};

struct SoldCheck
{
    int id = 0;
    int docNum = 0;
    int userId = 0;
    QString userName;
    QDateTime dtClosed;
    Money sumWithDiscount;
    Money sumDiscount;
    int typePay = 0;
    QString namePay;
    QString numKkm;
    QString numFn;
    QString fpd;
};

struct SoldLine
{
    QString tradeName;
    QString fabrName;
    Quantity qntSale;
    Money priceSale;
    Decimal<5> sumLine;
};

// "Список чеков": the sold checks (state 3) of a storage, their lines and the
// user list. Plain reads in short transactions, timed by a bench.
class ChekList
{
public:
    static constexpr int AllUsers = -1;

    explicit ChekList(fb::Attachment &att) : m_att(att) {}

    // "<Все пользователи>" (-1) first, then the users by id.
    std::vector<std::pair<int, QString>> users();
    // Newest first. A period whose start lies after its end has no checks.
    std::vector<SoldCheck> checks(const ChekListConditions &conditions);
    std::vector<SoldLine> lines(int checkId);

    // The statement the conditions make.
    static QString statement(const ChekListConditions &conditions);
    // The name shown for the checks of a user deleted since.
    static QString deletedUserName(int userId);

private:
    fb::Attachment &m_att;
};
