// A till for the crash matrix: it starts as the terminal starts (the data
// module, the settings, the check window, the login with its register
// connection and the program's reconciliation of interrupted payments and
// returns), then runs
// one scenario and dies by SIGKILL at the named point, as a till does when
// its power goes.
//
//   reliability_till <database> <program folder> <register kind> <point>
//
// point: "recover" (the start alone), "first-line", "before-print",
// "after-print", "before-display", "return-after-refund",
// "after-return-receipt", "z-report", "z-after-register" or "none" (the whole
// scenario). The sold check's id goes to stdout as soon as
// it is known. Exit code 0: done, 1: the scenario failed, 2: bad arguments,
// 3: the start failed.

#include "../sales/TillHost.h"

#include "app/AppContext.h"
#include "app/LoginSequence.h"
#include "app/PaymentSetup.h"
#include "app/SettingsSetup.h"
#include "app/TfrmMain.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "fiscal/KKMReports.h"
#include "fiscal/TKPObject.h"
#include "sales/CheckModel.h"
#include "sales/CheckReturn.h"
#include "sales/Payment.h"
#include "sales/TfrmCheck.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "support/ScriptedPrompt.h"
#include "terminals/BankTerminals.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

const QStringList kPoints = {
    QStringLiteral("recover"),
    QStringLiteral("first-line"),
    QStringLiteral("before-print"),
    QStringLiteral("after-print"),
    QStringLiteral("before-display"),
    QStringLiteral("return-after-refund"),
    QStringLiteral("z-report"),
    QStringLiteral("none"),
    QStringLiteral("after-return-receipt"),
    QStringLiteral("z-after-register"),
};

// The till's host; the customer display is where "after the record" ends.
class CrashHost : public TillHost
{
public:
    std::function<void()> onDisplay;
    void showThanksOnDisplay() override
    {
        if (onDisplay)
            onDisplay();
    }
};

void die()
{
    std::fflush(stdout);
    std::raise(SIGKILL);
}

void exec(TmdData &data, const QString &sql, const TmdData::Bindings &params = {})
{
    if (!data.execSQL(sql, params))
        throw fb::Error(QStringLiteral("not executed: ") + sql);
}

