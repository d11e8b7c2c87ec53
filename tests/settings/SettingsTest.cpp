/*
 * Checks how Settings loads, fills in, validates and saves the register's parameters, using the
 * real data module over a fresh database. Each test builds Settings through makeSettings, which
 * attaches the fixture's work log and calls create, and then calls load and save. A second
 * instance made the same way reads only what the first one stored, and that is how values are
 * shown to survive. Results are checked in the Settings fields, in the TBL_PROG_PARAMS rows, in
 * the "regparams.xml" copy, in the messages the scripted prompt collected and in the work log
 * text.
 */
#include "SettingsFixture.h"

#include "settings/Settings.h"

#include <QFile>
#include <QMap>

namespace {

class SettingsTest : public SettingsFixture
{
protected:
    // Every call builds a new Settings over the fixture's shared data module and prompt. Any extra
    // words go after the database path on its command line.
    std::unique_ptr<Settings> makeSettings(const QStringList &extra = {})
    {
        auto s = std::make_unique<Settings>(data(), m_prompt, commandLine(extra));
        s->setLog(m_log.get());
        s->create();
        return s;
    }

    // The reference rows a new pharmacy starts with: one local storage (ID 1)
    // and the two register payment types the defaults name.
    void addReferenceRows()
    {
        exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                            "VALUES (1, 'Торговый зал', 1)"));
        // UPDATE OR INSERT, because a fresh database can already hold payment types with these
        // IDs, and a plain insert would then fail the exec assertion.
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
            "VALUES (1, 'Наличными', 1, 0) MATCHING (ID)"));
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
            "VALUES (2, 'Кредитной картой', 1, 1) MATCHING (ID)"));
    }

    // The storage choice is kept in the shared "Params" item under a name that carries the
    // workplace key, so each workplace has its own entry.
    QString storageParam() const
    {
        return QStringLiteral("Склад_") + QString::number(m_data->workplaceKey());
    }

    QStringList warnings() const
    {
        // Only the texts are kept, so tests can search or count them and print them on failure.
        QStringList texts;
        for (const auto &m : m_prompt.messages())
            texts << m.text;
        return texts;
    }
};

