#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Prompt;
class TmdData;
class WorkLog;

// Every setting of the program for the whole run, by the name of the control
// that shows it. Loads from and saves to the parameters store; the settings
// window binds its controls to these members, and every other module reads
// its settings here.
//
// Stored forms: switches are "1"/"0", list choices the index of the entry,
// numbers their integer text, the date "dd.mm.yyyy", colours the decimal
// integer of a Windows colour (0x00BBGGRR).
class Settings
{
public:
    struct Storage
    {
        int id = 0;
        QString name;
    };
    // What the load runs around its own steps: the bank terminals' settings
    // before, the customer display's greeting after.
    struct Hooks
    {
        std::function<void()> beforeLoad;
        std::function<void()> afterLoad;
    };
    // The scanner's prefix and suffix characters as decimal text ("0" = not used).
    struct Scaner
    {
        QString edtPrefix1, edtPrefix2, edtPrefix3;
        QString edtSufix1, edtSufix2, edtSufix3;
    };

    static constexpr int NoStorage = -1;
    static constexpr int DefaultGDateSelColor = 255;    // red
    static constexpr int DefaultMarkSelColor = 8319226; // light yellow
    // The templates shipped with the program (forms/).
    static QString defaultTorgCheckForm()
    {
        return QStringLiteral("ЛорвантаУчет_Товарный чек.html");
    }
    static QString defaultCennikForm() { return QStringLiteral("ЛорвантаУчет_Ценник.html"); }
    static QString defaultEtiketkaForm() { return QStringLiteral("ЛорвантаУчет_Этикетка.html"); }
    static QString defaultStelagForm()
    {
        return QStringLiteral("ЛорвантаУчет_Стеллажная карточка.html");
    }
    static QString defaultConturTestAddress()
    {
        return QStringLiteral("https://markirovka.sandbox.crptech.ru");
    }
    static QString defaultConturWorkAddress() { return QStringLiteral("https://markirovka.crpt.ru"); }
    static QDate defaultNakladClosed() { return QDate(2001, 1, 1); }

    Settings(TmdData &data, Prompt &prompt, QStringList commandLine);

    void setLog(WorkLog *log) { m_log = log; }
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The window's creation: the connection fields and the storage list.
    void create();
    // Reads every setting (defaults for what is missing or unreadable), shows
    // the tax system warning, then saves, so that every default is stored.
    void load();
    // Writes every setting. Asks for a restart first when the storage changed.
    void save();
    // The scanner values: read at every load and when the scanner dialog is
    // cancelled; written by the scanner dialog only.
    void loadScaner();
    void saveScaner();

    // The storages to choose from; CBStorage is the index of the chosen one.
    const std::vector<Storage> &storages() const { return m_storages; }
    void reloadStorages();
    std::optional<int> storageId() const;
    // Selects the storage with that id (none when there is no such storage).
    void selectStorage(int id);
    // The storage chosen at the first load of the run (a change needs a restart).
    std::optional<int> storageInUse() const { return m_storageInUse; }
    // The entries of the four payment lists: an empty one, then the register
    // payment types by ID.
    const QStringList &payTypeEntries() const { return m_payTypeEntries; }

    // The code-check service address of the chosen cmbContur entry.
    QString conturAddress() const;

    // Register port and speed as the texts of their entries.
    QString kkmPortText() const;
    QString kkmBaudRateText() const;

    // The switch "Вести протокол": the work log follows it.
    void setLogEnabled(bool on);

    // The "Internet_" item.
    bool cbUseProxy = false;
    QString edtProxyAddress;
    QString edtProxyPort = QStringLiteral("3128");
    QString edtProxyUser;
    QString edtProxyPassword;
    // Shown only: read by the load, never written.
    bool cbUseEMail = false;
    QString edtEMailAddress;
    QString edtEMailServer = QStringLiteral("3128");
    QString edtEMailUser;
    QString edtEMailPassword;

    // The "DBParams_" item: the connection (filled at creation, written by every save)...
    QString edtDBFileName;
    QString edtUserName;
    QString edtUserPassword;
    QString edtDLLName;
    QString edtCharsetName;
    // ... and what the Z-report does.
    bool cbBackupWithZOtch = true;
    bool cbExtendedZOtch = true;
    bool cbPrintInfoKKM = true;
    bool cbAfterZSpisanieHS = false;

    // The "Obmen_" item.
    QString edtDirForms;
    QString edtNamePrinter;
    bool cbUploadData = true;

    // The "Discounts" item.
    bool frmDiscountOnGNVLS = true;
    int edtMinDiscount = 5;
    bool cbEnableDiscountOnMarketing = true;
    bool cbDiscountOnExpired = false;
    int edtValueDiscountOnExpired = 0;

