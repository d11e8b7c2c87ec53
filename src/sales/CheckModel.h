#pragma once

#include "CheckHost.h"
#include "CheckLine.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The open check of the check window: its row in TBL_CHECK, its lines, the
// discount and the totals. Every change is committed at once and the lines
// are read back from the database afterwards, so that the values the
// database computes (discounted prices, balances) are the ones shown.
// Database errors surface as fb::Error except where a method says otherwise.
class CheckModel : public QObject
{
    Q_OBJECT

public:
    // The tag of the button "Заданная скидка": lines take their batch's own discount.
    static constexpr int SetDiscountTag = -20;

    CheckModel(fb::Attachment &att, CheckHost &host, QObject *parent = nullptr);

    CheckSettings &settings() { return m_settings; }
    const CheckSettings &settings() const { return m_settings; }

    int checkId() const { return m_checkId; }
    bool hasOpenCheck() const { return m_checkId > 0; }
    const std::vector<CheckLine> &lines() const { return m_lines; }
    const CheckLine *line(int lineId) const;
    const CheckLine *lineOfBatch(int batchId, int hsId = 0) const;
    const CheckTotals &totals() const { return m_totals; }
    Decimal<2> discountPercent() const { return m_discountPercent; }
    bool setDiscountMode() const { return m_setDiscountMode; }
    // Marked unit id -> scanned DataMatrix text, for this check.
    const QMap<int, QString> &dmCodes() const { return m_dmCodes; }

    void OpenNewCheck();
    // Adds goods to the open check (opening one first). Returns an empty text
    // when done, else why nothing was written (in Russian).
    QString AddPosition(int batchId, int qnt, const QString &code = {}, int hsId = 0);

    enum class EditResult { Changed, Unchanged, Refused };
    // A quantity typed into the grid. A number above 9999 is a barcode typed
    // into the wrong cell: barcodeTyped() is emitted and nothing changes.
    // `message` (may be null) gets the Russian reason of a refusal.
    EditResult editQuantity(int lineId, const QString &typed, QString *message = nullptr);
    EditResult editPrice(int lineId, const QString &typed, QString *message = nullptr);

    void deleteLine(int lineId);
    // "Удалить все строки": the check is forgotten, its row is removed by
    // the next opening.
    void deleteAllLines();

    // A discount button with its tag (percent x 100, SetDiscountTag, 0 for
    // "Без скидки"); nullopt re-applies the current discount.
    void applyDiscount(std::optional<int> buttonTag = std::nullopt);
    // The client's percent becomes the check's and is re-applied to the lines.
    // `buttonMatched`: the bar pressed the button of that percent, which ends
    // the set-discount mode; otherwise the pressed button and the mode stay.
    void applyClientDiscount(int percent, bool buttonMatched);

    bool CheckLineBalances() const;
    static QString negativeBalanceMessage();

    // Moves the marked lines into a deferred check when the setting asks for
    // it and the check holds marked and unmarked lines; returns its id or 0.
    int SplitMarkedPositions();
    // Makes a deferred check (the split-off marked goods) the open check again.
    void reopenCheck(int checkId);
    // A deferred check already taken back (state 1) becomes the open check
    // with its client and discount; the check open before is forgotten, not
    // deferred, and waits for the clean-up.
    void openTakenCheck(int checkId);
    // After a sale: the window has no check until the next goods come.
    void forgetCurrentCheck() { forgetCheck(); }
    // After a clean-up of open checks elsewhere (the register reports): the
    // open check is forgotten when its row is gone; true when it was.
    bool forgetIfDeleted();
    // "Отложить товар".
    void deferCheck();
    // Opens one package of the line's batch into parts and puts `parts` of
    // them in place of the line. False (and nothing changed) when the line
    // cannot be split or anything fails.
    bool splitPackage(int lineId, int parts);
    // Sets the package size of the line's batch, once: only while it is
    // still 1. The open check's lines of that batch take the new size as if
    // they had been added after it. Returns the batch's size afterwards (the
    // one set meanwhile on another terminal when it was no longer 1).
    int setPackageSize(int lineId, int size);
    // At program end: the open checks of this connection go.
    void closeAtExit();

    // Reads the lines view again and recomputes the totals.
    void reload();

signals:
    void linesChanged();
    // A new check row was written (its client and discount start empty).
    void checkOpened();
    void barcodeTyped(const QString &code);
    // The stock view should refresh its changed rows.
    void stockChanged();
    // The check was deferred (the window runs the exchange once).
    void deferred();

private:
    struct AddOutcome
    {
        QString error;
        bool written = false;
    };
    AddOutcome addInTransaction(fb::Transaction &tr, int batchId, int qnt, int hsId,
                                std::optional<Money> price, int *lineId);
    // A unit of work run again after an update conflict with another terminal.
    void retrying(const std::function<void()> &work);
    void writeState(int checkId, int state);
    void readLines();
    void storeTotals();
    void afterChange();
    void logLine(const char *what, int lineId);
    void forgetCheck();

    fb::Attachment &m_att;
    CheckHost &m_host;
    CheckSettings m_settings;
    int m_checkId = 0;
    std::vector<CheckLine> m_lines;
    CheckTotals m_totals;
    Decimal<2> m_discountPercent;
    bool m_setDiscountMode = false;
    QMap<int, QString> m_dmCodes;
};
