/*
 * Fills an empty pharmacy database with a year of demo history, driven by a seeded random
 * generator so the same seed gives the same data. generate() runs three phases. The first writes
 * the reference tables and the goods, and plans every batch and receipt in memory, reserving their
 * keys from the generators. The second bulk-inserts the receipts, their lines and the marking
 * codes with the batch lookup indexes switched off, committing every 100000 statements. The third
 * opens some packages into parts, writes the sales checks, and writes the register shifts and
 * print queue for the sale days. Goods, lots, documents, client ids and days are kept in member
 * vectors that later steps read, so the steps must run in this order.
 */
#include "DemoData.h"

#include "DemoCatalog.h"
#include "data/ParamsStore.h"
#include "data/fb/Fb.h"
#include "settings/PasswordHasher.h"

#include <QTime>

#include <algorithm>
#include <map>

namespace {

// Storage ids. They must match the three points inserted in writeReference; the other pharmacy's
// id is also written negated as a supplier or agent.
constexpr int kSalesStorage = 1;
constexpr int kStoreRoom = 2;
constexpr int kOtherPharmacy = 3;
// Statements per transaction during bulk loading; commitStep counts against it.
constexpr int kCommitEvery = 100000;
const char kRegister[] = "00106307654321";
const char kFiscalStorage[] = "9960440301234567";
// The ASCII group separator. It ends the variable-length fields inside the marking codes built in
// writeDocuments.
const QChar kGroupSeparator(0x1d);

// Every caller passes amounts in kopecks, as whole roubles times 100, so 200000 is 2000.00.
Money kopecks(qint64 k)
{
    return Money::fromRaw(k);
}

QString serialChars(std::mt19937 &rng, int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating NUL, so the last valid index is sizeof - 2 (61), and the NUL
    // is never picked.
    std::uniform_int_distribution<int> pick(0, int(sizeof(alphabet)) - 2);
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(alphabet[pick(rng)]);
    return s;
}

} // namespace

DemoData::DemoData(fb::Attachment &att, const QDate &today, unsigned seed)
    : m_att(att), m_today(today), m_rng(seed)
{
}

// Standard EAN-13 weighting over the first 12 digits: even positions (0-based) count once, odd
// ones three times. For "123456789012" the even digits give 26 and the odd ones 3*22=66, 92 in
// all, so the check digit is (10-2)%10 = 8. Shorter input weighs only the digits present; digits
// past the twelfth are ignored.
int DemoData::ean13CheckDigit(const QString &digits)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < digits.size(); ++i) {
        const int d = digits[i].digitValue();
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    // The outer % 10 turns a sum that is already a multiple of ten into digit 0 rather than 10.
    return (10 - sum % 10) % 10;
}

// Both bounds are inclusive; every random value in the demo comes from m_rng, which keeps the
// output repeatable for a given seed.
int DemoData::random(int from, int to)
{
    return std::uniform_int_distribution<int>(from, to)(m_rng);
}

// random(1,100) is uniform, so chance(0) is never true and chance(100) always is.
bool DemoData::chance(int percent)
{
    return random(1, 100) <= percent;
}

// Takes `count` keys from a generator at once; returns the first.
int DemoData::reserveIds(const char *generator, int count)
{
    // GEN_ID advances the generator by count and returns its new value, so the reserved block ends
    // at that value. For example, a generator standing at 10 with count 5 returns 15, and the keys
    // 11..15 are ours. It needs an open transaction in m_tr. Callers skip it for a count of zero,
    // since the result would then not be reserved.
    fb::Statement st(m_att, *m_tr,
                     QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                         .arg(QLatin1String(generator))
                         .arg(count));
    st.next();
    return int(st.row().toInt64(0)) - count + 1;
}

// Counts statements in the current bulk transaction and, on reaching kCommitEvery, commits and
// starts a new one.
void DemoData::commitStep()
{
    if (++m_pending < kCommitEvery)
        return;
    // The fresh transaction is assigned into the object m_tr points at rather than repointing
    // m_tr. The caller's local transaction therefore holds it, and the caller's final commit()
    // commits the last stretch.
    m_tr->commit();
    *m_tr = m_att.startTransaction();
    m_pending = 0;
}

// Returns the counts of what was written. progress, when set, receives Russian status lines. The
// database is expected to be empty; the reference rows use fixed keys.
DemoData::Summary DemoData::generate(int lots, const std::function<void(const QString &)> &progress)
{
    auto say = [&](const QString &text) {
        if (progress)
            progress(text);
    };
    // Summary counters are filled by planLots, writePacking and writeChecks.
    m_summary = {};
    {
        fb::Transaction tr = m_att.startTransaction();
        m_tr = &tr;
        say(QStringLiteral("Справочники"));
        writeReference();
        writeGoods();
        planLots(lots);
        // Commits reference rows, goods and the generator reservations made by planLots before the
        // bulk phase, so they survive a later failure.
        tr.commit();
    }
    // The lookup indexes of batches and codes are built once after the bulk
    // load, which is far quicker than growing them row by row.
    setLookupIndexesActive(false);
    // Indexes are turned back on even when the bulk load throws. m_tr is cleared because the local
    // transaction it pointed to is gone once the try block is left.
    try {
        fb::Transaction tr = m_att.startTransaction();
        m_tr = &tr;
        m_pending = 0;
        writeDocuments(progress);
        tr.commit();
    } catch (...) {
        m_tr = nullptr;
        setLookupIndexesActive(true);
        throw;
    }
    say(QStringLiteral("Индексы"));
    setLookupIndexesActive(true);

    // Packing must precede writeChecks, whose pool of sellable lots includes the part batches
    // packing adds. writeRegisterDocuments reads the days writeChecks records.
    fb::Transaction tr = m_att.startTransaction();
    m_tr = &tr;
    m_pending = 0;
    writePacking();
    // About one check per ten batches, kept within 40..60000. With the default 300 lots, 300/10=30
    // is raised to 40; with 1000000 lots, 100000 is capped at 60000.
    const int checks = std::clamp(lots / 10, 40, 60000);
    writeChecks(checks, progress);
    writeRegisterDocuments();
    tr.commit();
    m_tr = nullptr;
    return m_summary;
}

void DemoData::setLookupIndexesActive(bool active)
{
    static const char *const indexes[] = {
        "IDX_PRIHOD_DOC_LINES_EAN13",     "IDX_PRIHOD_DOC_LINES_EAN13_RES",
        "IDX_PRIHOD_DOC_LINES_EAN13_INT", "IDX_PRIHOD_DOC_LINES_GTIN",
        "IDX_PRIHOD_DOC_LINES_GOODS",     "IDX_PRIHOD_DOC_LINES_HIST_PR",
        "IDX_PRIHOD_DOC_LINES_HIST_PR_D", "IDX_PRIHOD_DOC_LINES_HISTORY",
        "IDX_TBL_HONEST_SIGN_CODE",       "IDX_TBL_HONEST_SIGN_GTIN_SN",
    };
    for (const char *index : indexes) {
        // Runs outside m_tr through executeImmediate. In Firebird, setting an index ACTIVE
        // rebuilds it from the table's current rows.
        m_att.executeImmediate(QStringLiteral("ALTER INDEX %1 %2")
                                   .arg(QLatin1String(index), active ? QStringLiteral("ACTIVE")
                                                                     : QStringLiteral("INACTIVE")));
    }
}

