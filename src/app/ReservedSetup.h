#pragma once

#include "sales/CheckReturn.h"

#include <functional>

class AppContext;
class PaymentSetup;
class SettingsSetup;
class TfrmCheck;
class TfrmMain;
class TfrmReserved;

// The deferred checks, the check list and the return of a sold check in the
// program: the deferred-checks window docked into the page "Резерв", the
// check window's "Список чеков", and the return the documents window calls.
class ReservedSetup
{
public:
    ReservedSetup(AppContext &ctx, SettingsSetup &setup, TfrmMain &main, TfrmCheck &check,
                  PaymentSetup &payment, std::function<void()> findAssortiment);

    TfrmReserved &window() { return *m_window; }
    // The return of a sold check; `reloadList` reads the caller's list again.
    bool returnCheck(int checkId, std::function<void()> reloadList = {});
    // "Список чеков", modal.
    void openCheckList();

    CheckReturnSettings returnSettings() const;

private:
    void log(const QString &line);

    AppContext &m_ctx;
    SettingsSetup &m_setup;
    TfrmMain &m_main;
    TfrmCheck &m_check;
    std::function<void()> m_findAssortiment;
    TfrmReserved *m_window = nullptr;
};
