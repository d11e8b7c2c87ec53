#pragma once

#include "exchange/HttpOptions.h"
#include "fiscal/KKMSettings.h"
#include "printing/DisplaySettings.h"
#include "terminals/BankTerminals.h"

class Settings;

// The settings as the modules below take them.
namespace SettingsValues {

// The register driver's kind, port, speed, timeout, cashier password and tax system.
KKMSettings kkm(const Settings &settings);
// The exchange server (the built-in address when the setting is blank) and the proxy.
HttpOptions http(const Settings &settings);
DisplaySettings display(const Settings &settings);
TerminalSettings terminal(const Settings &settings);

} // namespace SettingsValues
