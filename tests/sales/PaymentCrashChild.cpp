// A till that pays one check and dies at a named step of the payment, as a
// till does when its power goes: the crash tests run it as a child process.
//
//   sales_payment_child <database> <register folder> <step> <batch id>...
//
// step: "before-print", "after-print", "after-record" or "none". The check id
// goes to stdout before the payment starts. Exit code 0: paid, 1: not paid,
// 2: bad arguments or no database; SIGKILL at the step.

#include "SimRegisters.h"
#include "TillHost.h"

#include "common/Clock.h"
#include "data/fb/Fb.h"
#include "fiscal/Delay.h"
#include "sales/CheckModel.h"
#include "sales/Payment.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

std::optional<Payment::Step> stepOf(const QString &name)
{
    if (name == QLatin1String("before-print"))
        return Payment::Step::MarkWritten;
    if (name == QLatin1String("after-print"))
        return Payment::Step::Printed;
    if (name == QLatin1String("after-record"))
        return Payment::Step::Recorded;
    if (name == QLatin1String("none"))
        return Payment::Step::None;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<Payment::Step> dieAt = args.size() > 4 ? stepOf(args.at(3)) : std::nullopt;
    if (!dieAt) {
        std::fprintf(stderr, "usage: %s <database> <register folder> <step> <batch id>...\n",
                     argv[0]);
        return 2;
    }
    try {
        fb::ConnectParams params;
        params.database = args.at(1);
        fb::Attachment att = fb::Attachment::attach(params);

        ScriptedPrompt prompt;
        SystemClock clock;
        SystemDelay delay;
        SimRegisters registers(prompt, clock, delay, args.at(2));
        std::unique_ptr<TKPObject> kkm = registers.connect(3);
        if (!kkm)
            return 2;

        TillHost host;
        CheckModel check(att, host);
        check.settings().userId = 1;
        check.settings().storageId = 1;
        for (int i = 4; i < args.size(); ++i) {
            const QString error = check.AddPosition(args.at(i).toInt(), 1);
            if (!error.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
        }
        std::printf("%d\n", check.checkId());
        std::fflush(stdout);

        Payment payment(
            att, check, host, prompt, clock, [&kkm] { return kkm.get(); }, [] { return nullptr; });
        payment.onStep([step = *dieAt](Payment::Step done) {
            if (done == step)
                std::raise(SIGKILL);
        });
        PaymentSettings settings;
        settings.userId = 1;
        settings.storageId = 1;
        settings.receipt.kkmPassword = QStringLiteral("30");
        settings.receipt.kkmKind = 3;
        return payment.btnPayClick(settings, PaymentInput()) ? 0 : 1;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
}
