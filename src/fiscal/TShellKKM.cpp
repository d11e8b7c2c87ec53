/*
 * Chooses and connects register drivers. create maps the settings' kind to a driver class.
 * connectDriver sets the tax system, calls DriverConnect and returns the driver only when it
 * connected, turning an ECashError into null plus the message. Every no-register driver gets the
 * shell's one SimState, so the simulated cash is the same whichever no-register driver is current.
 */
#include "TShellKKM.h"

#include "fiscal/ECashError.h"
#include "fiscal/TAtolFR.h"
#include "fiscal/TAtolFRV9.h"
#include "fiscal/TAtol_FFD_1_2.h"
#include "fiscal/TShtrihFR.h"

TShellKKM::TShellKKM(const KKMEnvironment &env)
    : m_env(env), m_noneState(std::make_shared<TNoneKKM::SimState>())
{
}

std::unique_ptr<TKPObject> TShellKKM::create(const KKMSettings &settings) const
{
    // The values of 1 to 4 select a vendor driver, and any other value selects the no-register
    // driver.
    switch (settings.kind) {
    case 1: // Shtrih-M, "Addin.DrvFR"
        return std::make_unique<TShtrihFR>(settings.passwordValue(), m_env);
    case 2: // Atol v8, "AddIn.FprnM45"
        return std::make_unique<TAtolFR>(settings.passwordValue(), m_env);
    case 3: // Atol v10, "AddIn.Fptr10"
        return std::make_unique<TAtolFRV9>(settings.passwordValue(), m_env);
    case 4: // Atol v10 with JSON receipts, "AddIn.Fptr10"
        return std::make_unique<TAtol_FFD_1_2>(settings.passwordValue(), m_env);
    default:
        // Passes the shell's state, so each new no-register driver resets the same SimState.
        return std::make_unique<TNoneKKM>(settings.passwordValue(), m_env, m_noneState);
    }
}

std::unique_ptr<TKPObject> TShellKKM::connect(const KKMSettings &settings,
                                              const QString &operatorText, QString *error) const
{
    return connectDriver(create(settings), settings, operatorText, error);
}

std::unique_ptr<TKPObject> TShellKKM::connectDriver(std::unique_ptr<TKPObject> driver,
                                                    const KKMSettings &settings,
                                                    const QString &operatorText, QString *error)
{
    // Cleared first, so a message from an earlier attempt is never left behind.
    if (error)
        error->clear();
    // A null driver gives null without touching error.
    if (!driver)
        return nullptr;
    // Set before connecting, so the tax system is in place from the first operation.
    driver->SetTaxSystem(settings.taxSystem);
    bool connected = false;
    try {
        connected = driver->DriverConnect(settings.port, settings.baudRateValue(), operatorText,
                                          settings.timeout);
    } catch (const ECashError &e) {
        // The version 10 drivers raise when the port does not open; the login
        // treats it as a register that did not connect.
        if (error)
            *error = e.message();
        connected = false;
    }
    // Returning null destroys the driver here, which releases whatever it created.
    if (!connected)
        return nullptr;
    return driver;
}