// Writes the fixed reference rows: points, users, pay types, hot keys, the tax setting, discounts,
// document types, suppliers, makers, clients, bonus groups and cash orders. Keys are given by hand
// and each generator is then advanced past them.
void DemoData::writeReference()
{
    fb::Transaction &tr = *m_tr;
    fb::Statement points(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, "
                       "DEFAULT_STORAGE, SERVER_POINT_ID, CODE_IN_HS, "
                       "DEFAULT_SECTION_ID) VALUES (:ID, :NAME, :LOCAL, :DEF, "
                       ":SERVER, :HS, :SECTION)"));
    struct Point
    {
        int id;
        const char *name;
        int local, def, server;
        const char *hs;
    };
    // The first point is both the local and the default storage; the other pharmacy is not local.
    const Point pointRows[] = {
        {kSalesStorage, "Аптека №1, торговый зал", 1, 1, 1041, "00000000123456"},
        {kStoreRoom, "Аптека №1, склад", 1, 0, 1042, "00000000123457"},
        {kOtherPharmacy, "Аптека №2 (ул. Ленина, 12)", 0, 0, 1043, "00000000123458"},
    };
    for (const Point &p : pointRows) {
        points.bind("ID", p.id).bind("NAME", p.name).bind("LOCAL", p.local).bind("DEF", p.def);
        points.bind("SERVER", p.server).bind("HS", p.hs).bind("SECTION", 1).execute();
    }
    // The three points take their ids by hand, so the generator is restarted at 3, the highest of
    // them.
    fb::Statement(m_att, tr, QStringLiteral("ALTER SEQUENCE GEN_TBL_TORG_POINTS_ID RESTART WITH 3"))
        .execute();

    // Demo passwords are listed in the README; all users may sell.
    fb::Statement users(
        m_att, tr,
        QStringLiteral(
            "INSERT INTO TBL_USERS (ID, USERNAME, PASSWD, USER_FUNCTION, EN_CHECK_VIEW, "
            "EN_CHECK_EDIT, EN_PRIHOD_VIEW, EN_PRIHOD_EDIT, EN_CONFIG_VIEW, EN_CONFIG_EDIT, "
            "EN_RASHOD_VIEW, EN_RASHOD_EDIT, EN_INVENTAR_VIEW, EN_INVENTAR_EDIT, EN_NAKLAD_VIEW, "
            "EN_NAKLAD_EDIT, EN_ASSORTIMENT_VIEW, WITH_KKM_PAY, WITHOUT_KKM_PAY, ENABLED) "
            "VALUES (:ID, :NAME, :PASSWD, :FUNC, 1, 1, :DOCS, :DOCS, :ADMIN, :ADMIN, :DOCS, :DOCS, "
            ":ADMIN, :ADMIN, :DOCS, :DOCS, 1, 1, :DOCS, 1)"));
    // The passwords are stored as the program stores them: hashed.
    const PasswordHasher hasher;
    // Indexed together with the staff list, so the catalogue's people take these passwords in
    // order.
    const char *const passwords[] = {"admin", "1111", "2222", "3333"};
    const auto staff = DemoCatalog::staff();
    for (size_t i = 0; i < staff.size(); ++i) {
        users.bind("ID", int(i + 1)).bind("NAME", staff[i].name);
        // Hashing goes through the attachment, so it needs the open database.
        users.bind("PASSWD", hasher.hash(m_att, QString::fromLatin1(passwords[i])));
        // Only the first person gets the settings and inventory rights bound through :ADMIN. The
        // first two get the document rights and sale without the register bound through :DOCS.
        users.bind("FUNC", staff[i].function).bind("ADMIN", i == 0 ? 1 : 0);
        users.bind("DOCS", i <= 1 ? 1 : 0).execute();
    }
    // Advances the generator by as many keys as were given by hand; the returned first key is not
    // needed.
    reserveIds("GEN_TBL_USERS_ID", int(staff.size()));

    // UPDATE OR INSERT because a new database already carries these pay rows; matching on ID
    // overwrites them with the same names and register flags.
    fb::Statement pays(m_att, tr,
                       QStringLiteral("UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, "
                                      "USE_KKM, NUM_PAY_ON_KKM) VALUES (:ID, :NAME, :KKM, "
                                      ":NUM) MATCHING (ID)"));
    struct Pay
    {
        int id;
        const char *name;
        int kkm, num;
    };
    const Pay payRows[] = {
        // the standard rows of a new database, as the settings' defaults name them
        {1, "Наличными", 1, 0},
        {2, "Кредитной картой", 1, 1},
        {3, "Списание: брак", 0, 0},
        {4, "Списание: истек срок годности", 0, 0},
        {5, "Передача в другую аптеку", 0, 0},
    };
    for (const Pay &p : payRows)
        pays.bind("ID", p.id).bind("NAME", p.name).bind("KKM", p.kkm).bind("NUM", p.num).execute();
    // Pay types 3..5 are the ones writeChecks uses for write-offs, and 5 is the hand-over to the
    // other pharmacy.
    reserveIds("GEN_TBL_TYPES_PAY_ID", 5);

    fb::Statement keys(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, CODE_KEY, NAME_KEY) "
                       "VALUES (:ACTION, :CODE, :TEXT)"));
    constexpr int ctrl = 0x4000;
    constexpr int alt = 0x8000;
    struct Key
    {
        const char *action;
        int code; // 0 = caption only
        const char *text;
    };
    const Key keyRows[] = {
        {"Искать", 113, "F2"},
        {"Ввести наличность", 120, "F9"},
        {"Отчет об оплатах", ctrl + 'P', "Ctrl+P"},
        {"Удалить все строки чека", ctrl + 'D', "Ctrl+D"},
        {"Очистить чек", 0, "Ctrl+D"},
        {"Кассовые отчеты", ctrl + 'K', "Ctrl+K"},
        {"Расфасовать товар", ctrl + 'R', "Ctrl+R"},
        {"Режим \"Чек\"", alt + '1', "Alt+1"},
        {"Режим \"Остатки\"", alt + '2', "Alt+2"},
        {"Режим \"Товары\"", alt + '3', "Alt+3"},
        {"Режим \"Резерв\"", alt + '4', "Alt+4"},
        {"Режим \"Документы\"", alt + '5', "Alt+5"},
        {"Режим \"Настройки\"", alt + '9', "Alt+9"},
        {"Завершить работу", alt + 'X', "Alt+X"},
    };
    for (const Key &k : keyRows) {
        keys.bind("ACTION", k.action).bind("TEXT", k.text);
        // A zero code stores NULL, so the clear-check action only shows the Ctrl+D caption that
        // the delete-all-lines action actually binds.
        if (k.code)
            keys.bind("CODE", k.code);
        else
            keys.bind("CODE", nullptr);
        keys.execute();
    }

    // The demo pharmacy works under УСНО 6% (list index 1), so the program
    // does not warn about ЕНВД at every settings load.
    fb::Statement(m_att, tr,
                  QStringLiteral("INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, "
                                 "VALUE_PARAM) VALUES (:ITEM, :PARAM, :VALUE)"))
        .bind("ITEM", ParamsStore::normalizeName(QStringLiteral("Params")))
        .bind("PARAM", ParamsStore::normalizeName(QStringLiteral("Налогообложение")))
        .bind("VALUE", QStringLiteral("1"))
        .execute();

    // The weekday columns take :D1 for days 1..5 and :D6 for days 6 and 7, so each row has one
    // flag for weekdays and one for the weekend.
    fb::Statement discounts(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (IS_ACTIVE_DISOUNT, VALUE_DISCOUNT, "
                       "PROC_DISCOUNT, SUM_DISCOUNT, TIME_DISCOUNT, TIME_DISCOUNT_START, "
                       "TIME_DISCOUNT_END, DAY_1_DISCOUNT, DAY_2_DISCOUNT, DAY_3_DISCOUNT, "
                       "DAY_4_DISCOUNT, DAY_5_DISCOUNT, DAY_6_DISCOUNT, DAY_7_DISCOUNT) "
                       "VALUES (:ACTIVE, :VALUE, :PROC, :SUM, :TIMED, :START, :END, :D1, :D1, :D1, "
                       ":D1, :D1, :D6, :D6)"));
    // from and to are clock times written as HHMM, e.g. 800 for 8:00.
    struct Discount
    {
        int active, value, proc, sum, timed, from, to, weekdays, weekend;
    };
    // Fourth row: 7% on weekdays from 8:00 to 10:00. Fifth: 5% at weekends from 9:00 to 21:00. The
    // 15% row is inactive. The last row sets the sum flag instead of the percent flag, with value
    // 50.
    const Discount discountRows[] = {
        {1, 3, 1, 0, 0, 0, 0, 0, 0},      {1, 5, 1, 0, 0, 0, 0, 0, 0},
        {1, 10, 1, 0, 0, 0, 0, 0, 0},     {1, 7, 1, 0, 1, 800, 1000, 1, 0},
        {1, 5, 1, 0, 1, 900, 2100, 0, 1}, {0, 15, 1, 0, 0, 0, 0, 0, 0},
        {1, 50, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const Discount &d : discountRows) {
        discounts.bind("ACTIVE", d.active).bind("VALUE", d.value).bind("PROC", d.proc);
        discounts.bind("SUM", d.sum).bind("TIMED", d.timed).bind("D1", d.weekdays);
        discounts.bind("D6", d.weekend);
        // 2100 becomes QTime(21, 0); rows without a time window store NULL bounds.
        if (d.timed) {
            discounts.bind("START", QTime(d.from / 100, d.from % 100));
            discounts.bind("END", QTime(d.to / 100, d.to % 100));
        } else {
            discounts.bind("START", nullptr).bind("END", nullptr);
        }
        discounts.execute();
    }

    fb::Statement docTypes(m_att, tr,
                           QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_TYPES (ID, NAME_TYPE) "
                                          "VALUES (:ID, :NAME)"));
    fb::Statement invoiceTypes(m_att, tr,
                               QStringLiteral("INSERT INTO TBL_NAKLAD_TYPES (ID, NAME_TYPE) "
                                              "VALUES (:ID, :NAME)"));
    const char *const docTypeNames[] = {"Приходная накладная", "Ввод остатков",
                                        "Внутреннее перемещение"};
    const char *const invoiceTypeNames[] = {"Накладная поставщика", "Перемещение",
                                            "Возврат от покупателя"};
    // Ids 1..3 of both lists are what writeDocuments binds: 1 for supplier receipts, 3 and 2 for
    // transfers from the other pharmacy.
    for (int i = 0; i < 3; ++i) {
        docTypes.bind("ID", i + 1).bind("NAME", docTypeNames[i]).execute();
        invoiceTypes.bind("ID", i + 1).bind("NAME", invoiceTypeNames[i]).execute();
    }
    reserveIds("GEN_TBL_PRIHOD_DOC_TYPES_ID", 3);
    reserveIds("GEN_TBL_NAKLAD_TYPES_ID", 3);

    fb::Statement distribs(m_att, tr,
                           QStringLiteral("INSERT INTO TBL_DISTRIBS (ID, SERVER_ID, NAME_DISTRIB) "
                                          "VALUES (:ID, :SERVER, :NAME)"));
    const auto suppliers = DemoCatalog::suppliers();
    // Local id i+1 is what writeDocuments binds as DISTRIB_ID from the supplier index; server ids
    // start at 700.
    for (size_t i = 0; i < suppliers.size(); ++i)
        distribs.bind("ID", int(i + 1))
            .bind("SERVER", int(700 + i))
            .bind("NAME", suppliers[i])
            .execute();
    reserveIds("GEN_TBL_DISTRIBS_ID", int(suppliers.size()));

    fb::Statement makers(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_FABR_NAME (ID, SERVER_ID, FABR_NAME, COUNTRY) "
                       "VALUES (:ID, :SERVER, :NAME, :COUNTRY)"));
    const auto makerRows = DemoCatalog::makers();
    for (size_t i = 0; i < makerRows.size(); ++i) {
        // Server id 5001+i is the value goods, batches and the reference rows later use as
        // FABR_NAME_ID, not the local id.
        makers.bind("ID", int(i + 1)).bind("SERVER", int(5001 + i)).bind("NAME", makerRows[i].name);
        makers.bind("COUNTRY", makerRows[i].country).execute();
    }
    reserveIds("GEN_TBL_FABR_NAME_ID", int(makerRows.size()));

    // Staff (kind 0) without cards, customers (1) and organisations (2) with them.
    fb::Statement clients(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NUM_CARD, NAME_CLIENT, "
                       "PHONE_CLIENT, SUM_CLIENT, DISCOUNT_PROC, FULL_NAME_CLIENT, TYPE_CLIENT, "
                       "ADDRESS_CLIENT, BANK_CLIENT, BASE_ID, CHANGED) VALUES (:ID, :ID, :CARD, "
                       ":NAME, :PHONE, :SUM, :PROC, :FULL, :KIND, :ADDRESS, :BANK, 0, 0)"));
    // Clients are numbered 1, 2, ... in insertion order, staff first. writeChecks relies on this
    // and gives ids up to 3 the staff rate of 10%.
    int clientId = 0;
    auto addClient = [&](const QString &name, int kind, int proc, bool card) {
        ++clientId;
        clients.bind("ID", clientId).bind("NAME", name).bind("KIND", kind).bind("PROC", proc);
        if (card) {
            // Eight fixed digits plus a four-digit id make the 12 digits the check digit is
            // computed over while the id stays below 10000. Client 7 gives 277000000007, weighted
            // sum 51, check digit 9, card 2770000000079.
            QString digits = QStringLiteral("27700000%1").arg(clientId, 4, 10, QLatin1Char('0'));
            digits += QString::number(ean13CheckDigit(digits));
            clients.bind("CARD", digits);
        } else {
            clients.bind("CARD", nullptr);
        }
        clients.bind("PHONE", QStringLiteral("9%1").arg(random(100000000, 999999999)));
        // A random balance of up to 50000.00.
        clients.bind("SUM", kopecks(qint64(random(0, 5000000))));
        clients.bind("FULL", name);
        clients.bind("ADDRESS",
                     kind == 2 ? QStringLiteral("г. Самара, ул. Садовая, д. %1").arg(random(1, 200))
                               : QString());
        clients.bind("BANK", kind == 2 ? QStringLiteral("р/с 40702810%1 в ПАО «Сбербанк»")
                                             .arg(random(100000000, 999999999))
                                       : QString());
        clients.execute();
        m_clientIds.push_back(clientId);
    };
    // Starts at 1: the first person, the administrator, gets no client record.
    for (size_t i = 1; i < staff.size(); ++i)
        addClient(QString::fromUtf8(staff[i].name), 0, 10, false);
    // Customers get cards and a 3% or 5% discount at random.
    for (const char *name : DemoCatalog::customers())
        addClient(QString::fromUtf8(name), 1, chance(50) ? 3 : 5, true);
    for (const char *name : DemoCatalog::organisations())
        addClient(QString::fromUtf8(name), 2, 0, true);
    // clientId now equals the number of clients inserted.
    reserveIds("GEN_TBL_CLIENTS_ID", clientId);

    fb::Statement groups(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_BONUSES_GROUPS (ID, NAME_GROUP, SHOW_COLOR) "
                       "VALUES (:ID, :NAME, :COLOR)"));
    // Goods are put only into groups 1 and 2 by writeGoods; group 3 stays empty.
    groups.bind("ID", 1)
        .bind("NAME", "Маркетинг: препараты месяца")
        .bind("COLOR", 0xC0FFC0)
        .execute();
    groups.bind("ID", 2).bind("NAME", "Акция производителя").bind("COLOR", 0xC0E0FF).execute();
    groups.bind("ID", 3).bind("NAME", "Архив акций").bind("COLOR", 0).execute();
    reserveIds("GEN_TBL_BONUSES_GROUPS_ID", 3);

    fb::Statement inOrders(m_att, tr,
                           QStringLiteral("INSERT INTO TBL_IN_KKM_ORDER (DATA_ORDER, NUM_ORDER, "
                                          "FROM_NAME, OSNOVANIE, SUM_ORDER) VALUES (:DATE, :NUM, "
                                          ":WHO, :WHY, :SUM)"));
    fb::Statement outOrders(m_att, tr,
                            QStringLiteral("INSERT INTO TBL_OUT_KKM_ORDER (DATA_ORDER, NUM_ORDER, "
                                           "TO_NAME, OSNOVANIE, SUM_ORDER) VALUES (:DATE, :NUM, "
                                           ":WHO, :WHY, :SUM)"));
    for (int i = 0; i < 6; ++i) {
        // Six dates five days apart, from 30 to 5 days before today.
        const QDate d = m_today.addDays(-5 * (6 - i));
        inOrders.bind("DATE", d).bind("NUM", QString::number(i + 1));
        inOrders.bind("WHO", staff[1].name).bind("WHY", "Размен на начало дня");
        // Each morning cash-in is 2000.00; the evening cash-out is random between 20000.00 and
        // 90000.00.
        inOrders.bind("SUM", kopecks(200000)).execute();
        outOrders.bind("DATE", d).bind("NUM", QString::number(i + 1));
        outOrders.bind("WHO", "ПАО «Сбербанк», инкассация").bind("WHY", "Сдача выручки");
        outOrders.bind("SUM", kopecks(qint64(random(2000000, 9000000)))).execute();
    }
}

