/*
 * Builds and drives the settings window: the constructor creates the three list models and the
 * five tabs, and ties every control to one Settings object through m_binder, whose changed signal
 * refolds the panels. FormCreate and LoadSettings fill the controls from Settings. OpenLists
 * starts one transaction shared by the users, discounts and hot keys models. btnSaveClick posts
 * grid edits, saves Settings and commits that transaction while keeping it open, and CloseLists
 * rolls it back. Actions outside the window go through the optional Services callbacks, and errors
 * are shown through Prompt.
 */
#include "TfrmConfig.h"

#include "ColorSwatch.h"
#include "ConfigGrid.h"
#include "DiscountsModel.h"
#include "HotKeysModel.h"
#include "Settings.h"
#include "SettingsBinder.h"
#include "TfrmConfigScaner.h"
#include "TfrmSelectHotKeys.h"
#include "UsersModel.h"
#include "common/Clock.h"
#include "common/InputChecks.h"
#include "common/Prompt.h"
#include "data/TmdData.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TfrmConfig::TfrmConfig(TmdData &data, Settings &settings, PasswordHasher &hasher, Prompt &prompt,
                       const Clock &clock, Services services, QWidget *parent)
    : QWidget(parent), m_data(data), m_settings(settings), m_prompt(prompt), m_clock(clock),
      m_services(std::move(services)), m_binder(new SettingsBinder(this)),
      m_users(new UsersModel(hasher, this)), m_discounts(new DiscountsModel(this)),
      m_hotKeys(new HotKeysModel(this))
{
    setObjectName(QStringLiteral("frmConfig"));
    // The fallback is installed before the tabs are built; the colour swatches call
    // m_services.chooseColor when clicked, so it must not be empty then.
    if (!m_services.chooseColor) {
        m_services.chooseColor = [this](const QColor &current) -> std::optional<QColor> {
            const QColor c = QColorDialog::getColor(current, this, QStringLiteral("Выбор цвета"));
            // An invalid colour means the dialog was cancelled, which becomes nullopt, so the
            // caller gets no colour.
            return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
        };
    }
    for (ConfigListModel *model :
         std::initializer_list<ConfigListModel *>{m_users, m_discounts, m_hotKeys}) {
        connect(model, &ConfigListModel::failed, this,
                [this](const QString &text) { m_prompt.error(text); });
    }

    auto *layout = new QVBoxLayout(this);
    pcConfig = new QTabWidget(this);
    pcConfig->setObjectName(QStringLiteral("pcConfig"));
    // The tab order fixes the indexes: btnSaveClick relies on index 0 being the main page, where
    // edtINN lives.
    pcConfig->addTab(buildMainPage(), QStringLiteral("Основные параметры"));
    pcConfig->addTab(buildDataPage(), QStringLiteral("Данные"));
    pcConfig->addTab(buildDiscountsPage(), QStringLiteral("Скидки / Пользователи"));
    pcConfig->addTab(buildFormsPage(), QStringLiteral("Печатные формы"));
    pcConfig->addTab(buildUpdatePage(), QStringLiteral("Обновление"));
    layout->addWidget(pcConfig, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnSave = makeButton("btnSave", QStringLiteral("Сохранить"), this);
    connect(btnSave, &QPushButton::clicked, this, &TfrmConfig::btnSaveClick);
    bottom->addWidget(btnSave);
    layout->addLayout(bottom);

    // Connected only after the tabs exist, because updatePanels dereferences the panel pointers
    // that the builders set.
    connect(m_binder, &SettingsBinder::changed, this, &TfrmConfig::updatePanels);
}

TfrmConfig::~TfrmConfig()
{
    CloseLists();
}

void TfrmConfig::FormCreate()
{
    // The terminal windows and the work log are made by their owners before.
    m_settings.create();
    // m_scaner and m_selectHotKeys stay null until FormCreate runs, so btnScanerSettingsClick and
    // assignKeyClick need it called first.
    m_scaner = new TfrmConfigScaner(m_settings, this);
    m_selectHotKeys = new TfrmSelectHotKeys(this);
    refreshControls();
}

void TfrmConfig::ensureTransaction()
{
    // Nothing starts without a connection, and an active transaction is kept, so a repeated
    // OpenLists reuses the one that already holds uncommitted edits.
    if (m_data.isConnected() && !m_trConfig.isActive()) {
        m_trConfig = m_data.DB().startTransaction();
        // All three models get the same transaction, so one commitRetaining in btnSaveClick or one
        // rollback in CloseLists covers users, discounts and hot keys together.
        m_users->setTransaction(&m_data.DB(), &m_trConfig);
        m_discounts->setTransaction(&m_data.DB(), &m_trConfig);
        m_hotKeys->setTransaction(&m_data.DB(), &m_trConfig);
    }
}

void TfrmConfig::LoadSettings()
{
    // TrConfig starts with the lists (at login), not here: a transaction
    // kept open from the start of the run would hold back the server's
    // garbage collection for nothing.
    m_settings.load();
    refreshControls();
    // Clears status panel 0; btnSaveClick calls confirm only after this, so its message is the one
    // left standing.
    if (m_services.status)
        m_services.status(0, QString());
    repaint();
}

void TfrmConfig::refreshControls()
{
    {
        // New entries must not pass for the user's choice.
        const QSignalBlocker block(m_storage);
        m_storage->clear();
        for (const Settings::Storage &s : m_settings.storages())
            m_storage->addItem(s.name, s.id);
    }
    // The four payment-type combos are refilled with their signals blocked, for the same reason as
    // the storage list.
    for (QComboBox *c : m_payTypes) {
        const QSignalBlocker block(c);
        c->clear();
        c->addItems(m_settings.payTypeEntries());
    }
    // The binder is refreshed only after the lists are refilled, so the combos bound by index or
    // by text select among the new items that clear() just replaced.
    m_binder->refresh();
    for (ColorSwatch *s : m_swatches)
        s->refresh();
    // Recomputed here so the folded panels and the ИНН hint match the values just loaded.
    updatePanels();
    edtINNChange();
}

void TfrmConfig::edtINNChange()
{
    // An empty ИНН is allowed: not every pharmacy fills it in at once.
    const QString why =
        m_settings.edtINN.isEmpty() ? QString() : InputChecks::inn(m_settings.edtINN);
    m_innHint->setText(why);
    m_innHint->setVisible(!why.isEmpty());
}

void TfrmConfig::confirm(const QString &text)
{
    if (m_services.status)
        m_services.status(0, text);
    if (m_services.log)
        m_services.log(text);
}

void TfrmConfig::updatePanels()
{
    const Settings &s = m_settings;
    m_pnlKKM->setVisible(s.cbUseKKM);
    m_pnlProxy->setVisible(s.cbUseProxy);
    m_pnlEMail->setVisible(s.cbUseEMail);
    m_pnlBoard->setVisible(s.CBBoard);
    m_pnlTerminal->setVisible(s.CBTermAmount);
    m_valueDiscountOnExpired->setEnabled(s.cbDiscountOnExpired);
    // The four section lists of the KKM group are enabled only while checks are split by marking.
    for (QWidget *w : m_sectionLists)
        w->setEnabled(s.cbMarkNoMark);
}

void TfrmConfig::OpenLists()
{
    ensureTransaction();
    try {
        m_users->open();
        m_discounts->open();
        m_hotKeys->open();
        // Columns are fitted only after all three lists open; a failure in any open skips the
        // remaining opens and the resize.
        DBGridEh1->resizeColumnsToContents();
        DBGridEh2->resizeColumnsToContents();
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    }
}

void TfrmConfig::CloseLists()
{
    if (!m_trConfig.isActive())
        return;
    try {
        m_trConfig.rollback();
    } catch (const fb::Error &) {
        // The connection is gone: nothing to roll back.
    }
    // The member is replaced by a new fb::Transaction, so ensureTransaction's isActive check
    // decides afresh on the next OpenLists.
    m_trConfig = fb::Transaction();
}

void TfrmConfig::postPendingEdits()
{
    // A cell still being edited in either grid is posted to its model first, so the commit that
    // follows includes it.
    DBGridEh1->postEdit();
    DBGridEh2->postEdit();
}

void TfrmConfig::btnSaveClick()
{
    if (!m_settings.edtINN.isEmpty()) {
        if (const QString why = InputChecks::inn(m_settings.edtINN); !why.isEmpty()) {
            m_prompt.warning(why + QStringLiteral("\nНастройки не сохранены."));
            pcConfig->setCurrentIndex(0);
            findChild<QLineEdit *>(QStringLiteral("edtINN"))->setFocus();
            return;
        }
    }
    // The save and the reload that ends with a save write the file once.
    const ParamsStore::Batch batch(m_data.params());
    postPendingEdits();
    m_settings.save();
    bool committed = true;
    if (m_trConfig.isActive()) {
        try {
            // commitRetaining keeps the same transaction open, so the grids stay usable for
            // further edits after the save.
            m_trConfig.commitRetaining();
        } catch (const fb::Error &e) {
            // The settings are still saved and reloaded when the commit fails; only the
            // confirmation is withheld.
            committed = false;
            m_prompt.error(e.text());
        }
    }
    LoadSettings();
    if (committed)
        confirm(QStringLiteral("Настройки сохранены"));
}

void TfrmConfig::btnBackupClick()
{
    fb::ConnectParams source;
    source.database = m_settings.edtDBFileName;
    source.user = m_settings.edtUserName;
    source.password = m_settings.edtUserPassword;
    source.charset = m_settings.edtCharsetName;
    source.clientLibrary = m_settings.edtDLLName;
    TmdData::BackupObserver observer;
    observer.status = [this](const QString &line) {
        if (m_services.status)
            m_services.status(0, line);
        // Events other than user input are processed on each status line, so the status text
        // repaints during the backup while clicks and keys wait.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    observer.progress = [this](int position, int maximum) {
        if (m_services.progress)
            m_services.progress(position, maximum);
    };
    // The base name is "backup" followed by hour and minute, e.g. "backup1405" at 14:05.
    const QString baseName =
        QStringLiteral("backup") + m_clock.now().toString(QStringLiteral("HHmm"));
    m_btnBackup->setEnabled(false);
    try {
        m_data.backup(baseName, source, observer);
        const QString file =
            TmdData::backupTarget(source.database, baseName, m_clock.today().day()).file;
        confirm(QStringLiteral("Архивная копия базы создана: %1").arg(file));
        m_prompt.info(QStringLiteral("Архивная копия базы создана:\n%1").arg(file));
    } catch (const fb::Error &e) {
        confirm(QStringLiteral("Архивная копия базы не создана"));
        m_prompt.error(e.text());
    }
    m_btnBackup->setEnabled(true);
}

void TfrmConfig::btnScanerSettingsClick()
{
    m_scaner->exec();
}

void TfrmConfig::btnTestBoardClick()
{
    if (!m_services.displayTest)
        return;
    m_btnTestBoard->setEnabled(false);
    m_services.displayTest();
    m_btnTestBoard->setEnabled(true);
}

void TfrmConfig::btnTerminalSettingsClick()
{
    if (m_services.terminalSettings)
        m_services.terminalSettings(m_settings.cmbTypeTerminal);
}

void TfrmConfig::btnOsnovClick()
{
    if (!m_services.osnovList)
        return;
    m_services.osnovList();
    LoadSettings();
}

void TfrmConfig::btnUpdateNowClick()
{
    if (!m_services.updateNow)
        return;
    // The automatic update switch is turned on and shown before the check runs, then saved after
    // it, so an update started now also enables later automatic updates.
    m_settings.cbUpdateEXE = true;
    refreshControls();
    m_services.updateNow();
    m_settings.save();
}

void TfrmConfig::chooseTemplate(const char *editName)
{
    auto *e = findChild<QLineEdit *>(QString::fromLatin1(editName));
    if (!e)
        return;
    const QString file = m_prompt.chooseFile(
        QStringLiteral("Печатная форма"), m_settings.edtDirForms,
        QStringLiteral("Печатные формы (*.html *.htm);;Все файлы (*)"), false);
    // An empty result is a cancelled dialog; the edit keeps its text.
    if (!file.isEmpty())
        e->setText(file);
}

int TfrmConfig::currentRow(QTableView *grid) const
{
    const QModelIndex index = grid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TfrmConfig::addUserClick()
{
    const int row = m_users->addUser();
    // A negative row from addUser means nothing was added; otherwise the new row's name cell
    // becomes current for typing.
    if (row >= 0)
        DBGridEh1->setCurrentIndex(m_users->index(row, UsersModel::colUserName));
}

void TfrmConfig::deleteUserClick()
{
    const int row = currentRow(DBGridEh1);
    if (row < 0)
        return;
    if (m_prompt.question(QStringLiteral("Удалить пользователя?")))
        m_users->removeUser(row);
}

void TfrmConfig::setPasswordClick()
{
    const int row = currentRow(DBGridEh1);
    if (row < 0) {
        m_prompt.warning(QStringLiteral("Выберите пользователя."));
        return;
    }
    const QString name = m_users->data(m_users->index(row, UsersModel::colUserName)).toString();
    const std::optional<QString> first = m_prompt.inputText(
        QStringLiteral("Пароль пользователя"),
        QStringLiteral("Новый пароль пользователя \"%1\":").arg(name), QString(), true);
    // nullopt is a cancelled dialog: nothing changes and no message is shown.
    if (!first)
        return;
    if (first->isEmpty()) {
        m_prompt.warning(QStringLiteral("Пароль не может быть пустым."));
        return;
    }
    const std::optional<QString> second =
        m_prompt.inputText(QStringLiteral("Пароль пользователя"),
                           QStringLiteral("Повторите пароль:"), QString(), true);
    if (!second)
        return;
    if (*second != *first) {
        m_prompt.warning(QStringLiteral("Пароли не совпадают."));
        return;
    }
    // The password is set only when both entries are equal and non-empty; a false result from
    // setPassword shows nothing here.
    if (m_users->setPassword(row, *first))
        m_prompt.info(QStringLiteral("Пароль будет сохранен кнопкой \"Сохранить\"."));
}

void TfrmConfig::addDiscountClick()
{
    const int row = m_discounts->addDiscount();
    if (row >= 0)
        DBGridEh2->setCurrentIndex(m_discounts->index(row, DiscountsModel::colValue));
}

void TfrmConfig::deleteDiscountClick()
{
    const int row = currentRow(DBGridEh2);
    if (row < 0)
        return;
    if (m_prompt.question(QStringLiteral("Удалить скидку?")))
        m_discounts->removeDiscount(row);
}

void TfrmConfig::assignKeyClick()
{
    const int row = currentRow(gridHotKeys);
    if (row < 0 || !m_hotKeys->isOpen())
        return;
    const HotKeysModel::HotKey &key = m_hotKeys->hotKey(row);
    // The dialog starts from the key's action and its present code, 0 when it has none; the choice
    // is applied only when execFor returns true.
    if (m_selectHotKeys->execFor(key.action, key.code.value_or(0)))
        m_hotKeys->assignKey(row, m_selectHotKeys->shortcut(), m_selectHotKeys->keyText());
}
