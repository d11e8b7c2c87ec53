/*
 * Copies settings fields into the value structs that the register, exchange, display and terminal
 * modules take. Each call reads the settings afresh and keeps no state.
 */
#include "SettingsValues.h"

#include "settings/Settings.h"

namespace SettingsValues {

KKMSettings kkm(const Settings &settings)
{
    KKMSettings k;
    k.kind = settings.cbTypeKKM;
    k.port = settings.kkmPortText();
    k.baudRate = settings.kkmBaudRateText();
    k.timeout = settings.edtTimeout;
    k.cashierPassword = settings.edtKKMPassword;
    k.taxSystem = settings.cmbTypeNalog;
    return k;
}

HttpOptions http(const Settings &settings)
{
    HttpOptions h;
    // A blank address leaves baseUrl at the struct's default; a filled address is used trimmed.
    if (!settings.edtServerAddress.trimmed().isEmpty())
        h.baseUrl = settings.edtServerAddress.trimmed();
    h.useProxy = settings.cbUseProxy;
    h.proxyHost = settings.edtProxyAddress.trimmed();
    bool ok = false;
    const int port = settings.edtProxyPort.trimmed().toInt(&ok);
    // A port that is not a number or lies outside 1..65535 leaves proxyPort at its default. For
    // example, "abc" and "70000" are dropped, while " 8080 " gives 8080.
    if (ok && port > 0 && port < 65536)
        h.proxyPort = port;
    h.proxyUser = settings.edtProxyUser;
    h.proxyPassword = settings.edtProxyPassword;
    return h;
}

DisplaySettings display(const Settings &settings)
{
    DisplaySettings d;
    d.useBoard = settings.CBBoard;
    d.port = settings.CBBoardPort;
    d.baudRate = settings.cmbBaudRate;
    return d;
}

TerminalSettings terminal(const Settings &settings)
{
    TerminalSettings t;
    t.useTerminal = settings.CBTermAmount;
    t.typeTerminal = settings.cmbTypeTerminal;
    return t;
}

} // namespace SettingsValues