// Builds m_goods (one entry per drug and pack size) and writes names, registry rows, reference
// barcodes, attributes and bonus membership. Later tables reference goods by serverId, and makers
// by 5001 plus the maker's index.
void DemoData::writeGoods()
{
    fb::Transaction &tr = *m_tr;
    const auto drugs = DemoCatalog::drugs();
    const int makerCount = int(DemoCatalog::makers().size());
    for (size_t d = 0; d < drugs.size(); ++d) {
        // A packB of 0 is skipped below, so a drug yields one or two goods.
        const int packs[2] = {drugs[d].packA, drugs[d].packB};
        // Needs at least two makers in the catalogue for the second-maker pick below.
        const int first = random(0, makerCount - 1);
        for (int p : packs) {
            if (p <= 0)
                continue;
            Goods g;
            g.serverId = 100001 + int(m_goods.size());
            g.drug = int(d);
            g.pack = p;
            g.makers[0] = first;
            // The offset 1 + random(0, count-2) runs from 1 to count-1, so the second maker always
            // differs from the first. With 5 makers and first 3, offsets 1..4 give 4, 0, 1 or 2.
            g.makers[1] = (first + 1 + random(0, makerCount - 2)) % makerCount;
            // makerCount decides whether makers[1] is used at all; 40% of goods have two makers.
            g.makerCount = chance(40) ? 2 : 1;
            // a larger pack costs less per unit; prices end in ten kopecks
            const double factor = p == drugs[d].packA ? 1.0 : 0.8 * p / drugs[d].packA;
            // Price in kopecks rounded to ten. Drug price 200, packA 10, packB 30: factor
            // 0.8*30/10 = 2.4, so 200*2.4*10+0.5 = 4800.5 truncates to 4800, times 10 is 48000
            // (480.00, or 16 per unit against 20). At least 10 kopecks.
            g.priceKop = std::max(10, int(drugs[d].price * factor * 10 + 0.5) * 10);
            m_goods.push_back(g);
        }
    }

    fb::Statement names(m_att, tr,
                        QStringLiteral("INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, TRADE_NAME, "
                                       "MNN_NAME) VALUES (:ID, :SERVER, :NAME, :MNN)"));
    fb::Statement reestr(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_REESTR_NAMES (TRADE_NAME_ID, FABR_NAME_ID, "
                       "MNN) VALUES (:TRADE, :FABR, :MNN)"));
    fb::Statement etalon(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_ETALON_NAMES (CODE, MNN, ASS_GROUP, GNVLS, TRADE_NAME, "
                       "TRADE_NAME_ID, FABR_NAME, FABR_NAME_ID, EAN13) VALUES (:CODE, :MNN, "
                       ":GROUP, :GNVLS, :NAME, :TRADE, :FABR_NAME, :FABR, :EAN13)"));
    fb::Statement attributes(m_att, tr,
                             QStringLiteral("INSERT INTO TBL_DRUG_ATTRIBUTES (TRADE_NAME_ID, "
                                            "DESCRIPTION) VALUES (:TRADE, :TEXT)"));
    fb::Statement bonus(m_att, tr,
                        QStringLiteral("INSERT INTO TBL_BONUSES_TOVARS (BONUS_GROUP_ID, "
                                       "TRADE_NAME_ID, FABR_NAME_ID) VALUES (:GROUP, :TRADE, "
                                       ":FABR)"));
    const auto makers = DemoCatalog::makers();
    for (size_t i = 0; i < m_goods.size(); ++i) {
        const Goods &g = m_goods[i];
        const DemoDrug &drug = drugs[g.drug];
        const QString name = QStringLiteral("%1 %2 №%3")
                                 .arg(QString::fromUtf8(drug.name), QString::fromUtf8(drug.form))
                                 .arg(g.pack);
        // Local id i+1, but every other table refers to the name by g.serverId, which runs 100001,
        // 100002, ... in the same order.
        names.bind("ID", int(i + 1)).bind("SERVER", g.serverId).bind("NAME", name);
        names.bind("MNN", drug.mnn).execute();
        // Goods with an empty international name count as medical devices: no registry row and a
        // different group and description.
        const bool medicine = drug.mnn[0] != '\0';
        attributes.bind("TRADE", g.serverId)
            .bind("TEXT", medicine ? "Лекарственный препарат" : "Медицинское изделие")
            .execute();
        // One registry and reference row per maker, since each maker gets its own barcode.
        for (int m = 0; m < g.makerCount; ++m) {
            const int fabr = 5001 + g.makers[m];
            if (medicine)
                reestr.bind("TRADE", g.serverId).bind("FABR", fabr).bind("MNN", drug.mnn).execute();
            // The same formula is repeated in writeDocuments, so receipt lines carry the reference
            // barcode of their goods and maker. serverId 100001 with fabr 5001 gives 3705038,
            // padded to 460003705038, check digit 0.
            QString ean =
                QStringLiteral("460%1").arg(g.serverId * 37 + fabr, 9, 10, QLatin1Char('0'));
            ean += QString::number(ean13CheckDigit(ean));
            etalon.bind("CODE", QString::number(g.serverId)).bind("MNN", drug.mnn);
            etalon.bind("GROUP",
                        medicine ? "Лекарственные средства" : "Изделия медицинского назначения");
            etalon.bind("GNVLS", drug.gnvls ? 1 : 0).bind("NAME", name).bind("TRADE", g.serverId);
            etalon.bind("FABR_NAME", makers[g.makers[m]].name).bind("FABR", fabr);
            etalon.bind("EAN13", ean).execute();
            // Every ninth goods joins a bonus group, alternating: i=0 goes to group 1, i=9 to
            // group 2, i=18 to group 1.
            if (i % 9 == 0)
                bonus.bind("GROUP", 1 + int(i / 9) % 2)
                    .bind("TRADE", g.serverId)
                    .bind("FABR", fabr)
                    .execute();
        }
    }
    // Names typed by hand take keys above the catalogue's.
    fb::Statement(m_att, tr,
                  QStringLiteral("ALTER SEQUENCE GEN_TBL_TRADE_NAME_ID RESTART WITH 900000"))
        .execute();
}

