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
    void openInvoice(int checkId) { open(m_main, *m_window, checkId); }

    // The invoice window on the page "Накладная": docked, and answering the
    // question asked when the page is left with an open invoice.
    static void attach(TfrmMain &main, TfrmRashodNaklad *window);
    static void open(TfrmMain &main, TfrmRashodNaklad &window, int checkId);

private:
    TfrmMain &m_main;
    TfrmRashodNaklad *m_window = nullptr;
};