// Every stored setting as text, by the control's name.
QMap<QString, QString> snapshot(const Settings &s)
{
    // Switches become "1" or "0" and numbers their decimal text, so one map of strings can compare
    // two instances field by field.
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    auto n = [](int v) { return QString::number(v); };
    // The date is written in ISO form and a missing storage as "none", so every entry compares as
    // plain text.
    return {
        {"cbUseProxy", b(s.cbUseProxy)},
        {"edtProxyAddress", s.edtProxyAddress},
        {"edtProxyPort", s.edtProxyPort},
        {"edtProxyUser", s.edtProxyUser},
        {"edtProxyPassword", s.edtProxyPassword},
        {"edtUserName", s.edtUserName},
        {"edtUserPassword", s.edtUserPassword},
        {"edtDLLName", s.edtDLLName},
        {"edtCharsetName", s.edtCharsetName},
        {"cbBackupWithZOtch", b(s.cbBackupWithZOtch)},
        {"cbExtendedZOtch", b(s.cbExtendedZOtch)},
        {"cbPrintInfoKKM", b(s.cbPrintInfoKKM)},
        {"cbAfterZSpisanieHS", b(s.cbAfterZSpisanieHS)},
        {"edtDirForms", s.edtDirForms},
        {"edtNamePrinter", s.edtNamePrinter},
        {"cbUploadData", b(s.cbUploadData)},
        {"frmDiscountOnGNVLS", b(s.frmDiscountOnGNVLS)},
        {"edtMinDiscount", n(s.edtMinDiscount)},
        {"cbEnableDiscountOnMarketing", b(s.cbEnableDiscountOnMarketing)},
        {"cbDiscountOnExpired", b(s.cbDiscountOnExpired)},
        {"edtValueDiscountOnExpired", n(s.edtValueDiscountOnExpired)},
        {"CBScaner", n(s.CBScaner)},
        {"cbUseKKM", b(s.cbUseKKM)},
        {"cbTypeKKM", n(s.cbTypeKKM)},
        {"cbPortKKM", n(s.cbPortKKM)},
        {"cbBaudRate", n(s.cbBaudRate)},
        {"edtTimeout", n(s.edtTimeout)},
        {"edtKKMPassword", s.edtKKMPassword},
        {"cbMarkNoMark", b(s.cbMarkNoMark)},
        {"cbSectionNoMark", n(s.cbSectionNoMark)},
        {"cbSectionNoMarkNalog", n(s.cbSectionNoMarkNalog)},
        {"cbSectionMark", n(s.cbSectionMark)},
        {"cbSectionMarkNalog", n(s.cbSectionMarkNalog)},
        {"CBBoard", b(s.CBBoard)},
        {"CBBoardPort", s.CBBoardPort},
        {"CBTermAmount", b(s.CBTermAmount)},
        {"cmbTypeTerminal", n(s.cmbTypeTerminal)},
        {"CBPrintCheckAfterPay", b(s.CBPrintCheckAfterPay)},
        {"edtNameOrg", s.edtNameOrg},
        {"edtPointCode", s.edtPointCode},
        {"dtNakladClosed", s.dtNakladClosed.toString(Qt::ISODate)},
        {"edtPointAddress", s.edtPointAddress},
        {"EditEAN13Discount", s.EditEAN13Discount},
        {"edtPhoneOrg", s.edtPhoneOrg},
        {"edtINN", s.edtINN},
        {"edtTokenApt", s.edtTokenApt},
        {"cmbContur", n(s.cmbContur)},
        {"edtEMailForChecks", s.edtEMailForChecks},
        {"cmbTypeNalog", n(s.cmbTypeNalog)},
        {"edtServerAddress", s.edtServerAddress},
        {"cbGDateSrok", n(s.cbGDateSrok)},
        {"clGDateSelColor", n(s.clGDateSelColor)},
        {"clMarkSelColor", n(s.clMarkSelColor)},
        {"edtFormCennik", s.edtFormCennik},
        {"cbPreviewCenniki", b(s.cbPreviewCenniki)},
        {"edtFormEtiketka", s.edtFormEtiketka},
        {"cbPreviewEtiketki", b(s.cbPreviewEtiketki)},
        {"edtFormStelag", s.edtFormStelag},
        {"cbPreviewStelag", b(s.cbPreviewStelag)},
        {"cbPreviewTovCheck", b(s.cbPreviewTovCheck)},
        {"CBStorage", s.storageId() ? n(*s.storageId()) : QStringLiteral("none")},
        {"cbPayType1", s.cbPayType1},
        {"cbPayType2", s.cbPayType2},
        {"cbPayType3", s.cbPayType3},
        {"cbPayType4", s.cbPayType4},
        {"edtAuthCreditLength", n(s.edtAuthCreditLength)},
    };
}

