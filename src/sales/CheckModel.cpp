/*
 * Keeps the open check of this till in step with the database. Each edit (add, quantity, price,
 * delete, discount, split, defer) opens its own transaction, writes, commits, then calls reload()
 * or afterChange(). These read the lines back into m_lines, recompute m_totals, store them on the
 * check row and emit linesChanged. Writes that can collide with another till go through
 * retrying(), whose lambdas start a fresh transaction on each run. The CheckLine pointers from
 * line() stay valid only until the next readLines() clears m_lines.
 */
#include "CheckModel.h"

#include "data/ConflictRetry.h"
#include "data/OpenChecks.h"
#include "data/fb/Fb.h"

#include <algorithm>

namespace {

// The lines view of the open check.
const char *const kLinesSql =
    "SELECT TCL.ID, TCL.CHECK_ID, TCL.PRIHOD_DOC_TOVAR, TCL.HS_ID, TCL.PICKING_ID, "
    "IIF(COALESCE(PDL.FASOVKA_PACK, 1) > 1, "
    "'(1/' || PDL.FASOVKA_PACK || ') ' || TN.TRADE_NAME, TN.TRADE_NAME) AS TRADE_NAME, "
    "FN.FABR_NAME, TCL.PRICE_SALE, TCL.QNT_SALE, TCL.DISCOUNT_PROC, TCL.DISCOUNT_SUM, "
    "TCL.PRICE_WITH_DISCOUNT, TCL.PICKING_PRICE_WITH_DISCOUNT, "
    "TCL.QNT_SALE*TCL.PRICE_SALE AS SUM_LINE, "
    "TRUNC(TRUNC(TCL.QNT_SALE, 3) * TRUNC(TCL.PRICE_WITH_DISCOUNT, 2), 2) AS SUM_WITH_DISCOUNT, "
    "TCL.FASOVKA, TCL.QNT_FASOVKA, COALESCE(PDL.FASOVKA_PACK, 1) AS FASOVKA_PACK, "
    "COALESCE(PDL.GNVLS, 0) AS GNVLS, PDL.QNT_BALANCE, PDL.QNT_RESERVED, PDL.GDATE, "
    "PDL.DISCOUNT_PROC AS SET_DISCOUNT, PDL.SHELF_NAME, COALESCE(PDL.NDS, 0) AS NDS, "
    "PDL.EAN13, PDL.EAN13_RESERVED, PDL.EAN13_INTERNAL, "
    "IIF(IIF(TCL.FASOVKA=0, 1, TCL.FASOVKA)=1, 0, (-0.5000/TCL.FASOVKA)) AS MIN_QNT, "
    "TP.NEW_PRICE, HS.GTIN, HS.SN_DM, HS.DATA_MATRIX_CODE "
    "FROM TBL_CHECK_LINES TCL "
    "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
    "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
    "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
    "LEFT JOIN TBL_PICKING TP ON TP.ID = TCL.PICKING_ID "
    "LEFT JOIN TBL_HONEST_SIGN HS ON HS.ID = TCL.HS_ID "
    "WHERE TCL.CHECK_ID = :CHECK_ID ORDER BY TCL.ID";

// The batch row is locked, so two terminals adding its last unit take turns.
const char *const kBatchSql =
    "SELECT PRICE_ROZN, COALESCE(FASOVKA, 1) AS FASOVKA, QNT_BALANCE, COALESCE(GNVLS, 0) "
    "AS GNVLS FROM TBL_PRIHOD_DOC_LINES WHERE ID=:ID WITH LOCK";

// The MATCHING key includes PICKING_ID and HS_ID, so adding the same batch twice with the same
// marking updates the row rather than duplicating it. RETURNING ID yields the id in both cases.
const char *const kAddLineSql =
    "UPDATE OR INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE, "
    "DISCOUNT_PROC, QNT_FASOVKA, PICKING_ID, PICKING_QNT, HS_ID) VALUES (:CHECK_ID, "
    ":PRIHOD_DOC_TOVAR, :PRICE_SALE, :QNT_SALE, :DISCOUNT_PROC, :QNT_FASOVKA, 0, 0, :HS_ID) "
    "MATCHING (CHECK_ID, PRIHOD_DOC_TOVAR, PICKING_ID, HS_ID) RETURNING ID";

// Shared refusal returned by addInTransaction when the batch has nothing free for the check.
const QString kSoldOut = QStringLiteral(
    "Товара не осталось на остатке: его продали на другой кассе или уже добавили в чек. "
    "Позиция не добавлена.");

// Packed units for a fractional sale, or NULL when the batch is not packed. Fasovka 10 with
// quantity 0.5 gives 5. Fasovka 1 or 0 gives NULL.
fb::Value qntFasovka(int fasovka, Quantity qnt)
{
    if (fasovka <= 1)
        return fb::Null{};
    return int64_t((qnt * fasovka).rounded(0).integerPart());
}

// Formats any Decimal precision through Money, so the log shows every figure the same way.
template <int N> QString twoPlaces(Decimal<N> v)
{
    return Money::from(v).toString();
}

} // namespace

