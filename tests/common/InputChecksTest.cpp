/*
 * Checks the InputChecks validators. Each returns an empty string for acceptable input, or
 * otherwise the message shown to the user explaining the refusal. Every case pairs a text with the
 * exact message expected.
 */
#include "common/InputChecks.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *text;
    const char *why; // nullptr: accepted
};

// Runs one validator over every case and reports the failing text. A null why means the result
// must be an empty QString.
void expectChecks(QString (*check)(const QString &), std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        const QString why = check(QString::fromUtf8(c.text));
        EXPECT_EQ(why, c.why ? QString::fromUtf8(c.why) : QString()) << c.text;
    }
}

TEST(InputChecks, BarcodesAreDigitsOfTheEanAndUpcLengths)
{
    // Any non-digit, even a leading space or a full-width digit, gets the digits message before
    // the length is judged. Empty text has no such character, so it gets the length message.
    const char *digitsOnly = "Штрих код состоит только из цифр.";
    const char *length = "В штрих коде должно быть 8, 12, 13 или 14 цифр.";
    expectChecks(&InputChecks::barcode, {
                                            {"46000000", nullptr},
                                            {"460000000001", nullptr},
                                            {"4600000000011", nullptr},
                                            {"04600000000035", nullptr},
                                            {"46000ABC00011", digitsOnly},
                                            {"460000000001O", digitsOnly}, // a letter O
                                            {" 4600000000011", digitsOnly},
                                            {"４６００００００", digitsOnly}, // full-width digits
                                            {"4600000", length},
                                            {"46000000001", length},
                                            {"460000000000350", length},
                                            {"", length},
                                        });
}

TEST(InputChecks, InnHasTenOrTwelveDigitsWithTheirCheckDigits)
{
    const char *digitsOnly = "ИНН состоит только из цифр.";
    const char *length = "В ИНН должно быть 10 цифр (организация) или 12 цифр (предприниматель).";
    // A ten-digit INN has one check digit and a twelve-digit one has two, so the refusal message
    // is singular or plural to match. The last two mismatch cases change the last digit and then
    // the second-to-last digit of the valid twelve-digit number.
    expectChecks(&InputChecks::inn,
                 {
                     {"7707083893", nullptr},   // an organisation
                     {"7830002293", nullptr},   // another
                     {"500100732259", nullptr}, // a person
                     {"7707083894", "Неверный ИНН: не сходится контрольная цифра."},
                     {"500100732258", "Неверный ИНН: не сходятся контрольные цифры."},
                     {"500100732269", "Неверный ИНН: не сходятся контрольные цифры."},
                     {"77070838AB", digitsOnly},
                     {"770708389", length},
                     {"77070838931", length},
                     {"5001007322590", length},
                 });
}

TEST(InputChecks, WholeNumbersFromTheirLeast)
{
    const char *why = "Введите целое число не меньше 1.";
    // Surrounding spaces are allowed. A fraction, a value below the least, non-numeric text, empty
    // text and a value beyond the integer range all get the same message naming the least value.
    expectChecks([](const QString &t) { return InputChecks::wholeNumber(t, 1); },
                 {
                     {"1", nullptr},
                     {" 12 ", nullptr},
                     {"0", why},
                     {"-2", why},
                     {"1.5", why},
                     {"2,5", why},
                     {"abc", why},
                     {"", why},
                     {"99999999999", why}, // beyond an integer
                 });
}

} // namespace