TEST_F(SettingsTest, FirstLoadStoresEveryDefaultInTheDatabaseAndTheXmlCopy)
{
    // Without these rows the storage and the two register payment types named by the defaults
    // would not be written (see the next test).
    addReferenceRows();
    auto s = makeSettings();
    s->load();

    // The default forms folder is "Forms" inside the program folder, so the expected value depends
    // on the temporary path.
    const QString forms = QDir(m_dir.path()).filePath(QStringLiteral("Forms"));
    struct Expect
    {
        QString item;
        QString param;
        QString value;
    };
    const QString inet = QStringLiteral("Internet_KASSA1");
    const QString db = QStringLiteral("DBParams_KASSA1");
    const QString obmen = QStringLiteral("Obmen_KASSA1");
    const QString disc = QStringLiteral("Discounts");
    const QString dev = QStringLiteral("Devices_KASSA1");
    const QString par = QStringLiteral("Params");
    const QString chk = QStringLiteral("Check");
    // Each row is checked both in TBL_PROG_PARAMS and in the XML copy, so the first load must
    // write every default to both stores. Payment slots 2 and 3 are expected empty, while slots 1
    // and 4 carry the reference names.
    const std::vector<Expect> expects = {
        {inet, "Использовать_прокси-сервер", "0"},
        {inet, "Адрес_прокси-сервера", ""},
        {inet, "Порт_прокси-сервера", "3128"},
        {inet, "Пользователь_прокси-сервера", ""},
        {inet, "Пароль_пользователя_прокси-сервера", ""},
        {db, "DBUser", "SYSDBA"},
        {db, "DBPassword", "plovindur"},
        {db, "DBDLLName", "libfbclient.so.2"},
        {db, "DBCharset", "WIN1251"},
        {db, "Backup_With_ZOtch", "1"},
        {db, "Extended_ZOtch", "1"},
        {db, "Print_Info_After_ZOtch", "1"},
        {db, "Spisanie_InHS_After_ZOtch", "0"},
        {obmen, "Каталог_печатных_форм", forms},
        {obmen, "Принтер_для_печати", ""},
        {obmen, "EnObmen", "1"},
        {disc, "GNVLP_discount_is_enabled", "1"},
        {disc, "Min_nacenka", "5"},
        {disc, "discount_on_marketing_is_enabled", "1"},
        {disc, "Discount_On_Expired", "0"},
        {disc, "Value_Discount_On_Expired", "0"},
        {dev, "Драйвер_Сканера", "0"},
        {dev, "Использовать_ККМ", "1"},
        {dev, "Вид_ККМ", "0"},
        {dev, "ККМ_порт", "0"},
        {dev, "ККМ_скорость", "8"},
        {dev, "ККМ_таймаут", "50"},
        {dev, "Пароль_кассира", "30"},
        {dev, "Делить_по_признаку_маркировки", "0"},
        {dev, "Секция_не_маркированного_товара", "0"},
        {dev, "Налогообложение_не_маркированного_товара", "0"},
        {dev, "Секция_маркированного_товара", "1"},
        {dev, "Налогообложение_маркированного_товара", "0"},
        {dev, "Использовать_табло_покупателя", "0"},
        {dev, "Табло_покупателя_порт", "COM1"},
        {dev, "Использовать_платежный_терминал", "0"},
        {dev, "Вид_платежного_терминала", "0"},
        {par, "PrintCheckAfterPay", "0"},
        {par, "Наименование_организации", ""},
        {par, "Код_торгового_зала", ""},
        {par, "Start_Data_Work", "01.01.2001"},
        {par, "Адрес_точки", ""},
        {par, "EAN13Discount", "28"},
        {par, "Телефон_организации", ""},
        {par, "ИНН_организации", ""},
        {par, "Токен_организации", ""},
        {par, "ID_контура", "0"},
        {par, "E-mail_для_чеков", ""},
        {par, "Налогообложение", "0"},
        {par, "Период_истекающих_сроков_годности", "5"},
        {par, "Выделение_истекающих_сроков_годности", "255"},
        {par, "Выделение_маркированных_товаров", "8319226"},
        {par, "Печатная_форма_ценников", "ЛорвантаУчет_Ценник.html"},
        {par, "Предварительный_просмотр_ценников", "0"},
        {par, "Печатная_форма_этикеток", "ЛорвантаУчет_Этикетка.html"},
        {par, "Предварительный_просмотр_этикетки", "0"},
        {par, "Печатная_форма_стелажек", "ЛорвантаУчет_Стеллажная карточка.html"},
        {par, "Предварительный_просмотр_стелажек", "0"},
        {par, "Печатная_форма_товарного_чека", "ЛорвантаУчет_Товарный чек.html"},
        {par, "Предварительный_просмотр_товарного_чека", "0"},
        {par, storageParam(), "1"},
        {chk, "Тип_оплаты_1", "Наличными"},
        {chk, "Тип_оплаты_2", ""},
        {chk, "Тип_оплаты_3", ""},
        {chk, "Тип_оплаты_4", "Кредитной картой"},
        {chk, "Длина_кода_авторизации", "0"},
        {"Other_KASSA1", "Вести_протокол_пробития_чеков", "1"},
        {"Params_KASSA1", "Автоматически_обновлять_программу", "1"},
    };
    // SCOPED_TRACE names the item and the parameter, so a failure points at the row that differs.
    for (const Expect &e : expects) {
        SCOPED_TRACE((e.item + QLatin1Char('/') + e.param).toStdString());
        EXPECT_EQ(stored(e.item, e.param), std::optional<QString>(e.value));
        EXPECT_EQ(inXml(e.item, e.param), std::optional<QString>(e.value));
    }
    // Shown only, read only, kept by the scanner dialog or given on the
    // command line (the database path here): never written by a load.
    for (const auto &[item, param] :
         {std::pair<QString, QString>{inet, "Использовать_электронную_почту"},
          {db, "DBName"},
          {inet, "Пароль_почты"},
          {par, "UserCode"},
          {"Scaner_KASSA1", "Prefix1"}}) {
        // nullopt means there is no row at all, not a row with an empty value.
        EXPECT_EQ(stored(item, param), std::nullopt) << param.toStdString();
        EXPECT_EQ(inXml(item, param), std::nullopt) << param.toStdString();
    }
    // The default tax system is ЕНВД, which every load points out.
    ASSERT_EQ(m_prompt.messages().size(), 1u) << warnings().join('\n').toStdString();
    EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Установлен режим налогообложения ЕНВД. Проверьте режим "
                             "налогообложения!"));
    // The load leaves its steps in the work log.
    const QString log = m_log->text();
    const QStringList steps = {"Загрузка параметров",        "Загрузка раздела Internet",
                               "Загрузка раздела DBParams",  "Загрузка раздела Obmen",
                               "Загрузка раздела Discounts", "Загрузка раздела Devices",
                               "Загрузка раздела Params",    "Загрузка типов оплат"};
    // The steps must appear in this order, because each search starts where the previous step was
    // found. For example, if the Internet step is found at 120, the DBParams search starts at 120.
    // A missing step gives -1 and fails EXPECT_GE, and std::max keeps the position from dropping
    // back to -1, so later steps are still checked.
    qsizetype at = 0;
    for (const QString &step : steps) {
        const qsizetype found = log.indexOf(step, at);
        EXPECT_GE(found, at) << step.toStdString();
        at = std::max(at, found);
    }
}

