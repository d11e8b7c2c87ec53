/*
 * Checks ReceiptTask::readTotal, which takes a register's JSON answer and returns
 * fiscalParams.total in kopecks. A number or a comma-decimal string is accepted and other fields
 * are ignored. An empty answer gives -2. Any answer without a readable total gives 0, including
 * text that is not a JSON object.
 */
#include "fiscal/ReceiptTask.h"

#include <gtest/gtest.h>

TEST(ReceiptTotal, ReadsTheTotalOfFiscalParams)
{
    const char *answer = R"json({
  "fiscalParams": {
    "fiscalDocumentDateTime": "2026-01-15T10:00:00+03:00",
    "fiscalDocumentNumber": 112,
    "fiscalDocumentSign": "3046751032",
    "fiscalReceiptNumber": 5,
    "fnNumber": "9999078900004312",
    "fnsUrl": "www.nalog.gov.ru",
    "registrationNumber": "0000000001002292",
    "shiftNumber": 3,
    "total": 301.5
  },
  "warnings": {}
})json";
    EXPECT_EQ(ReceiptTask::readTotal(QString::fromUtf8(answer)), 30150);
}

TEST(ReceiptTotal, Cases)
{
    // 0.29 becomes 29 even though 0.29 × 100 is just below 29 as a double. 12.349 becomes 1234, so
    // the third decimal is dropped rather than rounded. 1e300 has no kopeck count that fits a
    // qint64 and gives 0.
    const struct
    {
        const char *answer;
        qint64 kopecks;
    } cases[] = {
        {"", -2},
        {R"({"fiscalParams": {"total": 150}})", 15000},
        {R"({"fiscalParams": {"total": 0.29}})", 29},
        {R"({"fiscalParams": {"total": 12.349}})", 1234},
        {R"({"fiscalParams": {"total": "301,50"}})", 30150},
        {R"({"fiscalParams": {"total": 301.5, "shiftNumber": 7}})", 30150},
        {R"({"fiscalParams": {"total": 0}})", 0},
        // No readable total.
        {R"({"warnings": {"total": 5}})", 0},
        {R"({"error": {"code": 1}, "fiscalParams": {}})", 0},
        {R"({"fiscalParams": {"fnNumber": "1"}})", 0},
        {R"({"fiscalParams": {"total": "abc"}})", 0},
        {R"({"fiscalParams": {"total": null}})", 0},
        {R"({"fiscalParams": {"total": 1e300}})", 0},
        {R"({"fiscalParams": 301.5})", 0},
        // Not JSON.
        {R"({"fiscalParams": {"total": 301.5)", 0},
        {"Ошибка связи", 0},
        {" ", 0},
        {"[1, 2]", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReceiptTask::readTotal(QString::fromUtf8(c.answer)), c.kopecks) << c.answer;
}