CheckModel::CheckModel(fb::Attachment &att, CheckHost &host, QObject *parent)
    : QObject(parent), m_att(att), m_host(host)
{
}

// Linear search. The returned pointer points into m_lines and must not be held across readLines().
const CheckLine *CheckModel::line(int lineId) const
{
    for (const CheckLine &l : m_lines)
        if (l.id == lineId)
            return &l;
    return nullptr;
}

// Returns the first line with both the batch and the marking id. A batch sold unmarked and marked
// appears as separate lines.
const CheckLine *CheckModel::lineOfBatch(int batchId, int hsId) const
{
    for (const CheckLine &l : m_lines)
        if (l.batchId == batchId && l.hsId == hsId)
            return &l;
    return nullptr;
}

void CheckModel::OpenNewCheck()
{
    // Reset before the insert, so a new check starts with client 0.
    m_settings.clientKey = 0;
    int id = 0;
    // the clean-up gives the old lines' stock back, which may meet the other till
    retrying([&] {
        fb::Transaction tr = m_att.startTransaction();
        // Abandoned checks are cleared only when this till has no check id yet.
        if (m_checkId == 0)
            OpenChecks::deleteAbandoned(m_att, tr);
        fb::Statement st(m_att, tr,
                         QStringLiteral("UPDATE OR INSERT INTO TBL_CHECK (ID, USER_ID, CLIENT_ID, "
                                        "STORAGE_ID, TYPE_PAY) VALUES (:ID, :USER_ID, :CLIENT_ID, "
                                        ":STORAGE_ID, 1) RETURNING ID"));
        // ID is bound NULL. The id comes back through RETURNING and is read below.
        st.bind("ID", nullptr);
        st.bind("USER_ID", m_settings.userId);
        st.bind("CLIENT_ID", int64_t(m_settings.clientKey));
        st.bind("STORAGE_ID", m_settings.storageId);
        if (!st.next())
            throw fb::Error(QStringLiteral("the new check returned no id"));
        id = st.row().toInt(0);
        st.close();
        tr.commit();
    });
    // Set only after the retried work succeeded, so a failed open leaves m_checkId as it was.
    m_checkId = id;
    m_host.log(QStringLiteral("Открытие чека %1").arg(id));
    // A new check starts with no discount and no remembered DataMatrix codes.
    m_discountPercent = Decimal<2>();
    m_dmCodes.clear();
    reload();
    emit checkOpened();
}

QString CheckModel::AddPosition(int batchId, int qnt, const QString &code, int hsId)
{
    if (qnt <= 0)
        return QStringLiteral("Количество товара должно быть больше нуля.");
    if (!hasOpenCheck())
        OpenNewCheck();
    // The code is remembered by marking id before the write. It stays even if the add is refused.
    if (hsId > 0 && !code.isEmpty())
        m_dmCodes.insert(hsId, code);
    // The amount is asked before anything is written: a cancel leaves no trace.
    std::optional<Money> price;
    // Only the configured sale-sum batch takes a typed amount instead of its retail price. A
    // cancel returns an empty message with nothing written.
    if (m_settings.saleSumBatch > 0 && batchId == m_settings.saleSumBatch) {
        price = m_host.askAmount();
        if (!price)
            return {};
        if (price->isNegative() || !price->fitsPrecision(15))
            return QStringLiteral("Сумма должна быть не меньше нуля.");
    }

    AddOutcome outcome;
    int lineId = 0;
    try {
        // another terminal changed the batch meanwhile: read it again
        retrying([&] {
            fb::Transaction tr = m_att.startTransaction();
            outcome = addInTransaction(tr, batchId, qnt, hsId, price, &lineId);
            if (outcome.written)
                tr.commit();
        });
    } catch (const fb::Error &e) {
        return QStringLiteral("Не удалось добавить товар в чек: %1").arg(e.text());
    }
    // Nothing was written: return the refusal without reloading.
    if (!outcome.written)
        return outcome.error;
    // afterChange rather than reload, so the new line gets the check's current discount.
    afterChange();
    logLine("Добавление позиции", lineId);
    emit stockChanged();
    return outcome.error;
}