TEST_F(SettingsTest, WithoutReferenceRowsTheStorageIsNotWrittenAndPaymentsStayEmpty)
{
    // a database made before new ones got the standard payment types
    exec(QStringLiteral("DELETE FROM TBL_TYPES_PAY"));
    // There is no TBL_TORG_POINTS row and no payment type here, so the storage and payment
    // defaults have nothing to name.
    auto s = makeSettings();
    s->load();
    EXPECT_EQ(s->storageId(), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("Params"), storageParam()), std::nullopt);
    EXPECT_EQ(s->cbPayType1, QString());
    // Unlike the storage, the payment parameter is still written, as an empty string rather than
    // left absent.
    EXPECT_EQ(stored(QStringLiteral("Check"), QStringLiteral("Тип_оплаты_1")), QString());
    // The entry list then holds only the blank entry that stands for no payment type.
    EXPECT_EQ(s->payTypeEntries(), QStringList{QString()});
}

TEST_F(SettingsTest, EverySettingSurvivesASaveAndALoad)
{
    // Storage 7 and payment type 3 give the test values to switch to that differ from the
    // defaults.
    addReferenceRows();
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                        "VALUES (7, 'Склад', 1)"));
    exec(QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
                        "VALUES (3, 'Безналичный', 1, 2)"));
    auto s = makeSettings();
    s->load();

    // Every field gets a value unlike its default. The proxy password and the organisation name
    // carry XML special characters and quotes, and several texts are Cyrillic, so both stores must
    // keep them unchanged.
    s->cbUseProxy = true;
    s->edtProxyAddress = "proxy.local";
    s->edtProxyPort = "8080";
    s->edtProxyUser = "кассир";
    s->edtProxyPassword = "p&<s> (w)";
    s->edtUserName = "CASHIER";
    s->edtUserPassword = "secret";
    s->edtDLLName = "libfbclient.so.3";
    s->edtCharsetName = "UTF8";
    s->cbBackupWithZOtch = false;
    s->cbExtendedZOtch = false;
    s->cbPrintInfoKKM = false;
    s->cbAfterZSpisanieHS = true;
    s->edtDirForms = "/srv/forms";
    s->edtNamePrinter = "Kyocera FS-1040";
    s->cbUploadData = false;
    s->frmDiscountOnGNVLS = false;
    s->edtMinDiscount = 12;
    s->cbEnableDiscountOnMarketing = false;
    s->cbDiscountOnExpired = true;
    s->edtValueDiscountOnExpired = 15;
    s->CBScaner = 3;
    s->cbUseKKM = false;
    s->cbTypeKKM = 4;
    s->cbPortKKM = 31;
    s->cbBaudRate = 3;
    s->edtTimeout = 250;
    s->edtKKMPassword = "99";
    s->cbMarkNoMark = true;
    s->cbSectionNoMark = 15;
    s->cbSectionNoMarkNalog = 2;
    s->cbSectionMark = 4;
    s->cbSectionMarkNalog = 3;
    s->CBBoard = true;
    s->CBBoardPort = "COM7";
    s->CBTermAmount = true;
    s->cmbTypeTerminal = 1;
    s->CBPrintCheckAfterPay = true;
    s->edtNameOrg = "ООО \"Аптека\"";
    s->edtPointCode = "42";
    s->dtNakladClosed = QDate(2025, 12, 31);
    s->edtPointAddress = "ул. Ленина, 1";
    s->EditEAN13Discount = "29";
    s->edtPhoneOrg = "+7 (495) 000-00-00";
    s->edtINN = "7700000000";
    s->edtTokenApt = "tok-123";
    s->cmbContur = 1;
    s->edtEMailForChecks = "checks@apteka.example";
    s->cmbTypeNalog = 3;
    s->edtServerAddress = "https://obmen.apteka.example:8443";
    s->cbGDateSrok = 11;
    s->clGDateSelColor = 65280;
    s->clMarkSelColor = 16711680;
    s->edtFormCennik = "/srv/forms/Ценник.fr3";
    s->cbPreviewCenniki = true;
    s->edtFormEtiketka = "Этикетка.fr3";
    s->cbPreviewEtiketki = true;
    s->edtFormStelag = "Стеллаж.fr3";
    s->cbPreviewStelag = true;
    s->cbPreviewTovCheck = true;
    s->selectStorage(7);
    s->cbPayType1 = "Безналичный";
    s->cbPayType2 = "Наличными";
    s->cbPayType3 = "Кредитной картой";
    // An empty payment slot must be saved and read back as empty, next to slots that hold existing
    // types.
    s->cbPayType4 = "";
    s->edtAuthCreditLength = 6;
    s->save();
    // Taken after save, so any field the save itself changes is compared as saved.
    const QMap<QString, QString> saved = snapshot(*s);

    auto again = makeSettings();
    again->load();
    const QMap<QString, QString> loaded = snapshot(*again);
    // Iterates over the saved keys. A key missing from the loaded map would compare as an empty
    // string and fail on that key.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
    // "PrintCheckAfterPay" is kept where it is read: in the shared item.
    EXPECT_EQ(stored(QStringLiteral("Params"), QStringLiteral("PrintCheckAfterPay")),
              QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Params_KASSA1"), QStringLiteral("PrintCheckAfterPay")),
              std::nullopt);
}

