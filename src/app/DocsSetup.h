#pragma once

#include "sales/TfrmCheck.h"

#include <functional>

class AppContext;
class ReportEngine;
class SettingsSetup;
class TfrmAssortiment;
class TfrmDocs;
class TfrmFindTovar;
class TfrmMain;

// The documents window in the program: docked into the documents page,
// with the stock view, the goods chooser, the settings and the print
// engine as its partners.
class DocsSetup
{
public:
    struct Parts
    {
        AppContext &ctx;
        SettingsSetup &settings;
        TfrmMain &main;
        TfrmAssortiment &stock;
        TfrmFindTovar &chooser;
        ReportEngine &engine;
        std::function<TfrmCheck::Receipt()> receipt;
    };

    explicit DocsSetup(Parts parts);

    // The return of a sold check (the returns operation); true when done.
    void setReturnCheck(std::function<bool(int checkId)> returnCheck)
    {
        m_returnCheck = std::move(returnCheck);
    }
    TfrmDocs *window() const { return m_window; }
    // A serial scan while the documents page is active belongs to the
    // documents window, not to the check behind it: true when taken.
    bool takeScan(const QString &code);

private:
    TfrmMain &m_main;
    std::function<bool(int checkId)> m_returnCheck;
    TfrmDocs *m_window = nullptr;
};