// Runs inside the caller's transaction and never commits. A refusal sets error and leaves written
// false. A missing id after insert throws fb::Error. When written is true, *lineId holds the line
// that now carries the quantity.
CheckModel::AddOutcome CheckModel::addInTransaction(fb::Transaction &tr, int batchId, int qnt,
                                                    int hsId, std::optional<Money> price,
                                                    int *lineId)
{
    AddOutcome out;
    const Quantity qty(qnt);
    Money priceRozn;
    int fasovka = 1;
    Quantity balance;
    int gnvls = 0;
    {
        // kBatchSql locks the batch row until tr ends.
        fb::Statement st(m_att, tr, QString::fromLatin1(kBatchSql));
        st.bind("ID", batchId);
        if (!st.next()) {
            out.error = QStringLiteral("Партия товара не найдена: возможно, её удалили. "
                                       "Позиция не добавлена.");
            return out;
        }
        const fb::Row r = st.row();
        priceRozn = r.toMoney("PRICE_ROZN");
        fasovka = r.toInt("FASOVKA");
        balance = r.toQuantity("QNT_BALANCE");
        gnvls = r.toInt("GNVLS");
    }

    int existing = 0;
    Quantity lineQnt;
    {
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT ID, QNT_SALE FROM TBL_CHECK_LINES WHERE "
                                        "CHECK_ID=:CHECK_ID AND PRIHOD_DOC_TOVAR=:BATCH AND "
                                        "HS_ID=:HS_ID AND PICKING_ID=0"));
        st.bind("CHECK_ID", m_checkId);
        st.bind("BATCH", batchId);
        st.bind("HS_ID", hsId);
        if (st.next()) {
            existing = st.row().toInt("ID");
            lineQnt = st.row().toQuantity("QNT_SALE");
        }
    }

    if (existing > 0) {
        // The increase is capped by the free balance. With 2 on the line, 3 asked and balance 1,
        // the line becomes min(5, 3) = 3. A marked line is always one unit.
        Quantity newQnt = hsId > 0 ? Quantity(1) : std::min(lineQnt + qty, lineQnt + balance);
        // Balance 0 gives newQnt 2 <= 2, so the add is refused and the line keeps what it has.
        if (hsId == 0 && newQnt <= lineQnt) {
            // nothing free: the line keeps what it has
            out.error = kSoldOut;
            return out;
        }
        *lineId = existing;
        out.written = true;
        // A marked line already at 1 counts as written, but needs no update.
        if (newQnt == lineQnt)
            return out;
        fb::Statement st(m_att, tr,
                         QStringLiteral("UPDATE TBL_CHECK_LINES SET QNT_SALE=:QNT_SALE, "
                                        "QNT_FASOVKA=:QNT_FASOVKA WHERE ID=:ID"));
        st.bind("QNT_SALE", newQnt);
        st.bind("QNT_FASOVKA", qntFasovka(fasovka, newQnt));
        st.bind("ID", existing);
        st.execute();
        return out;
    }

    // A typed-amount sale skips the stock check. Other sales need the whole quantity free.
    if (!price && balance < qty) {
        out.error = kSoldOut;
        return out;
    }
    // vital medicines get no discount unless the settings allow it
    const Decimal<2> discount =
        gnvls == 1 && !m_settings.discountOnGnvls ? Decimal<2>() : m_discountPercent;
    fb::Statement st(m_att, tr, QString::fromLatin1(kAddLineSql));
    st.bind("CHECK_ID", m_checkId);
    st.bind("PRIHOD_DOC_TOVAR", batchId);
    // The typed amount, when present, replaces the batch's retail price.
    st.bind("PRICE_SALE", price ? *price : priceRozn);
    st.bind("QNT_SALE", qty);
    st.bind("DISCOUNT_PROC", discount);
    st.bind("QNT_FASOVKA", qntFasovka(fasovka, qty));
    st.bind("HS_ID", hsId);
    if (!st.next())
        throw fb::Error(QStringLiteral("the new line returned no id"));
    *lineId = st.row().toInt(0);
    out.written = true;
    return out;
}

// Hands the work to ConflictRetry::run and sends its log lines to the host's log.
void CheckModel::retrying(const std::function<void()> &work)
{
    ConflictRetry::run(work, [this](const QString &line) { m_host.log(line); });
}

void CheckModel::writeState(int checkId, int state)
{
    // a change between open and deferred moves the batches' reservations,
    // which the other till may be moving too
    retrying([&] {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("update tbl_check set state_check=:STATE where id=:ID"));
        st.bind("STATE", state);
        st.bind("ID", checkId);
        st.execute();
        tr.commit();
    });
}