// The workplace as a pharmacy sets it up: one cashier, the register kind.
void arrange(TmdData &data, int kind)
{
    data.params().write(QStringLiteral("Params"), QStringLiteral("Налогообложение"),
                        QStringLiteral("1"));
    data.params().write(QStringLiteral("Devices_KASSA1"), QStringLiteral("Вид ККМ"),
                        QString::number(kind));
    exec(data,
         QStringLiteral("UPDATE OR INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, USER_FUNCTION, "
                        "EN_CHECK_VIEW) VALUES (1, :NAME, '1111', :FUNC, 1) MATCHING (ID)"),
         {{QStringLiteral("NAME"), QStringLiteral("Иванова")},
          {QStringLiteral("FUNC"), QStringLiteral("Кассир")}});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || !kPoints.contains(args.at(4))) {
        std::fprintf(stderr, "usage: %s <database> <program folder> <kind> <point>\n", argv[0]);
        return 2;
    }
    const int kind = args.at(3).toInt();
    const QString point = args.at(4);
    auto at = [&point](const char *name) { return point == QLatin1String(name); };

    ScriptedPrompt prompt;
    SystemClock clock;
    AppContext ctx(prompt, clock, args.at(2), QStringList{QStringLiteral("DBName=") + args.at(1)},
                   QStringLiteral("KASSA1"));
    ctx.registerSimulators();
    SettingsSetup setup(ctx);
    TfrmMain frmMain(ctx);
    frmMain.setSettingsFactory([&] { return setup.create(frmMain); });
    frmMain.FormCreate();
    if (!ctx.data().isConnected())
        return 3;
    try {
        arrange(ctx.data(), kind);
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 3;
    }

    fb::Attachment &att = ctx.data().DB();
    // The check window and its payment as the program makes them; the
    // login's reconciliation is the program's own.
    auto options = [] {
        TfrmCheck::Options o;
        o.userId = 1;
        o.userName = QStringLiteral("Иванова");
        o.storageId = 1;
        return o;
    };
    TfrmCheck::Links checkLinks;
    checkLinks.kkm = [&ctx] { return ctx.kkm(); };
    auto *frmCheck = new TfrmCheck(att, prompt, clock, options, checkLinks);
    frmMain.dock(TfrmMain::pgCheck, {frmCheck, [frmCheck] { frmCheck->FormShow(); }, {}, {}});
    PaymentSetup paymentSetup(ctx, setup, *frmCheck, {});
    LoginSequence::Hooks hooks;
    hooks.reconcileRegister = [&paymentSetup] { paymentSetup.reconcile(); };

    CheckModel &check = frmCheck->check();
    CrashHost host;
    auto terminal = [&setup] { return setup.terminals().current(BankTerminals::Sberbank); };
    Payment payment(
        att, check, host, prompt, clock, [&ctx] { return ctx.kkm(); }, terminal);
    LoginSequence login(ctx, frmMain, setup, hooks);
    if (login.login(QStringLiteral("1111")) != LoginSequence::Result::LoggedIn || !ctx.kkm()) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(prompt.texts().join(u'\n')));
        return 3;
    }
    if (at("recover")) {
        check.closeAtExit();
        return 0;
    }

    try {
        // the sale: a few lines, cash, or card when a return follows
        const bool card = at("return-after-refund") || at("after-return-receipt");
        std::vector<int> batches;
        for (auto q = ctx.data().openQuery(
                 QStringLiteral("SELECT ID FROM TBL_PRIHOD_DOC_LINES ORDER BY ID"));
             q->next();)
            batches.push_back(q->row().toInt(0));
        for (size_t i = 0; i < batches.size(); ++i) {
            const QString error = check.AddPosition(batches[i], i == 0 ? 2 : 1);
            if (!error.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            std::printf("%d\n", check.checkId());
            std::fflush(stdout);
            if (at("first-line"))
                die();
        }
        const int checkId = check.checkId();
        payment.onStep([&at](Payment::Step done) {
            if ((done == Payment::Step::MarkWritten && at("before-print")) ||
                (done == Payment::Step::Printed && at("after-print")))
                die();
        });
        host.onDisplay = [&at] {
            if (at("before-display"))
                die();
        };
        PaymentSettings ps;
        ps.userId = 1;
        ps.storageId = 1;
        ps.termAmount = card;
        ps.receipt.kkmPassword = QStringLiteral("30");
        ps.receipt.kkmKind = kind;
        PaymentInput in;
        in.payType = card ? 2 : 1;
        in.cardButton = card;
        prompt.queueButton(Prompt::Yes); // open the register's shift when asked
        if (!payment.btnPayClick(ps, in)) {
            std::fprintf(stderr, "not paid: %s\n", qPrintable(prompt.texts().join(u'\n')));
            return 1;
        }

        if (card) {
            CheckReturn::Links links;
            links.log = [&at](const QString &line) {
                // the money is back on the card and recorded; the receipt is next
                if (at("return-after-refund") &&
                    line.contains(QStringLiteral("возврат на карту проведён и записан")))
                    die();
                // the return receipt is out; the check's state is next
                if (at("after-return-receipt") &&
                    line.contains(QStringLiteral("чек возврата напечатан")))
                    die();
            };
            CheckReturnSettings rs;
            rs.termAmount = true;
            rs.kkmPassword = QStringLiteral("30");
            CheckReturn ret(
                att, prompt, [&ctx] { return ctx.kkm(); }, terminal, links);
            if (!ret.run(checkId, rs))
                return 1;
        }
        if (at("z-report") || at("z-after-register")) {
            KKMReportLinks links;
            // the register's Z and its record are done; the day of the terminal is next
            links.terminalSettlement = [] { die(); };
            links.log = [&at](const QString &line) {
                // the register's shift is closed; its record in the database is next
                if (at("z-after-register") && line == QStringLiteral("Z-отчет на ККМ снят"))
                    die();
            };
            KKMReports reports(att, prompt, links);
            KKMReportOptions options;
            options.userId = 1;
            if (!reports.runReport(*ctx.kkm(), KKMReports::ZReport, options))
                return 1;
        }
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    check.closeAtExit();
    return 0;
}
