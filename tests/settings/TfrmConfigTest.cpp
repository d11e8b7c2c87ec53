/*
 * Drives the settings window TfrmConfig through its widgets against a test database and checks
 * what reaches Settings, the stored parameters, the prompt, and the status, progress and log
 * services. Each test seeds rows or stored values first, then calls makeWindow. That call wires
 * recording services, builds Settings and the window, and runs FormCreate, LoadSettings and show
 * in that order before clearing the prompt. Controls are found by object name through control<T>.
 * Modal dialogs are driven from zero-delay timers that fire inside the dialog's own event loop.
 * columnsContaining scans the text columns of every user table so the password test can show that
 * no plain text remains.
 */
#include "SettingsFixture.h"

#include "settings/ConfigGrid.h"
#include "settings/HotKeyEdit.h"
#include "settings/HotKeysModel.h"
#include "settings/PasswordHasher.h"
#include "settings/Settings.h"
#include "settings/TUsers.h"
#include "settings/TfrmConfig.h"
#include "settings/TfrmConfigScaner.h"
#include "settings/TfrmSelectHotKeys.h"
#include "settings/UsersModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Fixture that adds two trade points and two payment types to the SettingsFixture database, and
// keeps the window, its Settings, and what the status and progress services reported.
class TfrmConfigTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Both points have LOCALE_STORAGE 1, so the storage list offers two entries; the storage
        // test asserts that count.
        exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                            "VALUES (1, 'Торговый зал', 1)"));
        exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                            "VALUES (2, 'Склад', 1)"));
        // UPDATE OR INSERT with MATCHING (ID) writes these rows whether or not IDs 1 and 2 already
        // exist, so the payment names the tests compare against are fixed.
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
            "VALUES (1, 'Наличными', 1, 0) MATCHING (ID)"));
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
            "VALUES (2, 'Кредитной картой', 1, 1) MATCHING (ID)"));
    }

    // The given services keep their other callbacks, but status, progress and log are always
    // replaced with recorders. Settings is rebuilt on each call, which is why the second call in
    // the buttons test follows m_window.reset(). Clearing the prompt last drops messages raised
    // while loading, such as the tax-system warning, so tests see only the messages their own
    // actions cause.
    TfrmConfig &makeWindow(TfrmConfig::Services services = {})
    {
        services.status = [this](int panel, const QString &text) {
            // Only panel 0 is recorded; texts sent to other panels are dropped.
            if (panel == 0)
                m_status << text;
        };
        services.progress = [this](int position, int) { m_progress << position; };
        services.log = [this](const QString &line) { m_log->append(line); };
        m_settings = std::make_unique<Settings>(data(), m_prompt, commandLine({}));
        m_settings->setLog(m_log.get());
        m_window = std::make_unique<TfrmConfig>(data(), *m_settings, m_hasher, m_prompt, m_clock,
                                                std::move(services));
        m_window->FormCreate();
        m_window->LoadSettings();
        m_window->show();
        m_prompt.clear();
        return *m_window;
    }

    // Looks the control up by object name among the window's children; when it is absent, a
    // failure naming it is recorded and the null pointer is still returned.
    template <class T> T *control(const char *name)
    {
        T *w = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Counts prompt messages whose text equals text exactly, so a warning shown twice counts 2.
    int countOf(const QString &text) const
    {
        int n = 0;
        for (const auto &m : m_prompt.messages())
            n += m.text == text ? 1 : 0;
        return n;
    }

    PasswordHasher m_hasher{PasswordHasher::fastCost()};
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<TfrmConfig> m_window;
    // Panel-0 status texts in the order they were sent; tests read last() for the newest.
    QStringList m_status;
    // Every progress position reported, in order; the total is ignored.
    QList<int> m_progress;
};