// Plans all receipts and batches in memory without writing them. It reserves keys for batches,
// marking codes and documents so writeDocuments can insert with known ids. Lots are laid out
// document by document, each document owning the contiguous range firstLot..firstLot+lotCount-1.
void DemoData::planLots(int lots)
{
    const auto drugs = DemoCatalog::drugs();
    m_lots.clear();
    m_docs.clear();
    m_lots.reserve(size_t(lots));
    // Batch keys are one contiguous block, so lot.id is firstLot plus its position in m_lots.
    const int firstLot = lots > 0 ? reserveIds("GEN_TBL_PRIHOD_DOC_LINES_ID", lots) : 0;
    int codes = 0;
    while (int(m_lots.size()) < lots) {
        Doc doc;
        doc.firstLot = int(m_lots.size());
        // 5 to 45 lines per receipt; the last receipt takes whatever remains, so the total is
        // exactly lots.
        doc.lotCount = std::min(random(5, 45), lots - doc.firstLot);
        // About 3% of receipts stay unposted; their batches are never sold.
        doc.posted = !chance(3);
        // One draw picks both storage and source: 1..88 the sales hall, 89..100 the store room,
        // and 99..100 (2%) a transfer from the other pharmacy, which always goes to the sales
        // hall.
        const int kind = random(1, 100);
        doc.storage = kind <= 88 ? kSalesStorage : kStoreRoom;
        doc.supplier = kind > 98 ? -1 : random(0, int(DemoCatalog::suppliers().size()) - 1);
        if (doc.supplier < 0)
            doc.storage = kSalesStorage;
        for (int i = 0; i < doc.lotCount; ++i) {
            Lot lot;
            lot.id = firstLot + int(m_lots.size());
            lot.goods = random(0, int(m_goods.size()) - 1);
            const Goods &g = m_goods[lot.goods];
            const DemoDrug &drug = drugs[g.drug];
            // The batch's maker is one of the goods' makers, so its barcode matches a reference
            // row.
            lot.maker = g.makers[random(0, g.makerCount - 1)];
            lot.marked = drug.marked && chance(15);
            // Marked batches hold 1..5 packs, since each pack needs its own code. Others hold
            // 1..10 packs 70% of the time and 11..40 otherwise.
            lot.qty = lot.marked ? random(1, 5) : (chance(70) ? random(1, 10) : random(11, 40));
            lot.balance = lot.qty;
            // Split packages into parts only for divisible drugs packed as more than one unit.
            lot.fasovka = drug.parts > 1 && g.pack > 1 ? drug.parts : 1;
            // Up to ±5% off the goods price, cut toward zero to ten kopecks. 48000 allows ±2400; a
            // draw of 1234 adds 1230, giving 49230.
            lot.priceKop = g.priceKop + random(-g.priceKop / 20, g.priceKop / 20) / 10 * 10;
            // Only posted receipts in the sales hall give stock to the demo checks and packing.
            lot.sellable = doc.posted && doc.storage == kSalesStorage;
            if (lot.marked) {
                // firstCode is first a position among all codes; the generator block's start is
                // added once the total is known.
                lot.firstCode = codes;
                codes += lot.qty;
            }
            m_lots.push_back(lot);
        }
        m_docs.push_back(doc);
    }
    // code ids are known once all batches are planned
    const int firstCode = codes > 0 ? reserveIds("GEN_TBL_HONEST_SIGN_ID", codes) : 0;
    for (Lot &lot : m_lots) {
        if (lot.marked)
            lot.firstCode += firstCode;
    }
    const int docs = int(m_docs.size());
    const int firstDoc = docs > 0 ? reserveIds("GEN_TBL_PRIHOD_DOC_ID", docs) : 0;
    for (int i = 0; i < docs; ++i) {
        m_docs[i].id = firstDoc + i;
        // Receipts spread evenly over the past year in key order. With 10 receipts, the first is
        // dated 365 days ago and the last 365-328 = 37 days ago.
        m_docs[i].date = m_today.addDays(-365 + qint64(i) * 365 / docs);
    }
    m_summary.lots = lots;
    m_summary.codes = codes;
    m_summary.documents = docs;
}

