/*
 * Keeps the Sberbank reconciliation-file settings in a per-computer item of the params store and
 * runs each terminal operation through an automation server created anew from the component
 * factory. Each operation clears the receipt lines, creates a server, clears its parameters, sets
 * the amount where one is needed and runs a function code. On a zero result it reads the "Cheque"
 * text into the receipt lines, then clears the server again. A payment also reads its receipt
 * before confirming, and rolls back when confirming throws. A server that cannot be created, and
 * any other error the server raises, reach the caller as exceptions.
 */
#include "SberbankTerminal.h"

#include "TerminalError.h"
#include "components/SberbankServer.h"
#include "data/ParamsStore.h"
#include "fiscal/components/ComponentFactory.h"

#include <exception>

namespace {

const QString FileParam = QStringLiteral("Файл сверки терминал");
const QString DosParam = QStringLiteral("Файл сверки терминал DOS");
const QString AmountParam = QStringLiteral("Amount");
const QString ChequeParam = QStringLiteral("Cheque");

} // namespace

SberbankTerminal::SberbankTerminal(ParamsStore &params, ComponentFactory &components)
    : m_params(params), m_components(components)
{
}

QString SberbankTerminal::item() const
{
    return QStringLiteral("Devices_") + m_params.computerName();
}

void SberbankTerminal::SaveSettings()
{
    m_params.write(item(), FileParam, m_settings.sverkaFileName);
    m_params.write(item(), DosParam,
                   m_settings.sverkaDOS ? QStringLiteral("1") : QStringLiteral("0"));
}

void SberbankTerminal::LoadSettings()
{
    SberbankSettings s;
    try {
        s.sverkaFileName = m_params.read(item(), FileParam, QString());
        // The DOS flag defaults to "1", so a missing value reads as true, and any stored value
        // other than "1" reads as false.
        s.sverkaDOS = m_params.read(item(), DosParam, QStringLiteral("1")) == QLatin1String("1");
    } catch (const std::exception &) {
        // An unreadable store leaves the defaults; settings never stop the start.
    }
    // Assigned once after the try, so a failure in the second read keeps the file name already
    // read and the default for the flag.
    m_settings = s;
}

std::unique_ptr<SberbankServer> SberbankTerminal::createServer() const
{
    std::unique_ptr<SberbankServer> server =
        m_components.createAs<SberbankServer>(SberbankServer::progId());
    // A null server becomes a TerminalError, so no operation ever calls through a null pointer.
    if (!server)
        throw TerminalError(
            QStringLiteral("Не удалось создать объект %1.").arg(SberbankServer::progId()));
    return server;
}

int SberbankTerminal::TerminalPay(qint64 amountKopecks)
{
    m_receiptLines.clear();
    std::unique_ptr<SberbankServer> server = createServer();
    server->Clear();
    server->SParam(AmountParam, amountKopecks);
    int code = server->NFun(SberbankServer::Payment);
    if (code == 0) {
        // BeforeReceipt has to run before the cheque is read, because the server fills the cheque
        // parameter in that step.
        server->NFun(SberbankServer::BeforeReceipt);
        QString text = server->GParamString(ChequeParam);
        // The server's "~S" copy separator becomes the cut marker that
        // TerminalReceipt::printPayment splits on. Refund and day-closing texts keep "~S", which
        // the report layout turns into three blank lines.
        text.replace(QChar(1), QLatin1Char(' '));
        text.replace(QStringLiteral("~S"), QStringLiteral("#CUT#\r\n"));
        setReceiptText(text);
        try {
            server->NFun(SberbankServer::Confirm);
        } catch (const std::exception &) {
            // The card was charged but the payment is not confirmed: roll it
            // back and fail; the receipt read so far stays for the cashier.
            try {
                server->NFun(SberbankServer::RollBack);
            } catch (const std::exception &) {
                // The failure is reported by the result either way.
            }
            // The terminal approved the payment, but it reports failure anyway. The receipt lines
            // set above stay in place.
            code = -1;
        }
    }
    // Reached only when no exception escaped. The unique_ptr releases the server on every path.
    server->Clear();
    return code;
}

int SberbankTerminal::TerminalRefund(qint64 amountKopecks)
{
    m_receiptLines.clear();
    std::unique_ptr<SberbankServer> server = createServer();
    server->Clear();
    server->SParam(AmountParam, amountKopecks);
    const int code = server->NFun(SberbankServer::Refund);
    if (code == 0)
        setReceiptText(server->GParamString(ChequeParam));
    server->Clear();
    return code;
}

int SberbankTerminal::TerminalReconcile()
{
    // The fixed text with code 0 makes TerminalService print this text as a report. The dialog
    // keeps the button disabled because canReconcile is false.
    m_receiptLines = QStringList{QStringLiteral("Функция не поддерживается")};
    return 0;
}

int SberbankTerminal::TerminalCloseShift()
{
    m_receiptLines.clear();
    std::unique_ptr<SberbankServer> server = createServer();
    server->Clear();
    const int code = server->NFun(SberbankServer::CloseDay);
    if (code == 0)
        setReceiptText(server->GParamString(ChequeParam));
    server->Clear();
    return code;
}