TEST_F(TfrmConfigTest, ShowsTheSettingsOnFiveTabsWithSecretsMasked)
{
    // The stored token must come back in the masked token field.
    store(QStringLiteral("Params"), QStringLiteral("Токен организации"), QStringLiteral("tok"));
    TfrmConfig &w = makeWindow();
    ASSERT_EQ(w.pcConfig->count(), 5);
    const QStringList tabs = {"Основные параметры", "Данные", "Скидки / Пользователи",
                              "Печатные формы", "Обновление"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.pcConfig->tabText(i), tabs[i]);
    EXPECT_EQ(w.btnSave->text(), QStringLiteral("Сохранить"));

    EXPECT_EQ(control<QLineEdit>("edtTokenApt")->text(), QStringLiteral("tok"));
    EXPECT_EQ(control<QLineEdit>("edtDBFileName")->text(), m_db.path());
    // With nothing else stored, these are the defaults: 115200 baud, the first trade point, and
    // the card payment type for the fourth list.
    EXPECT_EQ(control<QComboBox>("cbBaudRate")->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(control<QComboBox>("CBStorage")->currentText(), QStringLiteral("Торговый зал"));
    EXPECT_EQ(control<QComboBox>("cbPayType4")->currentText(), QStringLiteral("Кредитной картой"));
    // Each of the four secret fields must echo as a password.
    for (const char *secret :
         {"edtUserPassword", "edtProxyPassword", "edtTokenApt", "edtEMailPassword"})
        EXPECT_EQ(control<QLineEdit>(secret)->echoMode(), QLineEdit::Password) << secret;

    // A change in a control is in the settings at once.
    control<QComboBox>("cbTypeKKM")->setCurrentIndex(3);
    control<QLineEdit>("edtNameOrg")->setText(QStringLiteral("Аптека"));
    EXPECT_EQ(m_settings->cbTypeKKM, 3);
    EXPECT_EQ(m_settings->edtNameOrg, QStringLiteral("Аптека"));
}

TEST_F(TfrmConfigTest, ChangingTheStorageAsksForARestartOnceAndOnlyOnce)
{
    TfrmConfig &w = makeWindow();
    const QString restart = QStringLiteral(
        "При смене склада, для корректной работы, необходимо перезагрузить программу.");
    auto *storage = control<QComboBox>("CBStorage");
    ASSERT_EQ(storage->count(), 2);
    storage->setCurrentIndex(storage->findText(QStringLiteral("Склад")));
    // The first save with a new storage shows the restart message once and stores the point's ID,
    // 2, under Склад_ followed by the workplace key.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(countOf(restart), 1);
    EXPECT_EQ(stored(QStringLiteral("Params"),
                     QStringLiteral("Склад_") + QString::number(data().workplaceKey())),
              QStringLiteral("2"));
    // A second save with the storage unchanged must not repeat the message, so the count stays 1
    // and the choice is kept.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(countOf(restart), 1);
    EXPECT_EQ(storage->currentText(), QStringLiteral("Склад"));
}

TEST_F(TfrmConfigTest, APaymentNameThatNoLongerExistsLeavesItsListEmpty)
{
    store(QStringLiteral("Check"), QStringLiteral("Тип оплаты 2"),
          QStringLiteral("Кредитной картой"));
    // Renaming ID 2 after its old name was stored leaves that stored name matching no entry.
    exec(QStringLiteral("UPDATE TBL_TYPES_PAY SET NAME_PAY = 'Банковской картой' WHERE ID = 2"));
    makeWindow();
    // cbPayType4 also goes empty, so its default names the card type by its old name too.
    for (const char *name : {"cbPayType2", "cbPayType4"}) {
        auto *c = control<QComboBox>(name);
        EXPECT_EQ(c->currentText(), QString()) << name;
        // Each list still holds three items, with the renamed type third, but nothing is selected
        // and Settings holds an empty name.
        EXPECT_EQ(c->count(), 3) << name;
        EXPECT_EQ(c->itemText(2), QStringLiteral("Банковской картой"));
    }
    EXPECT_EQ(control<QComboBox>("cbPayType1")->currentText(), QStringLiteral("Наличными"));
    EXPECT_EQ(m_settings->cbPayType2, QString());
}

TEST_F(TfrmConfigTest, DependentControlsFollowTheirSwitches)
{
    // Stored as 1, the expired-goods discount starts checked, with its value field enabled.
    store(QStringLiteral("Discounts"), QStringLiteral("Discount_On_Expired"), QStringLiteral("1"));
    makeWindow();
    auto *expired = control<QCheckBox>("cbDiscountOnExpired");
    auto *value = control<QSpinBox>("edtValueDiscountOnExpired");
    EXPECT_TRUE(expired->isChecked());
    EXPECT_TRUE(value->isEnabled());
    expired->setChecked(false);
    EXPECT_FALSE(value->isEnabled());
    expired->setChecked(true);
    EXPECT_TRUE(value->isEnabled());

    auto *split = control<QCheckBox>("cbMarkNoMark");
    // With the marked/unmarked split off, the section list is disabled; turning the split on
    // enables the tax section list.
    EXPECT_FALSE(control<QComboBox>("cbSectionMark")->isEnabled());
    split->setChecked(true);
    EXPECT_TRUE(control<QComboBox>("cbSectionMarkNalog")->isEnabled());

    struct Fold
    {
        const char *box;
        const char *panel;
        bool initially;
    };
    // Each panel starts shown or hidden as initially says and flips when its box is toggled; only
    // the cash-register panel starts shown.
    for (const Fold &f : {Fold{"cbUseKKM", "pnlKKM", true}, Fold{"cbUseProxy", "pnlProxy", false},
                          Fold{"cbUseEMail", "pnlEMail", false}, Fold{"CBBoard", "pnlBoard", false},
                          Fold{"CBTermAmount", "pnlTerminal", false}}) {
        auto *box = control<QCheckBox>(f.box);
        auto *panel = control<QWidget>(f.panel);
        EXPECT_EQ(!panel->isHidden(), f.initially) << f.panel;
        box->setChecked(!f.initially);
        EXPECT_EQ(!panel->isHidden(), !f.initially) << f.panel;
    }
}

TEST_F(TfrmConfigTest, ScannerDialogCancelRestoresAndOkStoresTheFields)
{
    // Only Prefix1 is stored; the other scanner fields load as 0.
    store(QStringLiteral("Scaner_KASSA1"), QStringLiteral("Prefix1"), QStringLiteral("2"));
    TfrmConfig &w = makeWindow();
    auto *open = control<QPushButton>("btnScanerSettings");

    // click() below runs the dialog's modal loop, and this zero-delay timer fires inside that
    // loop, so the dialog is already visible here.
    QTimer::singleShot(0, [&w] {
        TfrmConfigScaner &dlg = w.scanerDialog();
        ASSERT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Настройка сканера"));
        EXPECT_EQ(dlg.edtPrefix1->text(), QStringLiteral("2"));
        EXPECT_EQ(dlg.edtSufix1->text(), QStringLiteral("0"));
        dlg.edtPrefix1->setText(QStringLiteral("27"));
        dlg.edtSufix3->setText(QStringLiteral("13"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    open->click();
    // Cancel restores the dialog fields to their loaded values and leaves both Settings and the
    // store untouched.
    EXPECT_EQ(w.scanerDialog().edtPrefix1->text(), QStringLiteral("2"));
    EXPECT_EQ(w.scanerDialog().edtSufix3->text(), QStringLiteral("0"));
    EXPECT_EQ(m_settings->scaner.edtPrefix1, QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("Scaner_KASSA1"), QStringLiteral("Sufix3")), std::nullopt);

    QTimer::singleShot(0, [&w] {
        TfrmConfigScaner &dlg = w.scanerDialog();
        dlg.edtPrefix1->setText(QStringLiteral("abc"));
        dlg.edtSufix3->setText(QStringLiteral("13"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    open->click();
    // OK stores the typed text as it is, even the non-numeric abc.
    EXPECT_EQ(stored(QStringLiteral("Scaner_KASSA1"), QStringLiteral("Prefix1")),
              QStringLiteral("abc"));
    EXPECT_EQ(stored(QStringLiteral("Scaner_KASSA1"), QStringLiteral("Sufix3")),
              QStringLiteral("13"));
    // The next load shows what it can read.
    w.LoadSettings();
    // Reloading reads abc back as 0, while 13 survives.
    EXPECT_EQ(m_settings->scaner.edtPrefix1, QStringLiteral("0"));
    EXPECT_EQ(m_settings->scaner.edtSufix3, QStringLiteral("13"));
}

TEST_F(TfrmConfigTest, ButtonsOfAbsentFeaturesAreDisabledAndPresentOnesCallTheirService)
{
    {
        // Without services the four buttons are disabled. The window is reset so that makeWindow
        // can build a fresh one with services.
        makeWindow();
        for (const char *name : {"btnTestBoard", "btnTerminalSettings", "btnOsnov", "btnUpdateNow"})
            EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
        m_window.reset();
    }
    QStringList calls;
    TfrmConfig::Services services;
    // The display service records whether its own button is enabled while it runs. The expected
    // "disabled", with the check after the clicks, shows the button is held off during the call
    // and enabled again afterwards.
    services.displayTest = [&] {
        calls << QStringLiteral("display:%1")
                     .arg(control<QPushButton>("btnTestBoard")->isEnabled() ? "enabled"
                                                                            : "disabled");
    };
    // The terminal service gets the index chosen in cmbTypeTerminal, 1 here.
    services.terminalSettings = [&](int kind) { calls << QStringLiteral("terminal:%1").arg(kind); };
    services.updateNow = [&] {
        calls << QStringLiteral("update:%1").arg(m_settings->cbUpdateEXE ? "on" : "off");
    };
    makeWindow(services);
    control<QCheckBox>("CBBoard")->setChecked(true);
    control<QCheckBox>("CBTermAmount")->setChecked(true);
    control<QComboBox>("cmbTypeTerminal")->setCurrentIndex(1);
    // Auto-update is unchecked here, yet the update service sees it on and the store holds 1, so
    // pressing the button switches it on and saves it before calling the service.
    control<QCheckBox>("cbUpdateEXE")->setChecked(false);
    control<QPushButton>("btnTestBoard")->click();
    control<QPushButton>("btnTerminalSettings")->click();
    control<QPushButton>("btnUpdateNow")->click();
    EXPECT_EQ(calls, (QStringList{"display:disabled", "terminal:1", "update:on"}));
    EXPECT_TRUE(control<QPushButton>("btnTestBoard")->isEnabled());
    // btnOsnov stays disabled with these services.
    EXPECT_FALSE(control<QPushButton>("btnOsnov")->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("Params_KASSA1"),
                     QStringLiteral("Автоматически_обновлять_программу")),
              QStringLiteral("1"));
}

TEST_F(TfrmConfigTest, ColourSwatchTakesTheChosenColour)
{
    TfrmConfig::Services services;
    QColor offered;
    // The service gets the swatch's current colour, red by default, and returns green. Settings
    // then holds 65280, which is the green byte 255 shifted left by 8.
    services.chooseColor = [&](const QColor &current) -> std::optional<QColor> {
        offered = current;
        return QColor(0, 255, 0);
    };
    makeWindow(services);
    control<QPushButton>("clGDateSelColor")->click();
    EXPECT_EQ(offered, QColor(255, 0, 0));
    EXPECT_EQ(m_settings->clGDateSelColor, 65280);
}

TEST_F(TfrmConfigTest, BackupNowWritesABackupNamedByTheTime)
{
    TfrmConfig &w = makeWindow();
    Q_UNUSED(w);
    control<QPushButton>("btnBackup")->click();
    // The backup sits beside the database; its expected name depends on the time given by m_clock.
    const QString file =
        QFileInfo(m_db.path()).absolutePath() + QStringLiteral("/backup1437_09.fbk");
    // On failure the prompt texts are printed to show the error.
    EXPECT_TRUE(QFile::exists(file)) << m_prompt.texts().join('\n').toStdString();
    // said on the status bar, in a message and in the work log
    ASSERT_FALSE(m_status.isEmpty());
    EXPECT_EQ(m_status.last(), QStringLiteral("Архивная копия базы создана: ") + file);
    // More than two progress positions show that the backup reports progress as it goes.
    EXPECT_GT(m_progress.size(), 2);
    // Success shows exactly one message, with the path on its own line.
    EXPECT_EQ(m_prompt.texts(),
              QStringList{QStringLiteral("Архивная копия базы создана:\n") + file});
    EXPECT_TRUE(m_log->text().contains(QStringLiteral("]:Архивная копия базы создана: ") + file));

    // A database that cannot be backed up: the error is shown, the button works again.
    m_prompt.clear();
    // Pointing the database path at a file that does not exist makes the backup fail.
    control<QLineEdit>("edtDBFileName")->setText(m_dir.file(QStringLiteral("missing.fdb")));
    control<QPushButton>("btnBackup")->click();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Error);
    EXPECT_EQ(m_status.last(), QStringLiteral("Архивная копия базы не создана"));
    // After the failure the button is enabled again.
    EXPECT_TRUE(control<QPushButton>("btnBackup")->isEnabled());
}

TEST_F(TfrmConfigTest, SaveSaysThatTheSettingsAreSaved)
{
    // not the tax system that warns at every load
    store(QStringLiteral("Params"), QStringLiteral("Налогообложение"), QStringLiteral("1"));
    TfrmConfig &w = makeWindow();
    control<QLineEdit>("edtNameOrg")->setText(QStringLiteral("Аптека №1"));
    m_status.clear();
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("Params"), QStringLiteral("Наименование_организации")),
              QStringLiteral("Аптека №1"));
    ASSERT_FALSE(m_status.isEmpty());
    EXPECT_EQ(m_status.last(), QStringLiteral("Настройки сохранены"));
    // The log line ends in a carriage return after the message.
    EXPECT_TRUE(m_log->text().contains(QStringLiteral("]:Настройки сохранены\r")));
    // A successful save raises no prompt at all.
    EXPECT_TRUE(m_prompt.messages().empty());
}

// The ИНН takes only digits; a number of the wrong length or with a wrong
// check digit is named under the field, and "Сохранить" keeps it out of the store.
TEST_F(TfrmConfigTest, AnInnThatCannotBeRightIsRefusedWhereItIsTyped)
{
    // Налогообложение is set to 1, as in the previous test, so loading raises no warning.
    store(QStringLiteral("Params"), QStringLiteral("Налогообложение"), QStringLiteral("1"));
    TfrmConfig &w = makeWindow();
    auto *inn = control<QLineEdit>("edtINN");
    auto *hint = control<QLabel>("lblINNHint");
    ASSERT_TRUE(inn && hint);
    EXPECT_FALSE(hint->isVisible()); // empty is allowed

    inn->setFocus();
    // Twelve characters, three of them letters, go in one key event each. The field drops the
    // letters and keeps nine digits, 777083893.
    for (const QChar c : QStringLiteral("77О7АB083893")) { // letters are not typed
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(inn, &press);
    }
    EXPECT_EQ(inn->text(), QStringLiteral("777083893"));
    inn->clear();
    // The last digit is one off the valid 7707083893, so the length is right but the check digit
    // fails and the hint appears.
    QTest::keyClicks(inn, QStringLiteral("7707083894"));
    EXPECT_EQ(inn->text(), QStringLiteral("7707083894"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("Неверный ИНН: не сходится контрольная цифра."));

    // Saving with the bad number shows the hint and "Настройки не сохранены." in one message, and
    // the stored ИНН stays empty.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Неверный ИНН: не сходится контрольная цифра.\n"
                             "Настройки не сохранены."));
    EXPECT_EQ(stored(QStringLiteral("Params"), QStringLiteral("ИНН_организации")), QString());
    EXPECT_FALSE(m_status.contains(QStringLiteral("Настройки сохранены")));

    inn->clear();
    // Nine digits give the length hint. Typing the tenth, 3, makes 7707083893, which passes, so
    // the hint hides.
    QTest::keyClicks(inn, QStringLiteral("770708389"));
    EXPECT_EQ(hint->text(), QStringLiteral("В ИНН должно быть 10 цифр (организация) или 12 цифр "
                                           "(предприниматель)."));
    QTest::keyClicks(inn, QStringLiteral("3"));
    EXPECT_FALSE(hint->isVisible());
    m_prompt.clear();
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_TRUE(m_prompt.messages().empty());
    EXPECT_EQ(stored(QStringLiteral("Params"), QStringLiteral("ИНН_организации")),
              QStringLiteral("7707083893"));
}

TEST_F(TfrmConfigTest, HotKeyListAssignsAKeyThroughTheDialogAndSaveCommitsIt)
{
    TfrmConfig &w = makeWindow();
    // The lists are opened before hotKeys() and users() are read.
    w.OpenLists();
    const int row = w.hotKeys().rowOf(QStringLiteral("Режим \"Остатки\""));
    ASSERT_GE(row, 0);
    // The selected row is the action the dialog opens for.
    w.gridHotKeys->setCurrentIndex(w.hotKeys().index(row, 0));
    // Fires inside the modal loop that btnAssignKey starts; Ctrl+2 is pressed on the first key
    // field.
    QTimer::singleShot(0, [&w] {
        TfrmSelectHotKeys &dlg = w.hotKeyDialog();
        ASSERT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.lblAction->text(), QStringLiteral("Режим \"Остатки\""));
        QTest::keyClick(dlg.HotKey1, Qt::Key_2, Qt::ControlModifier);
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    control<QPushButton>("btnAssignKey")->click();
    EXPECT_EQ(w.hotKeys().hotKey(row).keyText, QStringLiteral("Ctrl+2"));

    // The model holds the new key, but TBL_SHORT_KEYS has no matching row until Сохранить; the
    // count goes from 0 to 1 only after the save.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM TBL_SHORT_KEYS WHERE CODE_KEY = 16434 "
                                       "AND NAME_KEY = 'Ctrl+2'");
    auto count = [&] {
        auto q = data().openQuery(sql);
        return q->next() ? q->row().toInt(0) : -1;
    };
    EXPECT_EQ(count(), 0);
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(count(), 1);
}

// Every text column of every table of the database that contains `text`.
QStringList columnsContaining(TmdData &data, const QString &text)
{
    QStringList columns;
    std::vector<std::pair<QString, QString>> fields;
    {
        // Takes user tables only, skipping system relations and views, and keeps columns of the
        // listed text types.
        auto q = data.openQuery(
            QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) "
                           "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R "
                           "ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
                           "AND (F.RDB$FIELD_TYPE IN (14, 37) OR (F.RDB$FIELD_TYPE = 261 "
                           "AND F.RDB$FIELD_SUB_TYPE = 1))"));
        while (q->next())
            fields.emplace_back(q->row().toString(0), q->row().toString(1));
    }
    for (const auto &[table, field] : fields) {
        // Names from the system tables, quoted; the searched text is bound.
        auto q = data.openQuery(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" "
                                               "CONTAINING CAST(:TEXT AS VARCHAR(200))")
                                    .arg(table, field),
                                {{QStringLiteral("TEXT"), text}});
        // A column is listed once, as TABLE.FIELD, however many of its rows match.
        if (q->next() && q->row().toInt(0) > 0)
            columns << table + QLatin1Char('.') + field;
    }
    return columns;
}

