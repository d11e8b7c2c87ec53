#pragma once

#include "common/Decimal.h"
#include "data/fb/Fb.h"

#include <QDate>
#include <QString>

#include <vector>

// The takings of a period from the fiscalised checks (sold and returned),
// grouped by day and, as the cashier chooses, by user, payment type, check
// discount and register; and the three filter lists of the takings window.
class PaysSumQuery
{
public:
    // The fixed rows of the filter lists.
    static constexpr int kAll = -1;  // merged into one row per day
    static constexpr int kSplit = 0; // every one, a row each
    static QString allRegisters() { return QStringLiteral("<Все кассы>"); }
    static QString byRegisters() { return QStringLiteral("<По кассам>"); }

    struct Params
    {
        QDate from;
        QDate to;
        int userId = kAll;
        int typePay = kAll;
        bool byDiscounts = false;
        // A register number, allRegisters() or byRegisters().
        QString numKkm = allRegisters();
    };

    struct Row
    {
        QDate day;                // DATA_CHECKS
        QString numKkm;           // PAYS_ON_NUM_KKM
        QString userName;         // USER_NAME
        QString namePay;          // NAME_PAY
        Money sumPays;            // SUM_PAYS
        Money sumDiscount;        // SUM_DISCOUNT
        QString nameProcDiscount; // NAME_PROC_DISCOUNT
        int countChecks = 0;      // COUNT_CHECKS
        int countVozvrats = 0;    // COUNT_VOZVRATS
        // AVG_CHECK: takings per sold check; the takings when none was sold.
        Money avgCheck() const { return sumPays.div(countChecks > 0 ? countChecks : 1); }
    };

    // An entry of a filter list: the key and the text shown.
    struct Choice
    {
        int id = 0;
        QString name;
    };

    static std::vector<Row> rows(fb::Attachment &att, fb::Transaction &tr, const Params &p);

    // "<Все пользователи>", "<По пользователям>", then every user by id.
    static std::vector<Choice> users(fb::Attachment &att, fb::Transaction &tr);
    // "<Все виды оплат>", "<По видам оплат>", then the payment types that
    // go through the register, by id.
    static std::vector<Choice> typesPay(fb::Attachment &att, fb::Transaction &tr);
    // The two fixed rows, then every register number of the checks closed
    // in the period.
    static QStringList registers(fb::Attachment &att, fb::Transaction &tr, const QDate &from,
                                 const QDate &to);
};