TEST_F(SettingsTest, ValuesTheLoadDecidesItself)
{
    // "UpdateExe=No" on the command line turns the update switch off, and the load stores "0" in
    // this workplace's Params item.
    auto s = makeSettings({QStringLiteral("UpdateExe=No")});
    s->load();
    EXPECT_FALSE(s->cbUpdateEXE);
    EXPECT_EQ(stored(QStringLiteral("Params_KASSA1"),
                     QStringLiteral("Автоматически_обновлять_программу")),
              QStringLiteral("0"));

    // The log switch is written by the save but switched on by every load.
    s->setLogEnabled(false);
    // The save both stores the switch as "0" and turns the fixture's work log off at once.
    s->save();
    EXPECT_EQ(
        stored(QStringLiteral("Other_KASSA1"), QStringLiteral("Вести_протокол_пробития_чеков")),
        QStringLiteral("0"));
    EXPECT_FALSE(m_log->isEnabled());
    // The goods receipt template is always the shipped one.
    s->edtFormTorgCheck = "Другой.fr3";
    // This save stores the changed form, but the load below must still give the shipped one.
    s->save();

    // Made without "UpdateExe=No", so the update switch comes back on, and the stored "0" of the
    // log switch is overridden by the load.
    auto again = makeSettings();
    again->load();
    EXPECT_TRUE(again->CBLogChech);
    EXPECT_TRUE(m_log->isEnabled());
    EXPECT_TRUE(again->cbUpdateEXE);
    EXPECT_EQ(again->edtFormTorgCheck, Settings::defaultTorgCheckForm());
}