// Inserts every planned receipt, its lines and the marking codes of marked lines. Ids come from
// the plan, and commitStep runs after each statement.
void DemoData::writeDocuments(const std::function<void(const QString &)> &progress)
{
    fb::Transaction &tr = *m_tr;
    const auto drugs = DemoCatalog::drugs();
    const auto suppliers = DemoCatalog::suppliers();
    fb::Statement docs(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, DISTRIB_ID, "
                       "DISTRIB_NAME, DISTRIB_NUM_DOC, DISTRIB_DATA_DOC, DISTRIB_INN, SUM_ROZN, "
                       "SUM_DISTRIB, SUM_NDS, SUM_BY_DISTRIB, SUM_NDS_DISTRIB, DT_CREATED, "
                       "DT_SAVED, STATUS_NAKLAD, STORAGE_ID, TYPE_DOC, INVOICE_TYPE_ID) VALUES "
                       "(:ID, :ID, :DATE, :DISTRIB, :DISTRIB_NAME, :DISTRIB_NUM, :DATE, :INN, "
                       ":SUM_ROZN, :SUM_DISTRIB, :SUM_NDS, :SUM_DISTRIB, :SUM_NDS, :CREATED, "
                       ":CREATED, :STATUS, :STORAGE, :TYPE_DOC, :INVOICE_TYPE)"));
    fb::Statement lines(
        m_att, tr,
        QStringLiteral(
            "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, "
            "QNT, FASOVKA, FASOVKA_PACK, PRICE_DISTR, PRICE_DISTR_NO_NDS, PRICE_ROZN, PRICE_IZG, "
            "PRICE_REESTR, PRICE_POST, NDS, NDS_INNER, SERIES_TOVAR, GDATE, SERTIF, SERTDATE, "
            "SERTORG, NUMGTD, EAN13, EAN13_INTERNAL, GTIN, CODE_TOVAR, GNVLS, DISCOUNT_PROC, "
            "SHELF_NAME, SECTION_ID, MOTIVATION_VALUE) VALUES (:ID, :DOC, :TRADE, :FABR, :QNT, "
            ":FASOVKA, 1, :DISTR, :DISTR_NO_NDS, :ROZN, :IZG, :REESTR, :DISTR, :NDS, :NDS, "
            ":SERIES, :GDATE, :SERTIF, :SERTDATE, :SERTORG, :GTD, :EAN13, :INTERNAL, :GTIN, "
            ":CODE, :GNVLS, :DISCOUNT, :SHELF, 1, :MOTIVATION)"));
    fb::Statement codes(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_HONEST_SIGN (ID, PRIHOD_DOC_ID, GTIN, SN_DM, "
                       "DATA_MATRIX_CODE, ACCEPTED, DISCARDED, RESERVED, ORIGINAL_PDID) "
                       "VALUES (:ID, :LOT, :GTIN, :SN, :CODE, 1, 0, 0, 0)"));
    const char *const shelves[] = {"Витрина 1",   "Витрина 2",   "Стеллаж А-1", "Стеллаж А-2",
                                   "Стеллаж Б-1", "Холодильник", "Ящик 12",     "Касса"};
    const char *const certBodies[] = {"ООО «Фармсертификат»", "ФБУ «Самарский ЦСМ»",
                                      "ООО «ТестМед»"};
    int done = 0;
    for (const Doc &doc : m_docs) {
        struct Prices
        {
            qint64 rozn, distr, distrNoNds;
        };
        // The header carries totals, so every line's prices are computed first and kept for the
        // line inserts below.
        std::vector<Prices> prices(size_t(doc.lotCount));
        qint64 sumRozn = 0, sumDistr = 0, sumNds = 0;
        for (int i = 0; i < doc.lotCount; ++i) {
            const Lot &lot = m_lots[size_t(doc.firstLot + i)];
            const DemoDrug &drug = drugs[m_goods[lot.goods].drug];
            Prices &p = prices[size_t(i)];
            p.rozn = lot.priceKop;
            // Purchase price is retail divided by 1.25, rounded to ten kopecks: 49230*100/125 =
            // 39384, and (39384+5)/10*10 = 39380.
            p.distr = (p.rozn * 100 / 125 + 5) / 10 * 10;
            // VAT is taken out with half-up rounding: at 10% VAT, (39380*100+55)/110 = 35800,
            // leaving 3580 of VAT per pack.
            p.distrNoNds = (p.distr * 100 + (100 + drug.nds) / 2) / (100 + drug.nds);
            sumRozn += p.rozn * lot.qty;
            sumDistr += p.distr * lot.qty;
            sumNds += (p.distr - p.distrNoNds) * lot.qty;
        }
        // Transfers name the other pharmacy through its negated storage id and carry no tax
        // number.
        const bool transfer = doc.supplier < 0;
        docs.bind("ID", doc.id).bind("DATE", doc.date);
        if (transfer) {
            docs.bind("DISTRIB", -kOtherPharmacy)
                .bind("DISTRIB_NAME", "Аптека №2 (ул. Ленина, 12)");
            docs.bind("DISTRIB_NUM", QStringLiteral("ВП-%1").arg(doc.id)).bind("INN", nullptr);
        } else {
            docs.bind("DISTRIB", doc.supplier + 1).bind("DISTRIB_NAME", suppliers[doc.supplier]);
            docs.bind("DISTRIB_NUM", QStringLiteral("РН-%1").arg(random(100000, 999999)));
            // Supplier tax numbers are 77 followed by eight digits derived from the supplier
            // index.
            docs.bind("INN", QStringLiteral("77%1").arg(10000000 + doc.supplier * 7919));
        }
        docs.bind("SUM_ROZN", kopecks(sumRozn)).bind("SUM_DISTRIB", kopecks(sumDistr));
        docs.bind("SUM_NDS", kopecks(sumNds));
        // Created at a random time between 9:00 and 17:00 on the receipt date; the same value is
        // bound as the save time.
        docs.bind("CREATED", QDateTime(doc.date, QTime(9, 0).addSecs(random(0, 8 * 3600))));
        // Status 3 marks a posted receipt, 1 an unposted one.
        docs.bind("STATUS", doc.posted ? 3 : 1).bind("STORAGE", doc.storage);
        // The type ids are those inserted in writeReference: transfers get document type 3 and
        // invoice type 2, and supplier receipts get 1 and 1.
        docs.bind("TYPE_DOC", transfer ? 3 : 1).bind("INVOICE_TYPE", transfer ? 2 : 1).execute();
        commitStep();

        for (int i = 0; i < doc.lotCount; ++i) {
            const Lot &lot = m_lots[size_t(doc.firstLot + i)];
            const Goods &g = m_goods[lot.goods];
            const DemoDrug &drug = drugs[g.drug];
            const Prices &p = prices[size_t(i)];
            const int fabr = 5001 + lot.maker;
            lines.bind("ID", lot.id).bind("DOC", doc.id).bind("TRADE", g.serverId);
            lines.bind("FABR", fabr).bind("QNT", Quantity(lot.qty)).bind("FASOVKA", lot.fasovka);
            lines.bind("DISTR", kopecks(p.distr)).bind("DISTR_NO_NDS", kopecks(p.distrNoNds));
            lines.bind("ROZN", kopecks(p.rozn));
            if (drug.gnvls) {
                // Vital medicines get a maker's and registry price of 85% of the price without
                // VAT; other goods leave both NULL.
                const qint64 izg = p.distrNoNds * 85 / 100;
                lines.bind("IZG", kopecks(izg)).bind("REESTR", kopecks(izg));
            } else {
                lines.bind("IZG", nullptr).bind("REESTR", nullptr);
            }
            lines.bind("NDS", drug.nds);
            const QString series = chance(50) ? QString::number(random(100000, 999999))
                                              : QStringLiteral("%1%2")
                                                    .arg(QChar(u'A' + random(0, 25)))
                                                    .arg(random(10000, 99999));
            lines.bind("SERIES", series);
            // Most goods keep for years; some expire within months, a few already have.
            const int kind = random(1, 100);
            const int days = kind <= 2    ? -random(1, 60)
                             : kind <= 10 ? random(5, 170)
                                          : random(180, 1100);
            lines.bind("GDATE", m_today.addDays(days));
            lines.bind("SERTIF", QStringLiteral("РОСС RU.ФМ%1.Д%2")
                                     .arg(random(1, 99), 2, 10, QLatin1Char('0'))
                                     .arg(random(10000, 99999)));
            lines.bind("SERTDATE", doc.date.addDays(-random(10, 300)));
            lines.bind("SERTORG", certBodies[random(0, 2)]);
            // imported goods carry their customs declaration
            if (QString::fromUtf8(DemoCatalog::makers()[size_t(lot.maker)].country) !=
                QStringLiteral("Россия"))
                lines.bind("GTD", QStringLiteral("10130010/%1/%2")
                                      .arg(doc.date.addDays(-random(20, 90)).toString("ddMMyy"))
                                      .arg(random(1000000, 9999999)));
            else
                lines.bind("GTD", nullptr);
            // Same barcode as the reference row written for this goods and maker in writeGoods.
            QString ean =
                QStringLiteral("460%1").arg(g.serverId * 37 + fabr, 9, 10, QLatin1Char('0'));
            ean += QString::number(ean13CheckDigit(ean));
            lines.bind("EAN13", ean);
            // An in-store code: 200000000000 plus the batch id, 12 digits, plus an EAN-13 check
            // digit. Each batch's code is unique.
            QString internal = QString::number(200000000000LL + lot.id);
            internal += QString::number(ean13CheckDigit(internal));
            lines.bind("INTERNAL", internal);
            // A leading zero makes the 14-digit GTIN of the same barcode; only marked batches
            // store it.
            const QString gtin = QLatin1Char('0') + ean;
            if (lot.marked)
                lines.bind("GTIN", gtin);
            else
                lines.bind("GTIN", nullptr);
            // The maker index adds only its last digit, so different makers can share a code.
            lines.bind("CODE", QString::number(g.serverId * 10 + lot.maker % 10));
            lines.bind("GNVLS", drug.gnvls ? 1 : 0);
            // 10 with 5% chance, otherwise 5 with a further 5% chance (about 4.75% overall), else
            // 0.
            lines.bind("DISCOUNT", Money(chance(5) ? 10 : chance(5) ? 5 : 0));
            lines.bind("SHELF", shelves[random(0, 7)]);
            // 10% of lines get a motivation value of 5, 10 or 15.
            lines.bind("MOTIVATION", chance(10) ? 5 * random(1, 3) : 0).execute();
            commitStep();

            // One code per pack of a marked batch, keyed lot.firstCode, lot.firstCode+1, ..., so
            // sales and packing can take codes by offset.
            for (int c = 0; lot.marked && c < lot.qty; ++c) {
                const QString serial = serialChars(m_rng, 13);
                const QString crypto = serialChars(m_rng, 44);
                // The code joins fixed prefixes with the GTIN, a random 13-character serial and a
                // random 44-character tail, with group separators after the variable-length parts.
                const QString dm = QStringLiteral("01") + gtin + QStringLiteral("21") + serial +
                                   kGroupSeparator + QStringLiteral("91EE10") + kGroupSeparator +
                                   QStringLiteral("92") + crypto;
                codes.bind("ID", lot.firstCode + c).bind("LOT", lot.id).bind("GTIN", gtin);
                codes.bind("SN", serial).bind("CODE", dm).execute();
                commitStep();
            }
        }
        done += doc.lotCount;
        // Reports each time the running total crosses a multiple of 100000. Going from 99980 to
        // 100010 changes the quotient from 0 to 1 and prints once.
        if (progress && (done / 100000 != (done - doc.lotCount) / 100000))
            progress(QStringLiteral("Партии: %1 из %2").arg(done).arg(m_lots.size()));
    }
}

