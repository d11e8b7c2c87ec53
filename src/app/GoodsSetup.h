#pragma once

class AppContext;
class SettingsSetup;
class TFormGoodsHistoryCash;
class TfrmMain;
class TfrmProductMovement;
class TfrmTovars;
struct AssortimentLinks;

// The goods window on the main window's page "Товары", its movement window,
// and the stock view's movement history ("Движение товара", F3).
class GoodsSetup
{
public:
    // Docks the goods window and fills `stockLinks.showGoodsMovement`; made
    // before the stock view takes its links.
    GoodsSetup(AppContext &ctx, SettingsSetup &settings, TfrmMain &main,
               AssortimentLinks &stockLinks);

    TfrmTovars *goods() const { return m_goods; }

private:
    TfrmTovars *m_goods = nullptr;              // owned by its page
    TfrmProductMovement *m_movement = nullptr;  // owned by the main window
    TFormGoodsHistoryCash *m_history = nullptr; // owned by the main window
};
