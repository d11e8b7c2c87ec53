/*
 * Builds the takings window anew at each open call and shows its report. The links are lambdas
 * that read the settings and the context when the window calls them, so a changed setting reaches
 * the next query without rebuilding anything. The window is a local, so it lives only until
 * showReport returns.
 */
#include "PaysSumSetup.h"

#include "AppContext.h"
#include "SettingsSetup.h"

#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "sales/TfrmPaysSum.h"
#include "settings/Settings.h"

PaysSumSetup::PaysSumSetup(AppContext &ctx, SettingsSetup &setup, ReportEngine &engine)
    : m_ctx(ctx), m_setup(setup), m_engine(engine)
{
}

void PaysSumSetup::open(QWidget *parent)
{
    TfrmPaysSum::Links links;
    links.kkm = [this]() -> TKPObject * {
        // Checked at each call: with the register setting off the window gets nullptr, even if a
        // register is open.
        return m_setup.settings().cbUseKKM ? m_ctx.kkm() : nullptr;
    };
    links.reportEngine = &m_engine;
    links.formsFolder = [this] { return m_setup.settings().edtDirForms; };
    links.organisation = [this] {
        const Settings &s = m_setup.settings();
        PaysSumReport::Values v;
        v.orgName = s.edtNameOrg;
        v.orgAddress = s.edtPointAddress;
        v.inn = s.edtINN;
        return v;
    };
    links.log = [this](const QString &line) {
        // Lines are dropped while the context has no log.
        if (m_ctx.hasLog())
            m_ctx.log().append(line);
    };
    TfrmPaysSum window(m_ctx.data().DB(), m_ctx.prompt(), m_ctx.clock(), std::move(links), parent);
    window.showReport();
}
