/*
 * Connects the check window to Payment. Payment is built with the database, the current check,
 * this object as its PaymentHost, the prompt, the clock and two callbacks that fetch the register
 * and the current terminal only when called. pay builds fresh PaymentSettings from the current
 * settings for each payment, then tells the client panel and the check window the outcome.
 * reconcile runs three separate reconciliations with the register, logging each database error and
 * going on. The other methods cover logging, the authorization code, thanks on the customer
 * display, the e-check and the stock refresh.
 */
#include "PaymentSetup.h"

#include "AppContext.h"
#include "SettingsSetup.h"
#include "SettingsValues.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "fiscal/KKMReports.h"
#include "printing/TESCTablo.h"
#include "sales/CheckClientPanel.h"
#include "sales/CheckReturn.h"
#include "sales/ECheckOfCheck.h"
#include "sales/TfrmAuthCreditEnter.h"
#include "sales/TfrmCheck.h"
#include "settings/Settings.h"
#include "settings/SettingsLists.h"
#include "settings/TUsers.h"

PaymentSetup::PaymentSetup(AppContext &ctx, SettingsSetup &setup, TfrmCheck &check,
                           std::function<void()> refreshStock)
    : m_ctx(ctx), m_setup(setup), m_check(check), m_refreshStock(std::move(refreshStock))
{
    // The register and the terminal are fetched when Payment calls for them, so a register
    // reconnected or a terminal kind changed after this point is still used.
    m_payment = std::make_unique<Payment>(
        ctx.data().DB(), check.check(), static_cast<PaymentHost &>(*this), ctx.prompt(),
        ctx.clock(), [&ctx] { return ctx.kkm(); },
        [&setup] {
            return setup.terminals().current(
                SettingsValues::terminal(setup.settings()).typeTerminal);
        });
}

CheckPayPanel::Setup PaymentSetup::payButtons(const SettingsSetup &setup)
{
    const Settings &s = setup.settings();
    const TUsers &users = setup.users();
    CheckPayPanel::Setup p;
    // Slot i pairs the i-th pay type name with the current user's id for that name.
    const QString names[4] = {s.cbPayType1, s.cbPayType2, s.cbPayType3, s.cbPayType4};
    for (int i = 0; i < 4; ++i)
        p.types.at(i) = {names[i], users.payTypeId(names[i])};
    p.withKkmPay = users.rights().WITH_KKM_PAY;
    // An address made only of blanks counts as no address.
    p.eMailForChecks = !s.edtEMailForChecks.trimmed().isEmpty();
    return p;
}

PaymentSettings PaymentSetup::settings() const
{
    const Settings &s = m_setup.settings();
    PaymentSettings p;
    p.useKKM = s.cbUseKKM;
    p.kkmName = SettingsLists::kkmKinds().value(s.cbTypeKKM);
    p.printCheckAfterPay = s.CBPrintCheckAfterPay;
    p.termAmount = s.CBTermAmount;
    p.authCreditLength = s.edtAuthCreditLength;
    p.emailForChecks = s.edtEMailForChecks;
    p.userId = m_setup.users().userId();
    // With no storage chosen, the storage id is 0.
    p.storageId = s.storageId().value_or(0);
    p.receipt.kkmPassword = s.edtKKMPassword;
    p.receipt.kkmKind = s.cbTypeKKM;
    p.receipt.taxation = s.cmbTypeNalog;
    p.receipt.splitMarked = s.cbMarkNoMark;
    p.receipt.sectionMark = s.cbSectionMark;
    p.receipt.sectionNoMark = s.cbSectionNoMark;
    p.receipt.taxationMark = s.cbSectionMarkNalog;
    p.receipt.taxationNoMark = s.cbSectionNoMarkNalog;
    return p;
}

void PaymentSetup::pay()
{
    // Without an open check nothing runs, and the check window is not told of any payment.
    if (!m_check.hasOpenCheck())
        return;
    // After a database error sold stays false, so the check window still hears
    // paymentFinished(false), while the client panel hears only of a sale.
    bool sold = false;
    try {
        sold = m_payment->btnPayClick(settings(), m_check.paymentInput());
        if (sold)
            m_check.clientPanel().paymentFinished();
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: %1").arg(e.text()));
        m_ctx.prompt().error(e.text(), QStringLiteral("Ошибка"));
    }
    m_check.paymentFinished(sold);
}

void PaymentSetup::reconcile()
{
    // Each reconciliation has its own try, so one that fails does not skip the rest. These errors
    // are only logged, never shown.
    try {
        m_payment->reconcilePrinting();
    } catch (const fb::Error &e) {
        log(QStringLiteral("Сверка с ККМ не выполнена: %1").arg(e.text()));
    }
    CheckReturn::Links links;
    links.log = [this](const QString &line) { log(line); };
    links.findAssortiment = m_refreshStock;
    CheckReturn returns(
        m_ctx.data().DB(), m_ctx.prompt(), [this] { return m_ctx.kkm(); }, [] { return nullptr; },
        links);
    try {
        returns.reconcileReturning();
    } catch (const fb::Error &e) {
        log(QStringLiteral("Сверка возвратов с ККМ не выполнена: %1").arg(e.text()));
    }
    KKMReportLinks reportLinks;
    reportLinks.log = [this](const QString &line) { log(line); };
    KKMReports reports(m_ctx.data().DB(), m_ctx.prompt(), reportLinks);
    try {
        reports.reconcileZ(m_ctx.kkm());
    } catch (const fb::Error &e) {
        log(QStringLiteral("Сверка Z-отчета с ККМ не выполнена: %1").arg(e.text()));
    }
}

void PaymentSetup::log(const QString &message)
{
    m_ctx.log().append(message);
}

std::optional<QString> PaymentSetup::askAuthCode(int length)
{
    return TfrmAuthCreditEnter::ask(&m_check, length);
}

void PaymentSetup::showThanksOnDisplay()
{
    TESCTablo tablo(20, 2);
    tablo.thankCustomer(SettingsValues::display(m_setup.settings()), m_ctx.prompt());
}

void PaymentSetup::sendECheck(int checkId, const QString &contact)
{
    const Settings &s = m_setup.settings();
    // Only the contact comes from the caller; the seller's details come from the current settings.
    ECheckRequest base;
    base.contact = contact;
    base.userCode = s.lblUserCode;
    base.pointCode = s.edtPointCode;
    base.orgName = s.edtNameOrg;
    base.pointAddress = s.edtPointAddress;
    base.inn = s.edtINN;
    ECheckOfCheck::sendAfterSale(m_ctx.data().DB(), SettingsValues::http(s), checkId, base,
                                 m_ctx.prompt(), [this](const QString &line) { log(line); });
}

void PaymentSetup::stockChanged()
{
    // An empty refresh callback is skipped.
    if (m_refreshStock)
        m_refreshStock();
}
