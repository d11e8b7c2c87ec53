/*
 * Holds the settings window's values as members named after its controls, and moves them to and
 * from the parameter store by item and parameter name. create fills the connection fields and the
 * list of local storages. load then reads every section with its default, normalises the values,
 * writes them all back through save and runs the hooks around it. Each read falls back on the XML
 * copy when the database fails. Index fields are bounded by the SettingsLists lists, and the
 * storage choice is an index into the storages read by reloadStorages.
 */
#include "Settings.h"

#include "SettingsLists.h"
#include "common/Prompt.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kDiscounts = QStringLiteral("Discounts");
const QString kParams = QStringLiteral("Params");
const QString kCheck = QStringLiteral("Check");
// Start_Data_Work is both read and written in this format, so a date survives the round trip.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// A number as the spin fields take it: "12.7" gives 12, like a truncating
// conversion of the control's value.
std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value;
    const double real = text.trimmed().toDouble(&ok);
    if (ok && real > -2147483648.0 && real < 2147483648.0)
        return int(real);
    return std::nullopt;
}

} // namespace

Settings::Settings(TmdData &data, Prompt &prompt, QStringList commandLine)
    : m_data(data), m_prompt(prompt), m_commandLine(std::move(commandLine))
{
    // Set here so the field has the program's Forms folder even before load runs; load uses the
    // same default.
    edtDirForms = QDir(m_data.programFolder()).filePath(QStringLiteral("Forms"));
}

QString Settings::item(const QString &prefix) const
{
    // Appends the computer name, so one prefix names a separate item per terminal: prefix "P_" on
    // computer "K1" gives "P_K1".
    return prefix + m_data.computerName();
}

QString Settings::storageParam() const
{
    // The storage choice sits in the shared Params item under one name per workplace: workplace
    // key 3 gives "Склад_3".
    return QStringLiteral("Склад_") + QString::number(m_data.workplaceKey());
}

