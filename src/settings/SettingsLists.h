#pragma once

#include <QStringList>

// The fixed entries of the settings window's lists. Settings keep the index
// of the chosen entry (0 = first), except the display port, kept as its text.
namespace SettingsLists {

// CBScaner: "Эмулятор клавиатуры", "COM1" ... "COM15".
QStringList scanners();
// cbTypeKKM.
QStringList kkmKinds();
// "COM1" ... "COM<count>".
QStringList comPorts(int count = 32);
// cbBaudRate: "1200" ... "115200".
QStringList kkmBaudRates();
// cmbBaudRate of the customer display (not stored).
QStringList displayBaudRates();
// cbSectionNoMark, cbSectionMark: "Секция 1" ... "Секция 16".
QStringList sections();
// cmbTypeNalog, cbSectionNoMarkNalog, cbSectionMarkNalog.
QStringList taxSystems();
// cbGDateSrok: "1 месяц" ... "11 месяцев", "1 год".
QStringList expiryPeriods();
// cmbTypeTerminal.
QStringList terminalKinds();
// cmbContur: the marking system's test and production environments.
QStringList conturs();

} // namespace SettingsLists
