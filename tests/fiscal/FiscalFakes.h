/*
 * Test doubles and builders that stand in for the program around a fiscal driver. RecordingDelay
 * and FakeWorkplace give fixed answers that a test can inspect, FiscalTestEnv owns one of each
 * collaborator and packs them into a KKMEnvironment with env(), and makeSale turns a list of
 * SaleLine values into the column-wise lists of a SaleCheckData.
 */
#pragma once

#include "common/Clock.h"
#include "fiscal/Delay.h"
#include "fiscal/KKMEnvironment.h"
#include "fiscal/SaleCheckData.h"
#include "fiscal/Workplace.h"
#include "fiscal/components/ComponentFactory.h"
#include "support/ScriptedPrompt.h"

#include <QList>

#include <initializer_list>

// Records the pauses a driver asks for instead of sleeping.
class RecordingDelay : public Delay
{
public:
    // Appends the pause instead of blocking, so a test runs without real time passing and can
    // assert on the exact sequence of requested waits.
    void wait(int milliseconds) override { waits << milliseconds; }
    QList<int> waits;
};

class FakeWorkplace : public Workplace
{
public:
    QString computerName() const override { return name; }
    int workplaceKey() const override { return key; }
    QString name = QStringLiteral("APTEKA-1");
    int key = 17;
};

// The program around a driver, for tests.
struct FiscalTestEnv
{
    ComponentFactory components;
    ScriptedPrompt prompt;
    SettableClock clock;
    RecordingDelay delay;
    FakeWorkplace workplace;

    KKMEnvironment env() { return KKMEnvironment{components, prompt, clock, delay, workplace}; }
};

// One receipt line of a sale, for building the parallel lists.
struct SaleLine
{
    SaleLine(QString name, int price, int quantity = 1, int pack = 1, int department = 1,
             QString code = QString(), int tax = -100)
        : name(std::move(name)), price(price), quantity(quantity), pack(pack),
          department(department), code(std::move(code)), tax(tax)
    {
    }

    QString name;
    int price; // kopecks
    int quantity;
    int pack;
    int department;
    QString code;
    int tax;
};

// Every SaleLine adds exactly one entry to each of the nine lists, so index i means the same
// receipt line in all of them. Discounts are always 0.0, serials are always empty, and the
// register password is fixed at "30".
inline SaleCheckData makeSale(std::initializer_list<SaleLine> lines, int payType = 1,
                              const QStringList &extras = {})
{
    SaleCheckData s;
    s.KKMPassword = QStringLiteral("30");
    for (const SaleLine &l : lines) {
        s.Names << l.name;
        s.Prices << l.price;
        s.Quantities << l.quantity;
        s.Packs << l.pack;
        s.Discounts << 0.0;
        s.Departments << l.department;
        s.Codes << l.code;
        s.Serials << QString();
        s.Taxes << l.tax;
    }
    s.Extras = extras;
    s.PayType = payType;
    return s;
}