int Settings::colorFromRgb(int red, int green, int blue)
{
    // Packs the parts as 0x00BBGGRR, each cut to its low byte: 0x12, 0x34, 0x56 give 0x563412, and
    // 300 for red counts as 44.
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

void Settings::log(const QString &line) const
{
    // Does nothing until a log is set.
    if (m_log)
        m_log->append(line);
}

void Settings::setLogEnabled(bool on)
{
    // Keeps the flag that save writes in step with the log itself.
    CBLogChech = on;
    if (m_log)
        m_log->setEnabled(on);
}

void Settings::create()
{
    // As stored (or given on the command line): a relative path stays relative.
    const fb::ConnectParams p = m_data.connectionParams(true);
    edtDBFileName = p.database;
    edtUserName = p.user;
    edtUserPassword = p.password;
    edtDLLName = p.clientLibrary;
    edtCharsetName = p.charset;
    // The storage list is read again for the new connection, and the storage in use is forgotten
    // so that the next load records it afresh.
    reloadStorages();
    m_storageTaken = false;
    m_storageInUse.reset();
}

void Settings::reloadStorages()
{
    m_storages.clear();
    try {
        // Only local storages, ordered by name (column 2). A database error keeps whatever rows
        // came before it, and none when the query cannot open.
        auto q = m_data.openQuery(QStringLiteral(
            "SELECT ID, NAME_POINT FROM tbl_torg_points WHERE locale_storage=1 ORDER  BY 2"));
        while (q->next())
            m_storages.push_back({q->row().toInt(0), q->row().toString(1)});
    } catch (const fb::Error &) {
        // Without a database there is nothing to choose.
    }
    // An index beyond the new list is dropped, so storageId never reads past the end.
    if (CBStorage >= int(m_storages.size()))
        CBStorage = NoStorage;
}

std::optional<int> Settings::storageId() const
{
    // Returns nullopt for any index outside the list.
    if (CBStorage < 0 || CBStorage >= int(m_storages.size()))
        return std::nullopt;
    return m_storages[size_t(CBStorage)].id;
}

void Settings::selectStorage(int id)
{
    // CBStorage is a position in m_storages, not an id: the first storage with the id is chosen,
    // and an unknown id leaves none.
    CBStorage = NoStorage;
    for (size_t i = 0; i < m_storages.size(); ++i) {
        if (m_storages[i].id == id) {
            CBStorage = int(i);
            break;
        }
    }
}

QString Settings::conturAddress() const
{
    // Index 1 picks the work address; any other value picks the test address.
    return cmbContur == 1 ? edtConturWorkAddress : edtConturTestAddress;
}

QString Settings::kkmPortText() const
{
    // QStringList::value gives an empty text for an index outside the list; the baud rate below
    // behaves alike.
    return SettingsLists::comPorts().value(cbPortKKM);
}

QString Settings::kkmBaudRateText() const
{
    return SettingsLists::kkmBaudRates().value(cbBaudRate);
}

QString Settings::readText(const QString &item, const QString &param, const QString &def) const
{
    // Only fb::Error switches to the fallback read; other exceptions pass through.
    try {
        return m_data.params().read(item, param, def);
    } catch (const fb::Error &) {
        // A database that fails to answer leaves the XML copy and the default.
        return m_data.params().read(item, param, def, true);
    }
}

bool Settings::readFlag(const QString &item, const QString &param, bool def) const
{
    // Only the exact text "1" is true, so " 1", "true" or "yes" read as false. A missing value
    // gives def through its "1" or "0" text.
    return readText(item, param, def ? QStringLiteral("1") : QStringLiteral("0")) ==
           QLatin1String("1");
}

bool Settings::readFlagUnlessZero(const QString &item, const QString &param) const
{
    // True unless the text is exactly "0", so a missing or empty value reads as on.
    return readText(item, param, QStringLiteral("1")) != QLatin1String("0");
}

int Settings::readInt(const QString &item, const QString &param, int def) const
{
    // An unreadable text gives def, and "12.7" gives 12.
    return parseInteger(readText(item, param, QString::number(def))).value_or(def);
}

int Settings::readIndex(const QString &item, const QString &param, int def, int count) const
{
    bool ok = false;
    // Unlike readInt, a fraction is refused. "2.0", or an index outside 0..count-1 such as "7"
    // with count 4, gives def; def itself is not checked against count.
    const int index = readText(item, param, QString::number(def)).trimmed().toInt(&ok);
    return ok && index >= 0 && index < count ? index : def;
}

QDate Settings::readDate(const QString &item, const QString &param, const QDate &def) const
{
    // The default goes through the same format and back; a stored text in any other format gives
    // def.
    const QDate d =
        QDate::fromString(readText(item, param, def.toString(kDateFormat)).trimmed(), kDateFormat);
    return d.isValid() ? d : def;
}

void Settings::writeText(const QString &item, const QString &param, const QString &value)
{
    // Writes have no fallback. load, save and saveScaner group theirs in a ParamsStore::Batch.
    m_data.params().write(item, param, value);
}

void Settings::writeFlag(const QString &item, const QString &param, bool value)
{
    writeText(item, param, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::writeInt(const QString &item, const QString &param, int value)
{
    writeText(item, param, QString::number(value));
}

void Settings::loadScaner()
{
    const QString it = scanerItem();
    // Each code is parsed and kept as a whole number, default 0: "13.0" becomes "13", and "abc"
    // becomes "0".
    auto code = [&](const char *param) {
        return QString::number(
            parseInteger(readText(it, QString::fromLatin1(param), QStringLiteral("0")))
                .value_or(0));
    };
    scaner.edtPrefix1 = code("Prefix1");
    scaner.edtPrefix2 = code("Prefix2");
    scaner.edtPrefix3 = code("Prefix3");
    scaner.edtSufix1 = code("Sufix1");
    scaner.edtSufix2 = code("Sufix2");
    scaner.edtSufix3 = code("Sufix3");
}

void Settings::saveScaner()
{
    // Writes the field texts as they are; the next loadScaner normalises them.
    const ParamsStore::Batch batch(m_data.params());
    const QString it = scanerItem();
    writeText(it, QStringLiteral("Prefix1"), scaner.edtPrefix1);
    writeText(it, QStringLiteral("Prefix2"), scaner.edtPrefix2);
    writeText(it, QStringLiteral("Prefix3"), scaner.edtPrefix3);
    writeText(it, QStringLiteral("Sufix1"), scaner.edtSufix1);
    writeText(it, QStringLiteral("Sufix2"), scaner.edtSufix2);
    writeText(it, QStringLiteral("Sufix3"), scaner.edtSufix3);
}

bool Settings::commandLineNoUpdate() const
{
    // The first argument named UpdateExe, in any letter case, decides, and its value must be
    // exactly "No": "updateexe=No" gives true, "UpdateExe=no" gives false. eq > 0 skips an
    // argument that starts with '='.
    for (const QString &line : m_commandLine) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq > 0 && line.left(eq).compare(QLatin1String("UpdateExe"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1) == QLatin1String("No");
    }
    return false;
}

void Settings::loadPayTypes()
{
    // The list starts with an empty entry, so an empty stored choice stays valid. A database error
    // leaves only the entries read before it.
    m_payTypeEntries = QStringList{QString()};
    try {
        auto q = m_data.openQuery(
            QStringLiteral("SELECT NAME_PAY FROM TBL_TYPES_PAY WHERE USE_KKM = 1 ORDER BY ID"));
        while (q->next())
            m_payTypeEntries << q->row().toString(0);
    } catch (const fb::Error &) {
        // Only the empty entry without a database.
    }
}

QString Settings::payTypeChoice(const QString &stored) const
{
    // A name that is no longer in the list selects nothing.
    return m_payTypeEntries.contains(stored) ? stored : QString();
}

void Settings::load()
{
    // The terminals' defaults and the final save reach the file once.
    const ParamsStore::Batch batch(m_data.params());
    // Scanner codes are read before the hook runs, and the hook runs before any other section.
    loadScaner();
    if (m_hooks.beforeLoad)
        m_hooks.beforeLoad();

    // Each load switches the protocol on, and the save at the end then writes the flag as on.
    setLogEnabled(true);
    log(QStringLiteral("Загрузка параметров"));

    log(QStringLiteral("Загрузка раздела Internet"));
    const QString inet = internetItem();
    cbUseProxy = readFlag(inet, QStringLiteral("Использовать прокси-сервер"), false);
    edtProxyAddress = readText(inet, QStringLiteral("Адрес прокси-сервера"), {});
    edtProxyPort = readText(inet, QStringLiteral("Порт прокси-сервера"), QStringLiteral("3128"));
    edtProxyUser = readText(inet, QStringLiteral("Пользователь прокси-сервера"), {});
    edtProxyPassword = readText(inet, QStringLiteral("Пароль пользователя прокси-сервера"), {});
    cbUseEMail = readFlag(inet, QStringLiteral("Использовать электронную почту"), false);
    edtEMailAddress = readText(inet, QStringLiteral("Адрес почтового сервера"), {});
    // save writes back only the proxy values of this item, so the mail values keep whatever the
    // store holds.
    edtEMailServer =
        readText(inet, QStringLiteral("Порт почтового сервера"), QStringLiteral("3128"));
    edtEMailUser = readText(inet, QStringLiteral("Пользователь почты"), {});
    edtEMailPassword = readText(inet, QStringLiteral("Пароль почты"), {});

    log(QStringLiteral("Загрузка раздела DBParams"));
    const QString db = dbItem();
    cbBackupWithZOtch = readFlag(db, QStringLiteral("Backup_With_ZOtch"), true);
    cbExtendedZOtch = readFlag(db, QStringLiteral("Extended_ZOtch"), true);
    cbPrintInfoKKM = readFlag(db, QStringLiteral("Print_Info_After_ZOtch"), true);
    cbAfterZSpisanieHS = readFlag(db, QStringLiteral("Spisanie_InHS_After_ZOtch"), false);

    log(QStringLiteral("Загрузка раздела Obmen"));
    const QString obmen = obmenItem();
    // Same default as the constructor.
    edtDirForms = readText(obmen, QStringLiteral("Каталог печатных форм"),
                           QDir(m_data.programFolder()).filePath(QStringLiteral("Forms")));
    edtNamePrinter = readText(obmen, QStringLiteral("Принтер для печати"), {});
    cbUploadData = readFlag(obmen, QStringLiteral("EnObmen"), true);

    log(QStringLiteral("Загрузка раздела Discounts"));
    // These two flags are on unless the store holds "0".
    frmDiscountOnGNVLS =
        readFlagUnlessZero(kDiscounts, QStringLiteral("GNVLP_discount_is_enabled"));
    edtMinDiscount = readInt(kDiscounts, QStringLiteral("Min_nacenka"), 5);
    cbEnableDiscountOnMarketing =
        readFlagUnlessZero(kDiscounts, QStringLiteral("discount_on_marketing_is_enabled"));
    cbDiscountOnExpired = readFlag(kDiscounts, QStringLiteral("Discount_On_Expired"), false);
    edtValueDiscountOnExpired = readInt(kDiscounts, QStringLiteral("Value_Discount_On_Expired"), 0);

    log(QStringLiteral("Загрузка раздела Devices"));
    const QString dev = devicesItem();
    // Each index is kept inside its SettingsLists list; a stored value outside it gives the
    // default.
    CBScaner =
        readIndex(dev, QStringLiteral("Драйвер Сканера"), 0, int(SettingsLists::scanners().size()));
    cbUseKKM = readFlag(dev, QStringLiteral("Использовать ККМ"), true);
    cbTypeKKM = readIndex(dev, QStringLiteral("Вид ККМ"), 0, int(SettingsLists::kkmKinds().size()));
    cbPortKKM =
        readIndex(dev, QStringLiteral("ККМ порт"), 0, int(SettingsLists::comPorts().size()));
    cbBaudRate = readIndex(dev, QStringLiteral("ККМ скорость"), 8,
                           int(SettingsLists::kkmBaudRates().size()));
    // A negative timeout becomes 0.
    edtTimeout = std::max(0, readInt(dev, QStringLiteral("ККМ таймаут"), 50));
    edtKKMPassword = readText(dev, QStringLiteral("Пароль кассира"), QStringLiteral("30"));
    CBBoard = readFlag(dev, QStringLiteral("Использовать табло покупателя"), false);
    CBBoardPort = readText(dev, QStringLiteral("Табло покупателя порт"), QStringLiteral("COM1"));
    CBTermAmount = readFlag(dev, QStringLiteral("Использовать платежный терминал"), false);
    cmbTypeTerminal = readIndex(dev, QStringLiteral("Вид платежного терминала"), 0,
                                int(SettingsLists::terminalKinds().size()));

    log(QStringLiteral("Загрузка раздела Params"));
    CBPrintCheckAfterPay = readFlag(kParams, QStringLiteral("PrintCheckAfterPay"), false);
    // Not read from the store: only an UpdateExe=No argument turns updating off, and save writes
    // the result per computer.
    cbUpdateEXE = !commandLineNoUpdate();
    edtNameOrg = readText(kParams, QStringLiteral("Наименование организации"), {});
    edtPointCode = readText(kParams, QStringLiteral("Код торгового зала"), {});
    lblUserCode = readText(kParams, QStringLiteral("UserCode"), {});
    dtNakladClosed = readDate(kParams, QStringLiteral("Start_Data_Work"), defaultNakladClosed());
    edtPointAddress = readText(kParams, QStringLiteral("Адрес точки"), {});
    // Only the first two characters are kept: "2801" gives "28".
    EditEAN13Discount =
        readText(kParams, QStringLiteral("EAN13Discount"), QStringLiteral("28")).left(2);
    edtPhoneOrg = readText(kParams, QStringLiteral("Телефон организации"), {});
    edtINN = readText(kParams, QStringLiteral("ИНН организации"), {});
    edtTokenApt = readText(kParams, QStringLiteral("Токен организации"), {});
    cmbContur =
        readIndex(kParams, QStringLiteral("ID контура"), 0, int(SettingsLists::conturs().size()));
    edtConturTestAddress = readText(kParams, QStringLiteral("Адрес тестового контура"),
                                    defaultConturTestAddress());
    edtConturWorkAddress = readText(kParams, QStringLiteral("Адрес промышленного контура"),
                                    defaultConturWorkAddress());
    edtEMailForChecks = readText(kParams, QStringLiteral("E-mail для чеков"), {});
    const int taxes = int(SettingsLists::taxSystems().size());
    cmbTypeNalog = readIndex(kParams, QStringLiteral("Налогообложение"), 0, taxes);
    edtServerAddress = readText(kParams, QStringLiteral("Адрес сервера обмена"), {});
    edtUpdateKey = readText(kParams, QStringLiteral("Ключ подписи обновлений"), {});
    // Shown on every load while the tax index is 0, which is also the default when nothing is
    // stored.
    if (cmbTypeNalog == 0) {
        m_prompt.message(QStringLiteral("Предупреждение"),
                         QStringLiteral("Установлен режим налогообложения ЕНВД. Проверьте режим "
                                        "налогообложения!"),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
    }

    // The marking settings are kept in the Devices item, where save writes them too.
    cbMarkNoMark = readFlag(dev, QStringLiteral("Делить по признаку маркировки"), false);
    const int sections = int(SettingsLists::sections().size());
    cbSectionNoMark =
        readIndex(dev, QStringLiteral("Секция не маркированного товара"), 0, sections);
    cbSectionNoMarkNalog =
        readIndex(dev, QStringLiteral("Налогообложение не маркированного товара"), 0, taxes);
    // Marked goods default to section index 1, the rest to index 0.
    cbSectionMark = readIndex(dev, QStringLiteral("Секция маркированного товара"), 1, sections);
    cbSectionMarkNalog =
        readIndex(dev, QStringLiteral("Налогообложение маркированного товара"), 0, taxes);

    cbGDateSrok = readIndex(kParams, QStringLiteral("Период истекающих сроков годности"), 5,
                            int(SettingsLists::expiryPeriods().size()));
    // Colours are ints in the 0x00BBGGRR form of colorFromRgb; a text that fails to parse gives
    // the default.
    clGDateSelColor = readInt(kParams, QStringLiteral("Выделение истекающих сроков годности"),
                              DefaultGDateSelColor);
    clMarkSelColor =
        readInt(kParams, QStringLiteral("Выделение маркированных товаров"), DefaultMarkSelColor);
    edtFormCennik =
        readText(kParams, QStringLiteral("Печатная форма ценников"), defaultCennikForm());
    cbPreviewCenniki =
        readFlag(kParams, QStringLiteral("Предварительный просмотр ценников"), false);
    edtFormEtiketka =
        readText(kParams, QStringLiteral("Печатная форма этикеток"), defaultEtiketkaForm());
    cbPreviewEtiketki =
        readFlag(kParams, QStringLiteral("Предварительный просмотр этикетки"), false);
    edtFormStelag =
        readText(kParams, QStringLiteral("Печатная форма стелажек"), defaultStelagForm());
    cbPreviewStelag = readFlag(kParams, QStringLiteral("Предварительный просмотр стелажек"), false);
    edtFormTorgCheck =
        readText(kParams, QStringLiteral("Печатная форма товарного чека"), defaultTorgCheckForm());
    cbPreviewTovCheck =
        readFlag(kParams, QStringLiteral("Предварительный просмотр товарного чека"), false);

    // The stored storage id, default 1, is matched by id. The storage in use is taken only once
    // after create, so later loads keep the storage the program started with even when the choice
    // changes.
    selectStorage(readInt(kParams, storageParam(), 1));
    if (!m_storageTaken) {
        m_storageTaken = true;
        m_storageInUse = storageId();
    }

    log(QStringLiteral("Загрузка типов оплат"));
    // The pay type list is loaded before the choices, so each stored name is checked against the
    // current list.
    loadPayTypes();
    cbPayType1 = payTypeChoice(
        readText(kCheck, QStringLiteral("Тип оплаты 1"), QStringLiteral("Наличными")));
    cbPayType2 = payTypeChoice(readText(kCheck, QStringLiteral("Тип оплаты 2"), {}));
    cbPayType3 = payTypeChoice(readText(kCheck, QStringLiteral("Тип оплаты 3"), {}));
    cbPayType4 = payTypeChoice(
        readText(kCheck, QStringLiteral("Тип оплаты 4"), QStringLiteral("Кредитной картой")));
    // Clamped to 0..10: "15" gives 10, and "-2" gives 0.
    edtAuthCreditLength =
        std::clamp(readInt(kCheck, QStringLiteral("Длина кода авторизации"), 0), 0, 10);

    // Writing back at once stores the normalised values and the defaults of missing parameters,
    // all inside this load's batch.
    save();

    // afterLoad runs last, after the values are saved.
    if (m_hooks.afterLoad)
        m_hooks.afterLoad();
}

void Settings::save()
{
    const ParamsStore::Batch batch(m_data.params());
    // The protocol flag lives in its own item.
    writeFlag(otherItem(), QStringLiteral("Вести протокол пробития чеков"), CBLogChech);
    const QString inet = internetItem();
    writeFlag(inet, QStringLiteral("Использовать прокси-сервер"), cbUseProxy);
    // Read and written in the shared item, so that a choice survives the reload.
    writeFlag(kParams, QStringLiteral("PrintCheckAfterPay"), CBPrintCheckAfterPay);
    // Written per computer; load takes it from the command line instead of reading it back.
    writeFlag(computerParamsItem(), QStringLiteral("Автоматически обновлять программу"),
              cbUpdateEXE);
    writeText(inet, QStringLiteral("Адрес прокси-сервера"), edtProxyAddress);
    writeText(inet, QStringLiteral("Порт прокси-сервера"), edtProxyPort);
    writeText(inet, QStringLiteral("Пользователь прокси-сервера"), edtProxyUser);
    writeText(inet, QStringLiteral("Пароль пользователя прокси-сервера"), edtProxyPassword);

    const QString db = dbItem();
    // The connection fields filled by create are written here; load never reads them.
    writeText(db, QStringLiteral("DBName"), edtDBFileName);
    writeText(db, QStringLiteral("DBUser"), edtUserName);
    writeText(db, QStringLiteral("DBPassword"), edtUserPassword);
    writeText(db, QStringLiteral("DBDLLName"), edtDLLName);
    writeText(db, QStringLiteral("DBCharset"), edtCharsetName);
    writeFlag(db, QStringLiteral("Backup_With_ZOtch"), cbBackupWithZOtch);
    writeFlag(db, QStringLiteral("Extended_ZOtch"), cbExtendedZOtch);
    writeFlag(db, QStringLiteral("Print_Info_After_ZOtch"), cbPrintInfoKKM);
    writeFlag(db, QStringLiteral("Spisanie_InHS_After_ZOtch"), cbAfterZSpisanieHS);

    const QString obmen = obmenItem();
    writeText(obmen, QStringLiteral("Каталог печатных форм"), edtDirForms);
    writeText(obmen, QStringLiteral("Принтер для печати"), edtNamePrinter);
    writeFlag(obmen, QStringLiteral("EnObmen"), cbUploadData);

    writeFlag(kDiscounts, QStringLiteral("GNVLP_discount_is_enabled"), frmDiscountOnGNVLS);
    writeInt(kDiscounts, QStringLiteral("Min_nacenka"), edtMinDiscount);
    writeFlag(kDiscounts, QStringLiteral("discount_on_marketing_is_enabled"),
              cbEnableDiscountOnMarketing);
    writeFlag(kDiscounts, QStringLiteral("Discount_On_Expired"), cbDiscountOnExpired);
    writeInt(kDiscounts, QStringLiteral("Value_Discount_On_Expired"), edtValueDiscountOnExpired);

    const QString dev = devicesItem();
    writeInt(dev, QStringLiteral("Драйвер Сканера"), CBScaner);
    writeFlag(dev, QStringLiteral("Использовать ККМ"), cbUseKKM);
    writeInt(dev, QStringLiteral("Вид ККМ"), cbTypeKKM);
    writeInt(dev, QStringLiteral("ККМ порт"), cbPortKKM);
    writeInt(dev, QStringLiteral("ККМ скорость"), cbBaudRate);
    writeInt(dev, QStringLiteral("ККМ таймаут"), edtTimeout);
    writeText(dev, QStringLiteral("Пароль кассира"), edtKKMPassword);
    writeFlag(dev, QStringLiteral("Делить по признаку маркировки"), cbMarkNoMark);
    writeInt(dev, QStringLiteral("Секция не маркированного товара"), cbSectionNoMark);
    writeInt(dev, QStringLiteral("Налогообложение не маркированного товара"), cbSectionNoMarkNalog);
    writeInt(dev, QStringLiteral("Секция маркированного товара"), cbSectionMark);
    writeInt(dev, QStringLiteral("Налогообложение маркированного товара"), cbSectionMarkNalog);
    writeFlag(dev, QStringLiteral("Использовать табло покупателя"), CBBoard);
    writeFlag(dev, QStringLiteral("Использовать платежный терминал"), CBTermAmount);
    writeInt(dev, QStringLiteral("Вид платежного терминала"), cmbTypeTerminal);
    writeText(dev, QStringLiteral("Табло покупателя порт"), CBBoardPort);

    writeText(kParams, QStringLiteral("Наименование организации"), edtNameOrg);
    writeText(kParams, QStringLiteral("Код торгового зала"), edtPointCode);
    writeText(kParams, QStringLiteral("Start_Data_Work"), dtNakladClosed.toString(kDateFormat));
    writeText(kParams, QStringLiteral("Адрес точки"), edtPointAddress);
    writeText(kParams, QStringLiteral("EAN13Discount"), EditEAN13Discount);
    writeText(kParams, QStringLiteral("Телефон организации"), edtPhoneOrg);
    writeText(kParams, QStringLiteral("ИНН организации"), edtINN);
    writeText(kParams, QStringLiteral("Токен организации"), edtTokenApt);
    writeInt(kParams, QStringLiteral("ID контура"), cmbContur);
    writeText(kParams, QStringLiteral("Адрес тестового контура"), edtConturTestAddress);
    writeText(kParams, QStringLiteral("Адрес промышленного контура"), edtConturWorkAddress);
    writeText(kParams, QStringLiteral("E-mail для чеков"), edtEMailForChecks);
    writeInt(kParams, QStringLiteral("Налогообложение"), cmbTypeNalog);
    writeText(kParams, QStringLiteral("Адрес сервера обмена"), edtServerAddress);
    writeText(kParams, QStringLiteral("Ключ подписи обновлений"), edtUpdateKey);
    writeInt(kParams, QStringLiteral("Период истекающих сроков годности"), cbGDateSrok);
    writeInt(kParams, QStringLiteral("Выделение истекающих сроков годности"), clGDateSelColor);
    writeInt(kParams, QStringLiteral("Выделение маркированных товаров"), clMarkSelColor);
    writeText(kParams, QStringLiteral("Печатная форма ценников"), edtFormCennik);
    writeFlag(kParams, QStringLiteral("Предварительный просмотр ценников"), cbPreviewCenniki);
    writeText(kParams, QStringLiteral("Печатная форма этикеток"), edtFormEtiketka);
    writeFlag(kParams, QStringLiteral("Предварительный просмотр этикетки"), cbPreviewEtiketki);
    writeText(kParams, QStringLiteral("Печатная форма стелажек"), edtFormStelag);
    writeFlag(kParams, QStringLiteral("Предварительный просмотр стелажек"), cbPreviewStelag);
    // The goods receipt always uses the template shipped with the program.
    edtFormTorgCheck = defaultTorgCheckForm();
    writeText(kParams, QStringLiteral("Печатная форма товарного чека"), edtFormTorgCheck);
    writeFlag(kParams, QStringLiteral("Предварительный просмотр товарного чека"),
              cbPreviewTovCheck);
    // saveStorage may show a prompt before it writes the storage id.
    saveStorage();

    writeText(kCheck, QStringLiteral("Тип оплаты 1"), cbPayType1);
    writeText(kCheck, QStringLiteral("Тип оплаты 2"), cbPayType2);
    writeText(kCheck, QStringLiteral("Тип оплаты 3"), cbPayType3);
    writeText(kCheck, QStringLiteral("Тип оплаты 4"), cbPayType4);
    writeInt(kCheck, QStringLiteral("Длина кода авторизации"), edtAuthCreditLength);
}

void Settings::saveStorage()
{
    const std::optional<int> id = storageId();
    // Nothing is written when no storage is chosen, so the stored id stays as it was.
    if (!id)
        return;
    const QString chosen = QString::number(*id);
    // Compares with the stored id text, default "1". Choosing id 5 over a stored "2" shows the
    // restart message, and a missing value counts as "1".
    if (readText(kParams, storageParam(), QStringLiteral("1")).trimmed() != chosen) {
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("При смене склада, для корректной работы, необходимо "
                                        "перезагрузить программу."),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
    }
    writeText(kParams, storageParam(), chosen);
}