TEST_F(SettingsTest, UnreadableStoredValuesGiveTheDefaults)
{
    struct Case
    {
        const char *item;
        const char *param;
        const char *stored;
        std::function<QString(const Settings &)> value;
        const char *expected;
    };
    auto n = [](int v) { return QString::number(v); };
    // The cases run one after another on the same database and are never removed, so each later
    // Settings also sees the earlier bad values, and each case checks only its own field. Names
    // are given here with blanks and reach the store with "_". The second baud rate case
    // overwrites the first one.
    const std::vector<Case> cases = {
        {"Params", "Start_Data_Work", "31.02.2020",
         [](const Settings &s) { return s.dtNakladClosed.toString("dd.MM.yyyy"); }, "01.01.2001"},
        {"Params", "Налогообложение", "7", [n](const Settings &s) { return n(s.cmbTypeNalog); },
         "0"},
        {"Devices_KASSA1", "Налогообложение маркированного товара", "4",
         [n](const Settings &s) { return n(s.cbSectionMarkNalog); }, "0"},
        {"Devices_KASSA1", "Налогообложение не маркированного товара", "-1",
         [n](const Settings &s) { return n(s.cbSectionNoMarkNalog); }, "0"},
        {"Devices_KASSA1", "ККМ скорость", "abc",
         [n](const Settings &s) { return n(s.cbBaudRate); }, "8"},
        {"Devices_KASSA1", "ККМ скорость", "9", [n](const Settings &s) { return n(s.cbBaudRate); },
         "8"},
        {"Devices_KASSA1", "Секция маркированного товара", "16",
         [n](const Settings &s) { return n(s.cbSectionMark); }, "1"},
        {"Devices_KASSA1", "Вид платежного терминала", "x",
         [n](const Settings &s) { return n(s.cmbTypeTerminal); }, "0"},
        {"Devices_KASSA1", "ККМ таймаут", "12.7",
         [n](const Settings &s) { return n(s.edtTimeout); }, "12"},
        {"Discounts", "Min_nacenka", "много",
         [n](const Settings &s) { return n(s.edtMinDiscount); }, "5"},
        {"Params", "Период истекающих сроков годности", "12",
         [n](const Settings &s) { return n(s.cbGDateSrok); }, "5"},
        {"Params", "Выделение маркированных товаров", "clYellow",
         [n](const Settings &s) { return n(s.clMarkSelColor); }, "8319226"},
        {"Params", "EAN13Discount", "2899", [](const Settings &s) { return s.EditEAN13Discount; },
         "28"},
        {"Check", "Длина кода авторизации", "25",
         [n](const Settings &s) { return n(s.edtAuthCreditLength); }, "10"},
        // Switches: on exactly for "1" ...
        {"Internet_KASSA1", "Использовать прокси-сервер", "yes",
         [n](const Settings &s) { return n(s.cbUseProxy); }, "0"},
        // ... and the two discount permissions on unless "0".
        {"Discounts", "GNVLP_discount_is_enabled", "no",
         [n](const Settings &s) { return n(s.frmDiscountOnGNVLS); }, "1"},
        {"Discounts", "discount_on_marketing_is_enabled", "0",
         [n](const Settings &s) { return n(s.cbEnableDiscountOnMarketing); }, "0"},
        {"Scaner_KASSA1", "Prefix1", "abc", [](const Settings &s) { return s.scaner.edtPrefix1; },
         "0"},
        {"Scaner_KASSA1", "Sufix3", " 13 ", [](const Settings &s) { return s.scaner.edtSufix3; },
         "13"},
    };
    // Not every bad value falls back to the default. A timeout of "12.7" keeps 12 instead of the
    // default 50, an authorization length of 25 becomes 10 instead of 0, and the scanner suffix "
    // 13 " is read as 13 once trimmed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.param);
        store(QString::fromUtf8(c.item), QString::fromUtf8(c.param), QString::fromUtf8(c.stored));
        // A new Settings for each case, so each load starts from what is stored and not from an
        // earlier instance's fields.
        auto s = makeSettings();
        s->load();
        EXPECT_EQ(c.value(*s), QString::fromUtf8(c.expected));
    }
}

