/*
 * Turns key codes into actions on the main window's pages. dispatch tries the fixed check keys
 * first, then the hot key list. A named action runs even when a fixed key also matched, and then
 * decides the return value. Page and window calls go through seams set from outside, and unset
 * ones are skipped.
 */
#include "HotKeyDispatcher.h"

#include "TfrmMain.h"
#include "settings/HotKeys.h"
#include "settings/VirtualKeys.h"

#include <QKeyEvent>

namespace {

struct ModeAction
{
    const char *action;
    TfrmMain::Page page;
};

// Mode action names as stored in the hot key list, each with the page it switches to. An action
// that matches no named branch is looked up here.
const ModeAction kModes[] = {
    {"Режим \"Чек\"", TfrmMain::pgCheck},        {"Режим \"Остатки\"", TfrmMain::pgAssortiment},
    {"Режим \"Товары\"", TfrmMain::pgKartoteka}, {"Режим \"Резерв\"", TfrmMain::pgReservation},
    {"Режим \"Документы\"", TfrmMain::pgDocs},   {"Режим \"Дефектура\"", TfrmMain::pgDefectura},
    {"Режим \"Настройки\"", TfrmMain::pgConfig},
};

} // namespace

HotKeyDispatcher::HotKeyDispatcher(Pages pages) : m_pages(std::move(pages)) {}

int HotKeyDispatcher::keyCode(const QKeyEvent &event)
{
    // Clearing the Shift bit makes Shift+F4 and F4 the same code.
    return VirtualKeys::shortcutOf(event) & ~HotKeys::Shift;
}

void HotKeyDispatcher::call(const std::function<void()> &f)
{
    if (f)
        f();
}

bool HotKeyDispatcher::checkOpen() const
{
    // A check is open only while the check page is visible and the window reports one. Without a
    // hasCheck seam, no check is ever open.
    return m_pages.isVisible(TfrmMain::pgCheck) && m_check.hasCheck && m_check.hasCheck();
}

void HotKeyDispatcher::activateCheck()
{
    if (m_pages.active() != TfrmMain::pgCheck)
        m_pages.activate(TfrmMain::pgCheck);
}

bool HotKeyDispatcher::fixedKey(int code)
{
    switch (code) {
    case KeyF4:
    case KeyF7:
    case KeyF12:
        if (!checkOpen())
            return false;
        activateCheck();
        // F4 defers, F7 prints the goods receipt and F12 pays; each first brings the check page
        // forward.
        call(code == KeyF4   ? m_check.defer
             : code == KeyF7 ? m_check.printGoodsReceipt
                             : m_check.pay);
        return true;
    case KeyF8:
        if (!checkOpen())
            return false;
        // F8 changes the pay type without switching pages.
        call(m_check.nextPayType);
        return true;
    case KeyF11:
        call(m_check.openDrawer);
        // F11 works on any page and is consumed only when a drawer handler is set.
        return bool(m_check.openDrawer);
    default:
        return false;
    }
}

bool HotKeyDispatcher::dispatch(int code)
{
    // Without a lookup (before the first login) even the fixed keys go back to the control.
    if (!m_lookup || code == 0)
        return false;
    const bool fixed = fixedKey(code);
    const QString action = m_lookup(code);
    if (action.isEmpty())
        return fixed;
    runAction(action);
    return true;
}

void HotKeyDispatcher::runAction(const QString &action)
{
    const bool checkVisible = m_pages.isVisible(TfrmMain::pgCheck);
    if (action == QStringLiteral("Ввести наличность")) {
        if (checkOpen()) {
            activateCheck();
            call(m_check.focusCash);
        }
    } else if (action == QStringLiteral("Искать")) {
        if (checkVisible) {
            activateCheck();
            call(m_check.focusSearch);
        }
    } else if (action == QStringLiteral("Отчет об оплатах")) {
        if (checkVisible) {
            activateCheck();
            call(m_check.paymentsReport);
        }
    } else if (action == QStringLiteral("Кассовые отчеты")) {
        // The key is shown beside the button, so it presses the button too.
        if (checkVisible) {
            activateCheck();
            call(m_check.cashReports);
        }
    } else if (action == QStringLiteral("Удалить все строки чека")) {
        if (checkVisible) {
            activateCheck();
            call(m_check.deleteAllLines);
        }
    } else if (action == QStringLiteral("Расфасовать товар")) {
        // On the active stock page the stock view repacks; otherwise the open check does.
        if (m_pages.isVisible(TfrmMain::pgAssortiment) &&
            m_pages.active() == TfrmMain::pgAssortiment) {
            call(m_stockRepack);
        } else if (checkOpen()) {
            activateCheck();
            call(m_check.repack);
        }
    } else if (action == QStringLiteral("Завершить работу")) {
        m_pages.closeMain();
    } else {
        for (const ModeAction &m : kModes) {
            if (action == QString::fromUtf8(m.action)) {
                // A mode key for a page hidden by the user's rights does nothing, yet is still
                // consumed.
                if (m_pages.isVisible(m.page))
                    m_pages.activate(m.page);
                break;
            }
        }
    }
}