void CheckModel::afterChange()
{
    // Reads the lines, then reapplies the check discount. applyDiscount stores totals and emits
    // linesChanged itself.
    readLines();
    applyDiscount();
}

CheckModel::EditResult CheckModel::editQuantity(int lineId, const QString &typed, QString *message)
{
    // Looked up in memory first, so an unknown id is refused before any transaction starts.
    const CheckLine *l = line(lineId);
    if (!l) {
        if (message)
            *message = QStringLiteral("Строка чека не найдена.");
        return EditResult::Refused;
    }
    const QString text = typed.trimmed();
    bool ok = false;
    const Quantity typedQnt = Quantity::fromString(text, &ok);
    if (!ok) {
        if (message)
            *message = QStringLiteral("Количество должно быть числом. Количество не изменено.");
        return EditResult::Refused;
    }
    // A number above 9999 is taken as a barcode typed into the cell. It is passed on through
    // barcodeTyped and leaves the line untouched.
    if (typedQnt > Quantity(9999)) {
        emit barcodeTyped(text);
        return EditResult::Unchanged;
    }
    // A marked single unit stays at 1. Any other typed quantity is ignored without a message.
    if (l->isMarked() && l->fasovkaPack == 1 && typedQnt != Quantity(1))
        return EditResult::Unchanged;
    // The typed value is rounded to whole units, and 0 or less becomes 1.
    const Quantity n = std::max(typedQnt.rounded(0), Quantity(1));
    const int batchId = l->batchId;
    const int fasovka = l->fasovka;

    fb::Transaction tr = m_att.startTransaction();
    Quantity balance;
    Quantity old;
    {
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT QNT_BALANCE FROM TBL_PRIHOD_DOC_LINES "
                                        "WHERE ID=:ID WITH LOCK"));
        st.bind("ID", batchId);
        // If the batch row is missing, balance stays at its default.
        if (st.next())
            balance = st.row().toDecimal<4>(0);
    }
    {
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT QNT_SALE FROM TBL_CHECK_LINES WHERE ID=:ID"));
        st.bind("ID", lineId);
        if (!st.next()) {
            if (message)
                *message = QStringLiteral("Строка чека не найдена.");
            return EditResult::Refused;
        }
        old = st.row().toDecimal<4>(0);
    }
    // an increase is capped by the free balance; the database refuses a
    // quantity below zero, so an oversold batch leaves at least one unit
    Quantity result = Quantity((old + std::min(n - old, balance)).integerPart());
    result = std::max(result, Quantity(1));
    // An unchanged quantity returns before anything is written, and no stockChanged is emitted.
    if (result == old)
        return EditResult::Unchanged;
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE TBL_CHECK_LINES SET QNT_SALE=:QNT_SALE, "
                                    "QNT_FASOVKA=:QNT_FASOVKA WHERE ID=:ID"));
    st.bind("QNT_SALE", result);
    st.bind("QNT_FASOVKA", qntFasovka(fasovka, result));
    st.bind("ID", lineId);
    st.execute();
    tr.commit();
    reload();
    logLine("Изменение позиции", lineId);
    emit stockChanged();
    return EditResult::Changed;
}

CheckModel::EditResult CheckModel::editPrice(int lineId, const QString &typed, QString *message)
{
    // Every refusal fills *message only when the caller passed one.
    auto refuse = [message](const QString &why) {
        if (message)
            *message = why;
        return EditResult::Refused;
    };
    if (!line(lineId))
        return refuse(QStringLiteral("Строка чека не найдена."));
    bool ok = false;
    const Money price = Money::fromString(typed.trimmed(), &ok);
    if (!ok || !price.fitsPrecision(15))
        return refuse(QStringLiteral("Цена должна быть числом с двумя знаками после запятой. "
                                     "Цена не изменена."));
    if (price.isNegative())
        return refuse(QStringLiteral("Цена не может быть отрицательной. Цена не изменена."));
    // Equal to the stored price: nothing is written.
    if (price == line(lineId)->priceSale)
        return EditResult::Unchanged;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(
        m_att, tr,
        QStringLiteral("UPDATE TBL_CHECK_LINES SET PRICE_SALE=:PRICE_SALE WHERE ID=:ID"));
    st.bind("PRICE_SALE", price);
    st.bind("ID", lineId);
    st.execute();
    tr.commit();
    reload();
    logLine("Изменение позиции", lineId);
    // Only the price changes, so unlike the quantity edit no stockChanged is emitted.
    return EditResult::Changed;
}