// Opens one package of some divisible batches into part batches.
void DemoData::writePacking()
{
    // Each call of the procedure splits one package of the given batch and returns the new part
    // batch's key. For a marked batch, the code key passed in is the package's code.
    fb::Statement packing(m_att, *m_tr,
                          QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:OLD_ID, :USER_ID, "
                                         ":HS_ID, 0, 0)"));
    // The count is fixed first, so part batches appended in the loop are not themselves opened
    // again.
    const size_t count = m_lots.size();
    for (size_t i = 0; i < count; ++i) {
        Lot &lot = m_lots[i];
        // Only sellable divisible batches with at least two packs left qualify, and 5% of those
        // are opened.
        if (!lot.sellable || lot.fasovka <= 1 || lot.balance < 2 || !chance(5))
            continue;
        int code = 0;
        if (lot.marked) {
            // The next unused code of the batch goes with the opened package and is not offered to
            // the checks.
            code = lot.firstCode + lot.usedCodes;
            ++lot.usedCodes;
        }
        // User 2 is the second staff member.
        packing.bind("OLD_ID", lot.id).bind("USER_ID", 2).bind("HS_ID", code);
        int newId = 0;
        while (packing.next())
            newId = packing.row().toInt(0);
        // A missing or non-positive key means nothing was split, and no part batch is recorded.
        if (newId <= 0)
            continue;
        --lot.balance;
        Lot part;
        part.id = newId;
        part.goods = lot.goods;
        part.maker = lot.maker;
        part.qty = 0;
        // Part batches have no received quantity; their balance is the parts of the one opened
        // package.
        part.balance = lot.fasovka;
        part.fasovka = 1;
        // Per-part price rounded half-up to a kopeck: 49230 split in 3 gives (492300/3 + 5)/10 =
        // 16410.
        part.priceKop = int((lot.priceKop * 10 / lot.fasovka + 5) / 10);
        // parts of a marked package are sold with their code, not in the demo checks
        part.sellable = !lot.marked;
        part.part = true;
        m_lots.push_back(part);
        ++m_summary.partLots;
        commitStep();
    }
}