TEST_F(TfrmConfigTest, NoPasswordTextIsLeftAnywhereAfterALoginAndASave)
{
    const QString oldPassword = QStringLiteral("Старый-пароль-1");
    const QString newPassword = QStringLiteral("Новый-пароль-2");
    // The old password is written as plain text, and the check below confirms it lives only in
    // TBL_USERS.PASSWD, so the later searches are able to find it.
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, EN_CONFIG_VIEW) "
                        "VALUES (1, 'Администратор', :P, 1)"),
         {{QStringLiteral("P"), oldPassword}});
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME, PASSWD) VALUES (2, 'Кассир', NULL)"));
    ASSERT_EQ(columnsContaining(data(), oldPassword),
              QStringList{QStringLiteral("TBL_USERS.PASSWD")});

    TfrmConfig &w = makeWindow();
    TUsers users(data(), m_hasher);
    // A login with the old password succeeds; after it, no column may hold that plain text.
    ASSERT_TRUE(users.FindUserByPassword(oldPassword));
    w.OpenLists();
    // Users are listed by name, so Администратор is row 0 and Кассир row 1; the ID check guards
    // that choice.
    const int row = 1; // "Кассир" by name
    ASSERT_EQ(w.users().userId(row), 2);
    w.DBGridEh1->setCurrentIndex(w.users().index(row, 0));
    // Two queued inputs answer the password prompt and its confirmation.
    m_prompt.queueInput(newPassword);
    m_prompt.queueInput(newPassword);
    control<QPushButton>("btnSetPassword")->click();
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    // Flushing puts every log line on disk before the files are searched.
    m_log->flush();

    EXPECT_EQ(columnsContaining(data(), oldPassword), QStringList());
    EXPECT_EQ(columnsContaining(data(), newPassword), QStringList());
    // Every file under the test directory except the .fdb database is read whole and must contain
    // neither password in UTF-8.
    QDirIterator files(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.endsWith(QLatin1String(".fdb")))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(oldPassword.toUtf8()) || bytes.contains(newPassword.toUtf8()))
            << file.toStdString();
    }
    // The new password still logs in as user 2, so it was stored in a form the lookup accepts.
    ASSERT_TRUE(users.FindUserByPassword(newPassword));
    EXPECT_EQ(users.userId(), 2);
}