void CheckModel::deleteLine(int lineId)
{
    const CheckLine *l = line(lineId);
    if (!l)
        return;
    // Logged before the delete, because reload() clears m_lines and l would no longer point at the
    // line.
    m_host.log(QStringLiteral("Удаление позиции в чеке %1: %2").arg(m_checkId).arg(l->tradeName));
    retrying([&] {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr, QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID=:ID"));
        st.bind("ID", lineId);
        st.execute();
        tr.commit();
    });
    reload();
    emit stockChanged();
}

void CheckModel::deleteAllLines()
{
    if (!hasOpenCheck())
        return;
    m_host.log(QStringLiteral("Удаление чека %1").arg(m_checkId));
    // Each position is logged from memory before the retried delete. A retry reruns the whole loop
    // in a new transaction.
    for (const CheckLine &l : m_lines)
        m_host.log(
            QStringLiteral("Удаление позиции в чеке %1: %2").arg(m_checkId).arg(l.tradeName));
    retrying([&] {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr, QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID=:ID"));
        for (const CheckLine &l : m_lines) {
            st.bind("ID", l.id);
            st.execute();
        }
        tr.commit();
    });
    // Only the lines are deleted here. forgetCheck drops this till's hold on the check, and the
    // client is cleared.
    m_settings.clientKey = 0;
    forgetCheck();
    emit stockChanged();
}

void CheckModel::reopenCheck(int checkId)
{
    // State 1 is the state forgetIfDeleted counts as open. deferCheck writes 2.
    writeState(checkId, 1);
    m_checkId = checkId;
    reload();
    emit stockChanged();
}

// Takes a deferred check into this till, restoring its client and discount from the check row. A
// missing row throws fb::Error before any local state changes.
void CheckModel::openTakenCheck(int checkId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT COALESCE(CLIENT_ID, 0), CAST(COALESCE("
                                    "PROC_DISCOUNT_CHECK, 0) AS NUMERIC(15, 2)) FROM TBL_CHECK "
                                    "WHERE ID=:ID"));
    st.bind("ID", checkId);
    if (!st.next())
        throw fb::Error(QStringLiteral("Чек %1 не найден").arg(checkId));
    m_settings.clientKey = st.row().toInt64(0);
    m_discountPercent = st.row().toDecimal<2>(1);
    st.close();
    tr.commit();
    m_checkId = checkId;
    // The taken check uses its stored percent, not the batches' own discounts.
    m_setDiscountMode = false;
    m_dmCodes.clear();
    m_host.log(QStringLiteral("Чек %1 взят из отложенных").arg(checkId));
    reload();
    emit stockChanged();
}

// Returns true and forgets the check when it no longer exists with state 1, for example after it
// was deleted or deferred elsewhere.
bool CheckModel::forgetIfDeleted()
{
    if (!hasOpenCheck())
        return false;
    bool exists = false;
    {
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT 1 FROM TBL_CHECK WHERE ID=:ID AND STATE_CHECK=1"));
        st.bind("ID", m_checkId);
        exists = st.next();
    }
    if (exists)
        return false;
    forgetCheck();
    return true;
}

// Resets only the id and the discount mode. reload() then empties m_lines and stores no totals,
// since no check is open.
void CheckModel::forgetCheck()
{
    m_checkId = 0;
    m_setDiscountMode = false;
    reload();
}

// With a tag, that button's percent or set-discount mode applies. Without a tag, the current mode
// or m_discountPercent is applied again.
void CheckModel::applyDiscount(std::optional<int> buttonTag)
{
    if (buttonTag)
        m_setDiscountMode = *buttonTag == SetDiscountTag;
    // A negative tag gives zero percent.
    const Decimal<2> buttonPercent = Decimal<2>::fromRaw(std::max(buttonTag.value_or(0), 0));
    bool changed = false;
    if (hasOpenCheck() && !m_lines.empty()) {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("UPDATE TBL_CHECK_LINES SET DISCOUNT_PROC=:DISCOUNT_PROC "
                                        "WHERE ID=:ID"));
        for (const CheckLine &l : m_lines) {
            // Vital medicines keep their discount unless the settings allow one.
            if (l.gnvls == 1 && !m_settings.discountOnGnvls)
                continue;
            // Set-discount mode uses each batch's own discount (SET_DISCOUNT). Otherwise the
            // button's percent applies, or the check's stored percent.
            const Decimal<2> percent = m_setDiscountMode ? l.setDiscount
                                       : buttonTag       ? buttonPercent
                                                         : m_discountPercent;
            // Lines already at the percent are not written. If none change, the lines are not read
            // again.
            if (percent == l.discountProc)
                continue;
            st.bind("DISCOUNT_PROC", percent);
            st.bind("ID", l.id);
            st.execute();
            changed = true;
        }
        tr.commit();
    }
    // Stored after the loop, so storeTotals writes the button's percent to the check row.
    if (buttonTag)
        m_discountPercent = buttonPercent;
    if (changed)
        readLines();
    storeTotals();
    emit linesChanged();
}

