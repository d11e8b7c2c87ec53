#pragma once

class AppContext;
class QWidget;
class ReportEngine;
class SettingsSetup;

// The takings window ("Выручка") in the program: made for each opening with
// the settings, the register of the login (when the settings use one) and
// the report engine, shown modally and freed. The check window's "Отчет об
// оплатах" calls open(); its grid takes the focus back afterwards.
class PaysSumSetup
{
public:
    PaysSumSetup(AppContext &ctx, SettingsSetup &setup, ReportEngine &engine);

    void open(QWidget *parent);

private:
    AppContext &m_ctx;
    SettingsSetup &m_setup;
    ReportEngine &m_engine;
};