TEST_F(SettingsTest, StorageListHoldsLocalStoragesByNameAndAMissingOneSelectsNone)
{
    // Only rows with LOCALE_STORAGE = 1 are offered, so point 4 is left out of the list.
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) VALUES "
                        "(3, 'Склад', 1)"));
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) VALUES "
                        "(4, 'Аптека №2', 0)"));
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) VALUES "
                        "(5, 'Витрина', 1)"));
    // ID 9 names no point at all.
    store(QStringLiteral("Params"), storageParam(), QStringLiteral("9"));
    auto s = makeSettings();
    // storages() is already filled after create, before any load. It is sorted by name, so
    // "Витрина" (5) comes before "Склад" (3).
    ASSERT_EQ(s->storages().size(), 2u);
    EXPECT_EQ(s->storages()[0].name, QStringLiteral("Витрина"));
    EXPECT_EQ(s->storages()[1].id, 3);

    s->load();
    // The stored ID is not in the list, so no storage is chosen and none is in use.
    EXPECT_EQ(s->storageId(), std::nullopt);
    EXPECT_EQ(s->storageInUse(), std::nullopt);
    // Nothing chosen: the stored value stays, and no restart is asked for.
    EXPECT_EQ(stored(QStringLiteral("Params"), storageParam()), QStringLiteral("9"));
    EXPECT_FALSE(warnings().join('\n').contains(QStringLiteral("склада")));
}

TEST_F(SettingsTest, ChangingTheStorageAsksForARestartOnce)
{
    // The reference rows make storage 1 the one the first load chooses.
    addReferenceRows();
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                        "VALUES (2, 'Склад', 1)"));
    auto s = makeSettings();
    s->load();
    EXPECT_EQ(s->storageId(), 1);
    const QString restart = QStringLiteral(
        "При смене склада, для корректной работы, необходимо перезагрузить программу.");
    // The first load picks its storage without asking for a restart.
    EXPECT_EQ(warnings().count(restart), 0);

    // Choosing storage 2 and saving stores the new ID and warns once, with the application title
    // and a warning icon.
    s->selectStorage(2);
    s->save();
    ASSERT_EQ(warnings().count(restart), 1);
    const auto &m = m_prompt.messages().back();
    EXPECT_EQ(m.caption, Prompt::applicationTitle());
    EXPECT_EQ(m.icon, Prompt::Icon::Warning);
    EXPECT_EQ(stored(QStringLiteral("Params"), storageParam()), QStringLiteral("2"));

    // A second save with the same storage, and the load after it, raise no new warning.
    s->save();
    s->load();
    EXPECT_EQ(warnings().count(restart), 1);
    EXPECT_EQ(s->storageId(), 2);
    // The storage the run works on is the one of its first load.
    EXPECT_EQ(s->storageInUse(), 1);
}