// Writes up to count checks over the last 30 days from a pool of sellable batches, updating
// balances and used codes as it goes. It records per day the fiscal sales that
// writeRegisterDocuments turns into shifts.
void DemoData::writeChecks(int count, const std::function<void(const QString &)> &progress)
{
    fb::Transaction &tr = *m_tr;
    std::vector<int> pool;
    // The pool holds indexes into m_lots, including part batches added by writePacking.
    for (size_t i = 0; i < m_lots.size(); ++i) {
        if (m_lots[i].sellable)
            pool.push_back(int(i));
    }
    // With nothing to sell, no checks and no days are written.
    if (pool.empty())
        return;
    fb::Statement checks(
        m_att, tr,
        QStringLiteral(
            "INSERT INTO TBL_CHECK (ID, STATE_CHECK, USER_ID, CLIENT_ID, STORAGE_ID, AGENT_ID, "
            "TYPE_PAY, SUM_CHECK, POSITIONS_IN_CHECK, PROC_DISCOUNT_CHECK, SUM_DISCOUNT_CHECK, "
            "DT_OPENED, DT_RESERVATION, DT_CLOSED, DT_DELETED, DT_CHECK, NUM_KKM, DOC_NUM, FPD, "
            "NUM_FN, SUM_KKM, SENDED_TO_HS) VALUES (:ID, :STATE, :USER_ID, :CLIENT, 1, :AGENT, "
            ":PAY, :SUM, :POSITIONS, :PROC, :DISCOUNT, :OPENED, :RESERVED, :CLOSED, :DELETED, "
            ":CLOSED, :KKM, :DOC_NUM, :FPD, :FN, :SUM_KKM, :SENT)"));
    fb::Statement lines(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, "
                       "QNT_SALE, QNT_FASOVKA, FASOVKA, DISCOUNT_PROC, PICKING_ID, PICKING_QNT, "
                       "HS_ID) VALUES (:CHECK_ID, :LOT, :PRICE, :QNT, :QNT_FASOVKA, :FASOVKA, "
                       ":PROC, 0, 0, :HS_ID)"));
    // Keys are reserved for all count checks; a check that finds no goods is skipped and leaves
    // its key unused.
    const int firstCheck = reserveIds("GEN_TBL_CHECK_ID", count);
    const int days = 30;
    int docNum = 1000;
    m_days.clear();
    for (int n = 0; n < count; ++n) {
        const int checkId = firstCheck + n;
        // Checks are spread evenly and in order over 30 days ending today. With count 40, check 0
        // falls 29 days ago and check 39 on day 29, which is today.
        const int dayIndex = int(qint64(n) * days / count);
        const QDate date = m_today.addDays(dayIndex - days + 1);
        // The remainder gives the check's place within its day, mapped onto 8:00..21:00. With
        // count 40, check 5: 150 % 40 = 30, 30*46800/40 = 35100 s, so 17:45.
        const int secondsInDay = 8 * 3600 + int(qint64(n) * days % count * 13 * 3600 / count);
        const QDateTime closed(date, QTime(0, 0).addSecs(secondsInDay));
        // the newest checks wait deferred; some older ones were returned or written off
        const int deferred = std::max(2, count / 50);
        // State 2 for the newest max(2, count/50) checks (deferred); state 4 for every check with
        // n % 33 == 5; otherwise 3.
        const int state = n >= count - deferred ? 2 : n % 33 == 5 ? 4 : 3;
        // Some closed checks with n % 37 == 11 become write-offs: not fiscal, paid with pay types
        // 3..5.
        const bool writeOff = state == 3 && n % 37 == 11;
        int client = 0;
        int proc = 0;
        // Deferred checks always have a client; other checks have one 12% of the time.
        if (state == 2 || chance(12)) {
            client = m_clientIds[size_t(random(0, int(m_clientIds.size()) - 1))];
            proc = client <= 3 ? 10 : chance(50) ? 3 : 5;
        }
        struct Line
        {
            int lot, qty, code;
        };
        std::vector<Line> picked;
        // 60% of checks have one line, the rest 2 to 4. Up to 20 draws are tried, so a check may
        // end up with fewer lines.
        const int wanted = chance(60) ? 1 : random(2, 4);
        for (int tries = 0; tries < 20 && int(picked.size()) < wanted; ++tries) {
            const int li = pool[size_t(random(0, int(pool.size()) - 1))];
            Lot &lot = m_lots[size_t(li)];
            // Lines skip empty batches, batches already in the check, and marked batches whose
            // codes are used up.
            if (lot.balance < 1)
                continue;
            if (std::any_of(picked.begin(), picked.end(),
                            [&](const Line &l) { return l.lot == li; }))
                continue;
            Line line{li, 1, 0};
            // A marked batch sells one pack with its next unused code; the code counts as used
            // only after the line is written.
            if (lot.marked) {
                if (lot.usedCodes >= lot.qty)
                    continue;
                line.code = lot.firstCode + lot.usedCodes;
            } else {
                // Unmarked lines take 1 pack 80% of the time, otherwise 2 or 3, never more than
                // the balance.
                line.qty = std::min(lot.balance, chance(80) ? 1 : random(2, 3));
            }
            picked.push_back(line);
        }
        // A check with no lines is not written, and its key stays unused.
        if (picked.empty())
            continue;
        qint64 sum = 0, discounted = 0;
        for (const Line &l : picked) {
            const Lot &lot = m_lots[size_t(l.lot)];
            // The per-unit discounted price is rounded half-up: 16410 at 5% gives
            // (16410*95+50)/100 = 15590.
            const qint64 withDiscount = (qint64(lot.priceKop) * (100 - proc) + 50) / 100;
            sum += qint64(lot.priceKop) * l.qty;
            discounted += withDiscount * l.qty;
        }
        // Only closed sales advance the register's document number and add to the day's takings. A
        // new day entry starts when the date changes, which works because dates never go back in
        // n.
        if (state == 3 && !writeOff) {
            ++docNum;
            if (m_days.empty() || m_days.back().date != date)
                m_days.push_back({date, checkId, checkId, docNum, docNum, 0});
            m_days.back().lastCheck = checkId;
            m_days.back().lastDocNum = docNum;
            m_days.back().sumKop += discounted;
        }
        checks.bind("ID", checkId).bind("STATE", state).bind("USER_ID", random(2, 4));
        if (client)
            checks.bind("CLIENT", client);
        else
            checks.bind("CLIENT", nullptr);
        // Deferred checks have no pay type; write-offs use 3..5; sales pay cash (1) 70% of the
        // time, card (2) otherwise.
        const int pay = state == 2 ? 0 : writeOff ? random(3, 5) : chance(70) ? 1 : 2;
        // goods handed to the other pharmacy name it as the agent
        checks.bind("AGENT", pay == 5 ? -kOtherPharmacy : 0).bind("PAY", pay);
        const bool fiscal = (state == 3 || state == 4) && !writeOff;
        // Write-offs and fiscal checks store the discounted total; deferred checks store the
        // undiscounted total.
        checks.bind("SUM", kopecks(fiscal || writeOff ? discounted : sum));
        checks.bind("POSITIONS", int(picked.size())).bind("PROC", double(proc));
        checks.bind("DISCOUNT", kopecks(sum - discounted));
        checks.bind("OPENED", closed.addSecs(-random(30, 300)));
        // A deferred check has a reservation time and no close time. The close time is also bound
        // as the check date in the statement.
        if (state == 2)
            checks.bind("RESERVED", closed).bind("CLOSED", nullptr);
        else
            checks.bind("RESERVED", nullptr).bind("CLOSED", closed);
        if (state == 4)
            checks.bind("DELETED", closed.addDays(random(0, 2)));
        else
            checks.bind("DELETED", nullptr);
        if (fiscal) {
            checks.bind("KKM", kRegister).bind("DOC_NUM", docNum);
            checks.bind("FPD", QString::number(random(100000000, 2000000000)));
            checks.bind("FN", kFiscalStorage).bind("SUM_KKM", kopecks(discounted));
        } else {
            checks.bind("KKM", nullptr).bind("DOC_NUM", nullptr).bind("FPD", nullptr);
            checks.bind("FN", nullptr).bind("SUM_KKM", nullptr);
        }
        // Fiscal checks from before today count as already sent.
        checks.bind("SENT", fiscal && date < m_today ? 1 : 0).execute();
        commitStep();

        for (const Line &l : picked) {
            Lot &lot = m_lots[size_t(l.lot)];
            lines.bind("CHECK_ID", checkId)
                .bind("LOT", lot.id)
                .bind("PRICE", kopecks(lot.priceKop));
            lines.bind("QNT", Quantity(l.qty)).bind("PROC", Money(proc)).bind("HS_ID", l.code);
            // For divisible batches the part count is also stored: 2 packs of 3 parts make 6.
            if (lot.fasovka > 1)
                lines.bind("QNT_FASOVKA", l.qty * lot.fasovka).bind("FASOVKA", lot.fasovka);
            else
                lines.bind("QNT_FASOVKA", nullptr).bind("FASOVKA", 1);
            lines.execute();
            commitStep();
            // a returned check gives its goods back
            if (state != 4) {
                // Balances and used codes follow sales so later checks do not oversell; state-4
                // checks leave them unchanged.
                lot.balance -= l.qty;
                if (l.code)
                    ++lot.usedCodes;
            }
        }
        ++m_summary.checks;
        if (progress && (n + 1) % 20000 == 0)
            progress(QStringLiteral("Чеки: %1 из %2").arg(n + 1).arg(count));
    }
}