void CheckModel::applyClientDiscount(int percent, bool buttonMatched)
{
    if (buttonMatched)
        m_setDiscountMode = false;
    // Clamped to 0..100, so 150 becomes 100 and -5 becomes 0.
    m_discountPercent = Decimal<2>(std::clamp(percent, 0, 100));
    applyDiscount();
}

// True for an empty check, since all_of over no lines is true.
bool CheckModel::CheckLineBalances() const
{
    return std::all_of(m_lines.begin(), m_lines.end(),
                       [](const CheckLine &l) { return l.meetsBalance(); });
}

QString CheckModel::negativeBalanceMessage()
{
    return QStringLiteral("У Вас присутствует отрицательное количество в чеке");
}

// Moves the marked lines (HS_ID > 0) into a new deferred check in one transaction and returns its
// id. It returns 0 when splitting is off, no check is open, or the lines are all marked or none
// are. With 5 lines of which 2 are marked, the new check gets 2 and this one keeps 3.
int CheckModel::SplitMarkedPositions()
{
    if (!m_settings.splitMarked || !hasOpenCheck())
        return 0;
    fb::Transaction tr = m_att.startTransaction();
    int all = 0;
    int marked = 0;
    Money markedSum;
    {
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT COUNT(*), SUM(IIF(COALESCE(TCL.HS_ID, 0)>0, 1, 0)), "
                           "SUM(IIF(COALESCE(TCL.HS_ID, 0)>0, TRUNC(TRUNC(TCL.QNT_SALE, 3) * "
                           "TRUNC(TCL.PRICE_WITH_DISCOUNT, 2), 2), 0)) "
                           "FROM TBL_CHECK_LINES TCL WHERE TCL.CHECK_ID=:CHECK_ID"));
        st.bind("CHECK_ID", m_checkId);
        if (st.next()) {
            all = st.row().toInt(0);
            marked = st.row().toInt(1);
            markedSum = st.row().toDecimal<2>(2);
        }
    }
    if (marked == 0 || marked == all)
        return 0;
    int newId = 0;
    {
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT GEN_ID(GEN_TBL_CHECK_ID, 1) FROM RDB$DATABASE"));
        st.next();
        newId = st.row().toInt(0);
    }
    // Binds only the parameters a statement names, so the three statements below can share one
    // binder.
    const auto exec = [&](const char *sql) {
        fb::Statement st(m_att, tr, QString::fromUtf8(sql));
        const QStringList names = st.parameterNames();
        if (names.contains(QStringLiteral("NEW_ID")))
            st.bind("NEW_ID", newId);
        if (names.contains(QStringLiteral("CHECK_ID")))
            st.bind("CHECK_ID", m_checkId);
        if (names.contains(QStringLiteral("SUM_CHECK")))
            st.bind("SUM_CHECK", markedSum);
        if (names.contains(QStringLiteral("POSITIONS")))
            st.bind("POSITIONS", marked);
        st.execute();
    };
    // The new check copies the original's storage, discount, user, client and agent.
    exec("INSERT INTO TBL_CHECK (ID, STATE_CHECK, STORAGE_ID, PROC_DISCOUNT_CHECK, USER_ID, "
         "CLIENT_ID, AGENT_ID) SELECT :NEW_ID, 1, STORAGE_ID, PROC_DISCOUNT_CHECK, USER_ID, "
         "CLIENT_ID, AGENT_ID FROM TBL_CHECK WHERE ID=:CHECK_ID");
    exec("update tbl_check_lines tcl set tcl.check_id=:NEW_ID where tcl.check_id=:CHECK_ID "
         "and coalesce(tcl.hs_id, 0)>0");
    // The new check is stored as state 2 with its totals, since no reload will store them.
    // reload() then writes the reduced totals of the original.
    exec("UPDATE TBL_CHECK SET STATE_CHECK=2, TYPE_PAY=0, SUM_CHECK=:SUM_CHECK, "
         "POSITIONS_IN_CHECK=:POSITIONS WHERE ID=:NEW_ID");
    tr.commit();
    reload();
    m_host.log(QStringLiteral("Создан чек с маркированными позициями. ID=%1").arg(newId));
    emit stockChanged();
    return newId;
}

