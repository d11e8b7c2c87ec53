#pragma once

#include "fiscal/KKMEnvironment.h"
#include "fiscal/KKMSettings.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TNoneKKM.h"

#include <QString>

#include <memory>

// Makes the register driver for a register kind (the item index of "Вид ККМ"):
// 1 Shtrih-M, 2 Atol v8, 3 Atol v10, 4 Atol format 1.2, any other value the
// no-register driver. The program keeps one shell for the run; it holds the
// state the no-register drivers share.
class TShellKKM
{
public:
    explicit TShellKKM(const KKMEnvironment &env);

    // A new driver for settings.kind with the settings' cashier password.
    // Raises ECashError when the vendor component cannot be created (the
    // Shtrih-M driver shows the error instead and does not connect).
    std::unique_ptr<TKPObject> create(const KKMSettings &settings) const;

    // The login's connection: create the driver, set the tax system, connect
    // with the settings' port, baud rate, timeout and the operator text. Null
    // when the register did not connect (the driver is released); *error then
    // holds the driver's message when it raised one. Exceptions out of the
    // driver's construction pass through.
    std::unique_ptr<TKPObject> connect(const KKMSettings &settings, const QString &operatorText,
                                       QString *error = nullptr) const;

    // The connection steps on a driver made already.
    static std::unique_ptr<TKPObject> connectDriver(std::unique_ptr<TKPObject> driver,
                                                    const KKMSettings &settings,
                                                    const QString &operatorText,
                                                    QString *error = nullptr);

    std::shared_ptr<TNoneKKM::SimState> noneKKMState() const { return m_noneState; }

private:
    KKMEnvironment m_env;
    std::shared_ptr<TNoneKKM::SimState> m_noneState;
};