// Shifts, cash deposits and shift boundaries of the register for the days with sales.
void DemoData::writeRegisterDocuments()
{
    // Uses m_days from writeChecks. Each day with sales gets a morning cash-in and a shift
    // document sharing the day's first document number. Every day except today is closed at 21:30
    // with the last document number and a boundary row naming the day's last check.
    fb::Transaction &tr = *m_tr;
    fb::Statement docs(
        m_att, tr,
        QStringLiteral("INSERT INTO TBL_DOCS (DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM, "
                       "DOC_STATE_ID, DOC_SUM, SUBJECT, DATE_MODIFY, END_DOC_NUM) "
                       "VALUES (:NUM, 2, :TYPE, :KKM, :STATE, :SUM, :SUBJECT, "
                       ":MODIFIED, :END_NUM)"));
    fb::Statement boundary(
        m_att, tr,
        QStringLiteral("INSERT INTO CHANGE_HISTORY (LAST_CHECK, NUM_KKM, USER_ID, "
                       "DT_CHANGE) VALUES (:LAST, :KKM, 2, :WHEN)"));
    for (const Day &day : m_days) {
        // Today's shift stays open: state 0, opened 8:30, with no end number and no boundary row.
        const bool open = day.date == m_today;
        // Type 2 is the morning cash-in of 2000.00, dated 8:05.
        docs.bind("NUM", day.firstDocNum).bind("TYPE", 2).bind("KKM", kRegister).bind("STATE", 1);
        docs.bind("SUM", kopecks(200000)).bind("SUBJECT", "Размен на начало дня");
        docs.bind("MODIFIED", QDateTime(day.date, QTime(8, 5))).bind("END_NUM", nullptr).execute();
        // Type 1 carries the day's discounted takings summed in writeChecks.
        docs.bind("NUM", day.firstDocNum).bind("TYPE", 1).bind("STATE", open ? 0 : 1);
        docs.bind("SUM", kopecks(day.sumKop)).bind("SUBJECT", nullptr);
        docs.bind("MODIFIED", QDateTime(day.date, QTime(open ? 8 : 21, 30)));
        if (open)
            docs.bind("END_NUM", nullptr);
        else
            docs.bind("END_NUM", day.lastDocNum);
        docs.execute();
        if (!open) {
            boundary.bind("LAST", day.lastCheck).bind("KKM", kRegister);
            boundary.bind("WHEN", QDateTime(day.date, QTime(21, 30))).execute();
        }
    }

    fb::Statement print(m_att, tr,
                        QStringLiteral("INSERT INTO TBL_NAMES_TO_PRINT (PRIHOD_TOVAR_ID) "
                                       "VALUES (:LOT)"));
    int queued = 0;
    // Scans every seventh batch from the first and queues up to five sellable, non-part batches
    // for label printing.
    for (size_t i = 0; i < m_lots.size() && queued < 5; i += 7) {
        if (m_lots[i].sellable && !m_lots[i].part) {
            print.bind("LOT", m_lots[i].id).execute();
            ++queued;
        }
    }
}