TEST_F(SettingsTest, PaymentListsOfferRegisterTypesAndDropNamesThatNoLongerExist)
{
    addReferenceRows();
    // Payment type 9 is not a register type (USE_KKM = 0), so it is not offered.
    exec(QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM) "
                        "VALUES (9, 'Списание', 0, NULL)"));
    // "Сертификат" names no payment type and "Наличными" does, so only the first stored choice is
    // dropped.
    store(QStringLiteral("Check"), QStringLiteral("Тип оплаты 2"), QStringLiteral("Сертификат"));
    store(QStringLiteral("Check"), QStringLiteral("Тип оплаты 3"), QStringLiteral("Наличными"));
    auto s = makeSettings();
    s->load();
    // The list starts with a blank entry, followed by the register types.
    EXPECT_EQ(s->payTypeEntries(), (QStringList{QString(), QStringLiteral("Наличными"),
                                                QStringLiteral("Кредитной картой")}));
    EXPECT_EQ(s->cbPayType2, QString());
    EXPECT_EQ(s->cbPayType3, QStringLiteral("Наличными"));
    // The dropped name is also cleared in the store, as an empty value rather than a missing row.
    EXPECT_EQ(stored(QStringLiteral("Check"), QStringLiteral("Тип_оплаты_2")), QString());
}

TEST_F(SettingsTest, TheTaxWarningFollowsTheTaxSystem)
{
    auto s = makeSettings();
    s->load();
    EXPECT_EQ(m_prompt.messages().size(), 1u);
    // Tax system 1 is saved, so the next load reads it instead of the default.
    s->cmbTypeNalog = 1;
    s->save();
    // Cleared so that the check below covers only the second load.
    m_prompt.clear();
    s->load();
    EXPECT_TRUE(m_prompt.messages().empty()) << warnings().join('\n').toStdString();
}

TEST_F(SettingsTest, HooksRunAroundTheLoad)
{
    auto s = makeSettings();
    QStringList order;
    s->setHooks({[&] { order << QStringLiteral("before"); },
                 [&] {
                     // The greeting comes after the save: the defaults are stored.
                     order << QStringLiteral("after:") +
                                  stored(QStringLiteral("Devices_KASSA1"),
                                         QStringLiteral("Табло_покупателя_порт"))
                                      .value_or(QStringLiteral("none"));
                 }});
    // A "none" in the result would mean the after hook ran before the load had stored the
    // defaults.
    s->load();
    EXPECT_EQ(order, (QStringList{QStringLiteral("before"), QStringLiteral("after:COM1")}));
}

TEST_F(SettingsTest, SecretsStayOutOfTheWorkLogAndTheXmlCopyIsTheOwnersOnly)
{
    auto s = makeSettings();
    s->load();
    s->edtProxyPassword = QStringLiteral("прокси-секрет");
    s->edtTokenApt = QStringLiteral("token-секрет");
    s->edtUserPassword = QStringLiteral("база-секрет");
    // Each secret goes through one save and one load, so both paths get the chance to write it to
    // the log.
    s->save();
    s->load();
    // Flushed so that the text read below holds everything the save and the load logged.
    m_log->flush();
    for (const QString &secret : {s->edtProxyPassword, s->edtTokenApt, s->edtUserPassword})
        EXPECT_FALSE(m_log->text().contains(secret)) << secret.toStdString();
    // The XML copy must be readable by its owner and by no group or other user.
    const QFile::Permissions p = QFile::permissions(m_dir.file(QStringLiteral("regparams.xml")));
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther));
}

} // namespace
