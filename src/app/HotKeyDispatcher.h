#pragma once

#include <QString>

#include <functional>

class QKeyEvent;

// The main window's keyboard dispatcher: the fixed check keys (F4, F7, F8,
// F11, F12) and the actions bound to keys in the hot key list. It only knows
// the main window and the working windows through the seams below, so each
// window wires its part when it arrives.
class HotKeyDispatcher
{
public:
    // Key codes of the fixed keys (Windows virtual keys).
    static constexpr int KeyF4 = 0x73;
    static constexpr int KeyF7 = 0x76;
    static constexpr int KeyF8 = 0x77;
    static constexpr int KeyF11 = 0x7A;
    static constexpr int KeyF12 = 0x7B;

    // The mode pages, as the main window numbers them.
    struct Pages
    {
        std::function<bool(int page)> isVisible;
        std::function<int()> active;
        std::function<void(int page)> activate;
        std::function<void()> closeMain;
    };
    // What the keys press on the check window; unset entries do nothing.
    struct CheckWindow
    {
        std::function<bool()> hasCheck; // a current check is open
        std::function<void()> defer;
        std::function<void()> printGoodsReceipt;
        std::function<void()> nextPayType;
        std::function<void()> openDrawer;
        std::function<void()> pay;
        std::function<void()> focusCash;
        std::function<void()> focusSearch;
        std::function<void()> paymentsReport;
        std::function<void()> cashReports;
        std::function<void()> deleteAllLines;
        std::function<void()> repack;
    };

    explicit HotKeyDispatcher(Pages pages);

    void setCheckWindow(CheckWindow check) { m_check = std::move(check); }
    void setStockRepack(std::function<void()> repack) { m_stockRepack = std::move(repack); }
    // The hot key list's lookup from a key code to its action name (empty
    // when no row); without it (before the first login) no key is handled.
    void setLookup(std::function<QString(int code)> lookup) { m_lookup = std::move(lookup); }
    bool isActive() const { return bool(m_lookup); }

    // The code the list is searched by: virtual key + Ctrl + Alt; Shift is
    // not counted. 0 for a modifier alone or a key without a virtual code.
    static int keyCode(const QKeyEvent &event);

    // Handles a key code; true when the key is consumed, false when it goes
    // back to the focused control.
    bool dispatch(int code);

private:
    bool checkOpen() const;
    bool fixedKey(int code);
    void runAction(const QString &action);
    void activateCheck();
    static void call(const std::function<void()> &f);

    Pages m_pages;
    CheckWindow m_check;
    std::function<void()> m_stockRepack;
    std::function<QString(int)> m_lookup;
};
