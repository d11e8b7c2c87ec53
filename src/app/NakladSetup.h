#pragma once

class AppContext;
class ReportEngine;
class SettingsSetup;
class TfrmAssortiment;
class TfrmMain;
class TfrmRashodNaklad;
class TfrmReserved;

// The outgoing invoice in the program: docked into the hidden page
// "Накладная", opened by "В накладную" of the deferred checks, with the
// leaving question of the main window answered by the invoice window.
class NakladSetup
{
public:
    struct Parts
    {
        AppContext &ctx;
        SettingsSetup &settings;
        TfrmMain &main;
        TfrmAssortiment &stock;
        TfrmReserved &reserved;
        ReportEngine &engine;
    };

    explicit NakladSetup(Parts parts);

    TfrmRashodNaklad *window() const { return m_window; }
    // Shows the page "Накладная" with the deferred check as the invoice.
    void openInvoice(int checkId);

private:
    TfrmMain &m_main;
    TfrmRashodNaklad *m_window = nullptr;
};