void CheckModel::deferCheck()
{
    if (!hasOpenCheck())
        return;
    // The check leaves this till as state 2 and can be taken back with openTakenCheck.
    writeState(m_checkId, 2);
    forgetCheck();
    emit stockChanged();
    emit deferred();
}

// Repacks an unpacked line into a packed batch: PACKING_POSITION returns the new batch, the old
// line is deleted, and parts units of the new batch are added. Every false return before commit
// leaves the transaction uncommitted.
bool CheckModel::splitPackage(int lineId, int parts)
{
    const CheckLine *l = line(lineId);
    if (!l || l->fasovkaPack > 1 || parts <= 0)
        return false;
    // Copied, because afterChange reloads m_lines and the pointer would no longer be valid.
    const CheckLine old = *l;
    int lineAdded = 0;
    try {
        fb::Transaction tr = m_att.startTransaction();
        int newId = 0;
        {
            fb::Statement st(m_att, tr,
                             QStringLiteral("SELECT NEW_ID FROM PACKING_POSITION(:OLD_ID, "
                                            ":USER_ID, :HS_ID, 0, 0)"));
            st.bind("OLD_ID", old.batchId);
            st.bind("USER_ID", m_settings.userId);
            st.bind("HS_ID", old.hsId);
            if (st.next())
                newId = st.row().toInt(0);
        }
        if (newId <= 0)
            return false;
        {
            fb::Statement st(m_att, tr, QStringLiteral("DELETE FROM TBL_CHECK_LINES WHERE ID=:ID"));
            st.bind("ID", old.id);
            st.execute();
        }
        // addInTransaction checks the new batch's balance, so parts beyond it refuse the whole
        // split.
        if (!addInTransaction(tr, newId, parts, old.hsId, std::nullopt, &lineAdded).written)
            return false;
        tr.commit();
    } catch (const fb::Error &) {
        // the split is all or nothing; the line stays as it was
        return false;
    }
    emit stockChanged();
    m_host.log(QStringLiteral("Удаление позиции в чеке %1: %2").arg(m_checkId).arg(old.tradeName));
    afterChange();
    logLine("Добавление позиции", lineAdded);
    return true;
}

// Returns the batch's package size after the call, or 0 when the line or batch is missing. A size
// of 1 or less changes nothing and returns the line's current size.
int CheckModel::setPackageSize(int lineId, int size)
{
    const CheckLine *l = line(lineId);
    if (!l || size <= 1)
        return l ? l->fasovka : 0;
    const int batchId = l->batchId;
    fb::Transaction tr = m_att.startTransaction();
    int now = 0;
    {
        fb::Statement st(m_att, tr,
                         QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET FASOVKA=:FASOVKA "
                                        "WHERE ID=:ID AND COALESCE(FASOVKA, 1)=1"));
        st.bind("FASOVKA", size);
        st.bind("ID", batchId);
        st.execute();
        if (st.affectedRows() == 1)
            now = size;
    }
    if (now == 0) {
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT COALESCE(FASOVKA, 1) FROM TBL_PRIHOD_DOC_LINES "
                                        "WHERE ID=:ID"));
        st.bind("ID", batchId);
        if (st.next())
            now = st.row().toInt(0);
    }
    if (now <= 0)
        return 0; // the batch is gone
    // the lines keep the size they were added with; bring them in step, or
    // the next packaging would offer to change the size again
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE TBL_CHECK_LINES SET FASOVKA=:FASOVKA, "
                                    "QNT_FASOVKA=:QNT_FASOVKA WHERE ID=:ID"));
    for (const CheckLine &other : m_lines) {
        if (other.batchId != batchId || other.fasovka == now)
            continue;
        st.bind("FASOVKA", now);
        // Packed units are recomputed from each line's quantity: 0.5 at size 10 gives 5.
        st.bind("QNT_FASOVKA", qntFasovka(now, other.qntSale));
        st.bind("ID", other.id);
        st.execute();
    }
    tr.commit();
    reload();
    emit stockChanged();
    return now;
}

// Clears local state without reload() or signals, so nothing more is written to the check row.
void CheckModel::closeAtExit()
{
    retrying([&] {
        fb::Transaction tr = m_att.startTransaction();
        OpenChecks::deleteAbandoned(m_att, tr);
        tr.commit();
    });
    m_checkId = 0;
    m_lines.clear();
    m_totals = CheckTotals();
    m_host.log(QStringLiteral("Завершение работы: %1").arg(m_settings.userName));
}

void CheckModel::reload()
{
    readLines();
    storeTotals();
    emit linesChanged();
}

