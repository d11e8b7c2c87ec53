#pragma once

#include "data/fb/Fb.h"

#include <QAbstractItemView>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class ColorSwatch;
class ConfigGrid;
class DiscountsModel;
class HotKeysModel;
class PasswordHasher;
class Prompt;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class Settings;
class SettingsBinder;
class TfrmConfigScaner;
class TfrmSelectHotKeys;
class TmdData;
class UsersModel;

// The settings window, docked on the settings page for the whole run: its
// controls are bound to the Settings object, and it edits the users, the
// automatic discounts and the hot keys in its own transaction `TrConfig`,
// which "Сохранить" commits.
class TfrmConfig : public QWidget
{
    Q_OBJECT

public:
    // What the window reaches outside its module; a button whose service is
    // not given stays disabled.
    struct Services
    {
        std::function<void(int panel, const QString &text)> status;
        std::function<void(int position, int maximum)> progress;
        // "Проверить табло".
        std::function<void()> displayTest;
        // The terminal settings window of "Вид платежного терминала" (an index).
        std::function<void(int typeTerminal)> terminalSettings;
        // "Список оснований": the expense bases window.
        std::function<void()> osnovList;
        // "Обновить": runs the update check now.
        std::function<void()> updateNow;
        // The colour dialog; QColorDialog when not given.
        std::function<std::optional<QColor>(const QColor &)> chooseColor;
        // A line of the work log.
        std::function<void(const QString &line)> log;
    };

    TfrmConfig(TmdData &data, Settings &settings, PasswordHasher &hasher, Prompt &prompt,
               const Clock &clock, Services services, QWidget *parent = nullptr);
    ~TfrmConfig() override;

    // The window's creation: the connection fields and the storage list.
    void FormCreate();
    // Load settings: the settings from the store into the controls.
    void LoadSettings();
    // "Сохранить": posts pending edits, saves, commits the lists, loads again.
    void btnSaveClick();
    // The users, discounts and hot keys lists, opened at every login.
    void OpenLists();
    // Drops the lists' uncommitted changes (before the database reconnects).
    void CloseLists();

    UsersModel &users() const { return *m_users; }
    DiscountsModel &discounts() const { return *m_discounts; }
    HotKeysModel &hotKeys() const { return *m_hotKeys; }
    fb::Transaction &TrConfig() { return m_trConfig; }
    TfrmConfigScaner &scanerDialog() const { return *m_scaner; }
    TfrmSelectHotKeys &hotKeyDialog() const { return *m_selectHotKeys; }

    QTabWidget *pcConfig = nullptr;
    ConfigGrid *DBGridEh1 = nullptr; // users
    ConfigGrid *DBGridEh2 = nullptr; // automatic discounts
    ConfigGrid *gridHotKeys = nullptr;
    QPushButton *btnSave = nullptr;

private:
    // Building the tabs (TfrmConfigPages.cpp).
    QWidget *buildMainPage();
    QWidget *buildDataPage();
    QWidget *buildDiscountsPage();
    QWidget *buildFormsPage();
    QWidget *buildUpdatePage();
    QGroupBox *buildKkmGroup(QWidget *parent);
    QGroupBox *buildDevicesGroup(QWidget *parent);
    QGroupBox *buildPaymentsGroup(QWidget *parent);
    ConfigGrid *makeGrid(QAbstractItemView::EditTriggers triggers, QWidget *parent);
    QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent);
    QPushButton *serviceButton(const char *name, const QString &caption, bool available,
                               QWidget *parent);

    void refreshControls();
    void edtINNChange();
    // Tells of a finished action in the status bar and the work log.
    void confirm(const QString &text);
    void updatePanels();
    void ensureTransaction();
    void postPendingEdits();

    void btnBackupClick();
    void btnScanerSettingsClick();
    void btnTestBoardClick();
    void btnTerminalSettingsClick();
    void btnOsnovClick();
    void btnUpdateNowClick();
    void chooseTemplate(const char *editName);
    void addUserClick();
    void deleteUserClick();
    void setPasswordClick();
    void addDiscountClick();
    void deleteDiscountClick();
    void assignKeyClick();
    int currentRow(QTableView *grid) const;

    TmdData &m_data;
    Settings &m_settings;
    Prompt &m_prompt;
    const Clock &m_clock;
    Services m_services;
    fb::Transaction m_trConfig;
    SettingsBinder *m_binder;
    UsersModel *m_users;
    DiscountsModel *m_discounts;
    HotKeysModel *m_hotKeys;
    TfrmConfigScaner *m_scaner = nullptr;
    TfrmSelectHotKeys *m_selectHotKeys = nullptr;
    std::vector<ColorSwatch *> m_swatches;
    // Controls the window fills or folds besides the bound values.
    QComboBox *m_storage = nullptr;
    QComboBox *m_payTypes[4] = {};
    QWidget *m_pnlKKM = nullptr;
    QWidget *m_pnlProxy = nullptr;
    QWidget *m_pnlEMail = nullptr;
    QWidget *m_pnlBoard = nullptr;
    QWidget *m_pnlTerminal = nullptr;
    QWidget *m_valueDiscountOnExpired = nullptr;
    QLabel *m_innHint = nullptr;
    QWidget *m_sectionLists[4] = {};
    QPushButton *m_btnTestBoard = nullptr;
    QPushButton *m_btnBackup = nullptr;
};