    // The "Devices_" item.
    int CBScaner = 0;
    bool cbUseKKM = true;
    int cbTypeKKM = 0;
    int cbPortKKM = 0;
    int cbBaudRate = 8;
    int edtTimeout = 50;
    QString edtKKMPassword = QStringLiteral("30");
    bool cbMarkNoMark = false;
    int cbSectionNoMark = 0;
    int cbSectionNoMarkNalog = 0;
    int cbSectionMark = 1;
    int cbSectionMarkNalog = 0;
    bool CBBoard = false;
    QString CBBoardPort = QStringLiteral("COM1");
    bool CBTermAmount = false;
    int cmbTypeTerminal = 0;
    // The display speed is not stored.
    QString cmbBaudRate = QStringLiteral("9600");

    // The "Params" item (shared by the terminals of the database).
    bool CBPrintCheckAfterPay = false;
    QString edtNameOrg;
    QString edtPointCode;
    QString lblUserCode; // read only
    QDate dtNakladClosed = defaultNakladClosed();
    QString edtPointAddress;
    QString EditEAN13Discount = QStringLiteral("28");
    QString edtPhoneOrg;
    QString edtINN;
    QString edtTokenApt;
    int cmbContur = 0;
    // The marking system's code-check service of each cmbContur entry.
    QString edtConturTestAddress = defaultConturTestAddress();
    QString edtConturWorkAddress = defaultConturWorkAddress();
    QString edtEMailForChecks;
    int cmbTypeNalog = 0;
    int cbGDateSrok = 5;
    int clGDateSelColor = DefaultGDateSelColor;
    int clMarkSelColor = DefaultMarkSelColor;
    QString edtFormCennik = defaultCennikForm();
    bool cbPreviewCenniki = false;
    QString edtFormEtiketka = defaultEtiketkaForm();
    bool cbPreviewEtiketki = false;
    QString edtFormStelag = defaultStelagForm();
    bool cbPreviewStelag = false;
    QString edtFormTorgCheck = defaultTorgCheckForm();
    bool cbPreviewTovCheck = false;
    // The vendor's exchange server; empty = the program's built-in address.
    QString edtServerAddress;
    // The public key that update archives are signed with; empty: the built-in one.
    QString edtUpdateKey;
    int CBStorage = NoStorage;

    // The "Check" item: payment type names (empty = button not used).
    QString cbPayType1 = QStringLiteral("Наличными");
    QString cbPayType2;
    QString cbPayType3;
    QString cbPayType4 = QStringLiteral("Кредитной картой");
    int edtAuthCreditLength = 0;

    // "Other_" and "Params_" of this computer.
    bool CBLogChech = true;
    bool cbUpdateEXE = true;

    Scaner scaner;

    // Item names of this computer.
    QString internetItem() const { return item(QStringLiteral("Internet_")); }
    QString dbItem() const { return item(QStringLiteral("DBParams_")); }
    QString obmenItem() const { return item(QStringLiteral("Obmen_")); }
    QString devicesItem() const { return item(QStringLiteral("Devices_")); }
    QString otherItem() const { return item(QStringLiteral("Other_")); }
    QString computerParamsItem() const { return item(QStringLiteral("Params_")); }
    QString scanerItem() const { return item(QStringLiteral("Scaner_")); }
    QString storageParam() const;

    // A Windows colour (0x00BBGGRR) as red, green, blue and back.
    static int colorRed(int color) { return color & 0xFF; }
    static int colorGreen(int color) { return (color >> 8) & 0xFF; }
    static int colorBlue(int color) { return (color >> 16) & 0xFF; }
    static int colorFromRgb(int red, int green, int blue);

private:
    QString item(const QString &prefix) const;
    void log(const QString &line) const;

    QString readText(const QString &item, const QString &param, const QString &def) const;
    bool readFlag(const QString &item, const QString &param, bool def) const;
    bool readFlagUnlessZero(const QString &item, const QString &param) const;
    int readInt(const QString &item, const QString &param, int def) const;
    // An index of a list of `count` entries; unreadable or beyond the list
    // gives `def`.
    int readIndex(const QString &item, const QString &param, int def, int count) const;
    QDate readDate(const QString &item, const QString &param, const QDate &def) const;

    void writeText(const QString &item, const QString &param, const QString &value);
    void writeFlag(const QString &item, const QString &param, bool value);
    void writeInt(const QString &item, const QString &param, int value);

    void loadPayTypes();
    QString payTypeChoice(const QString &stored) const;
    bool commandLineNoUpdate() const;
    void saveStorage();

    TmdData &m_data;
    Prompt &m_prompt;
    QStringList m_commandLine;
    WorkLog *m_log = nullptr;
    Hooks m_hooks;
    std::vector<Storage> m_storages;
    QStringList m_payTypeEntries{QString()};
    std::optional<int> m_storageInUse;
    bool m_storageTaken = false;
};