TEST_F(TfrmConfigTest, SetPasswordRefusesAnEmptyOrMismatchedPassword)
{
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Кассир')"));
    TfrmConfig &w = makeWindow();
    w.OpenLists();
    w.DBGridEh1->setCurrentIndex(w.users().index(0, 0));
    auto *button = control<QPushButton>("btnSetPassword");
    // The first click gets an empty answer and the second two different answers; each must end in
    // its warning with nothing written.
    m_prompt.queueInput(QString());
    button->click();
    m_prompt.queueInput(QStringLiteral("один"));
    m_prompt.queueInput(QStringLiteral("другой"));
    button->click();
    QStringList warnings;
    for (const auto &m : m_prompt.messages()) {
        if (m.icon == Prompt::Icon::Warning)
            warnings << m.text;
    }
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Пароль не может быть пустым."),
                                     QStringLiteral("Пароли не совпадают.")}));
    // The user's PASSWD stays NULL after both refusals.
    auto q =
        data().openQuery(QStringLiteral("SELECT COUNT(*) FROM TBL_USERS WHERE PASSWD IS NULL"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toInt(0), 1);
}

TEST_F(TfrmConfigTest, SavePostsAGridEditInProgress)
{
    exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Кассир')"));
    TfrmConfig &w = makeWindow();
    w.OpenLists();
    const QModelIndex cell = w.users().index(0, UsersModel::colFunction);
    w.DBGridEh1->setCurrentIndex(cell);
    // An editor left open over the function cell must be committed by btnSaveClick before it
    // writes.
    w.DBGridEh1->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(w.DBGridEh1->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Фармацевт"));
    w.btnSaveClick();
    auto q = data().openQuery(QStringLiteral("SELECT USER_FUNCTION FROM TBL_USERS WHERE ID = 1"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toString(0), QStringLiteral("Фармацевт"));
}

TEST_F(TfrmConfigTest, ControlCharactersAreRefusedWhereTypedAndSaveWritesTheFileOnce)
{
    makeWindow();
    auto *inn = control<QLineEdit>("edtINN");
    ASSERT_NE(inn, nullptr);
    inn->clear();
    // The insert of 77 is accepted. The next insert and the paste each carry one control character
    // and are refused whole, not filtered, so the text stays 77.
    inn->insert(QStringLiteral("77"));
    // A pasted control character (a scanner's group separator) is refused whole.
    inn->insert(QStringLiteral("0") + QChar(0x01) + QStringLiteral("7"));
    QApplication::clipboard()->setText(QStringLiteral("07") + QChar(0x1D));
    inn->paste();
    EXPECT_EQ(inn->text(), QStringLiteral("77"));
    // The rest of the number reaches Settings at once, without a save.
    inn->insert(QStringLiteral("07083893"));
    EXPECT_EQ(m_settings->edtINN, QStringLiteral("7707083893"));

    // "Сохранить" saves and reloads (which saves again): one write of the file.
    const int before = data().params().fileWrites();
    control<QPushButton>("btnSave")->click();
    // The save and the reload's own save together add one file write.
    EXPECT_EQ(data().params().fileWrites(), before + 1);
    EXPECT_EQ(inXml(QStringLiteral("Params"), QStringLiteral("ИНН_организации")),
              QStringLiteral("7707083893"));
}

} // namespace