// Always empties m_lines first. With no open check, the totals are computed over no lines.
void CheckModel::readLines()
{
    m_lines.clear();
    if (hasOpenCheck()) {
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(m_att, tr, QString::fromLatin1(kLinesSql));
        st.bind("CHECK_ID", m_checkId);
        while (st.next()) {
            const fb::Row r = st.row();
            CheckLine l;
            l.id = r.toInt("ID");
            l.checkId = r.toInt("CHECK_ID");
            l.batchId = r.toInt("PRIHOD_DOC_TOVAR");
            l.hsId = r.toInt("HS_ID");
            l.pickingId = r.toInt("PICKING_ID");
            l.tradeName = r.toString("TRADE_NAME");
            l.fabrName = r.toString("FABR_NAME");
            l.priceSale = r.toMoney("PRICE_SALE");
            l.qntSale = r.toQuantity("QNT_SALE");
            l.discountProc = r.toDecimal<2>("DISCOUNT_PROC");
            l.discountSum = r.toMoney("DISCOUNT_SUM");
            l.priceWithDiscount = r.toMoney("PRICE_WITH_DISCOUNT");
            l.pickingPriceWithDiscount = r.toMoney("PICKING_PRICE_WITH_DISCOUNT");
            l.sumLine = r.toDecimal<6>("SUM_LINE");
            l.sumWithDiscount = r.toMoney("SUM_WITH_DISCOUNT");
            l.fasovka = r.toInt("FASOVKA");
            l.qntFasovka = r.toInt("QNT_FASOVKA");
            l.fasovkaPack = r.toInt("FASOVKA_PACK");
            l.gnvls = r.toInt("GNVLS");
            l.qntBalance = r.toQuantity("QNT_BALANCE");
            l.qntReserved = r.toQuantity("QNT_RESERVED");
            l.gdate = r.toDate("GDATE");
            l.setDiscount = r.toDecimal<2>("SET_DISCOUNT");
            l.shelfName = r.toString("SHELF_NAME");
            l.nds = r.toInt("NDS");
            l.ean13 = r.toString("EAN13");
            l.ean13Reserved = r.toString("EAN13_RESERVED");
            l.ean13Internal = r.toString("EAN13_INTERNAL");
            l.minQnt = r.toQuantity("MIN_QNT");
            l.newPrice = r.toMoney("NEW_PRICE");
            l.gtin = r.toString("GTIN");
            l.snDm = r.toString("SN_DM");
            l.dataMatrixCode = r.toString("DATA_MATRIX_CODE");
            m_lines.push_back(std::move(l));
        }
        st.close();
        tr.commit();
    }
    // Totals come from the lines just read, never from the database's check row.
    m_totals = CheckTotals::of(m_lines);
}

// Each store also sets USER_ID to this till's user and TYPE_PAY to 0.
void CheckModel::storeTotals()
{
    if (!hasOpenCheck())
        return;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE TBL_CHECK SET SUM_CHECK=:SUM_CHECK, "
                                    "POSITIONS_IN_CHECK=:POSITIONS_IN_CHECK, "
                                    "PROC_DISCOUNT_CHECK=:PROC_DISCOUNT_CHECK, "
                                    "SUM_DISCOUNT_CHECK=:SUM_DISCOUNT_CHECK, USER_ID=:USER_ID, "
                                    "TYPE_PAY=:TYPE_PAY WHERE ID=:ID"));
    st.bind("SUM_CHECK", Money::from(m_totals.undiscounted));
    st.bind("POSITIONS_IN_CHECK", m_totals.lines);
    // The percent is bound as a double, while the sums are bound as Money.
    st.bind("PROC_DISCOUNT_CHECK", m_discountPercent.toDouble());
    st.bind("SUM_DISCOUNT_CHECK", Money::from(m_totals.discount()));
    st.bind("USER_ID", m_settings.userId);
    st.bind("TYPE_PAY", 0);
    st.bind("ID", m_checkId);
    st.execute();
    tr.commit();
}

// Does nothing when the line is not in m_lines.
void CheckModel::logLine(const char *what, int lineId)
{
    const CheckLine *l = line(lineId);
    if (!l)
        return;
    // one arg() call: a "%" in a trade name is never taken for a placeholder
    m_host.log(QStringLiteral("%1 %2: %3 [Кол.во = %4 Фасовка = %5 Цена = %6 Цена со скидкой = "
                              "%7 Скидка = %8 Сумма = %9]")
                   .arg(QString::fromUtf8(what), QString::number(m_checkId), l->tradeName,
                        twoPlaces(l->qntSale), QString::number(l->fasovka), twoPlaces(l->priceSale),
                        twoPlaces(l->priceWithDiscount), twoPlaces(l->discountProc),
                        twoPlaces(l->sumWithDiscount)));
}
