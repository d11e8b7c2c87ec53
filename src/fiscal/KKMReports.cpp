/*
 * Runs register reports and cash movements and keeps the database in step with them, above all for
 * the Z report, which closes the register's shift and cannot be taken twice. A Z first writes a
 * mark in TBL_Z_REPORTING tied to this connection and only then asks the register for the Z. From
 * that point m_z holds the remaining steps (values, record, terminal settlement, printed summary,
 * marking-system report), and each press carries on from the step that stopped. recordZ deletes
 * the mark and closes the shift in one transaction, and reconcileZ settles marks left by
 * connections that are gone by asking the register whether the Z went through.
 */
#include "KKMReports.h"

#include "ECashError.h"
#include "HonestSignReport.h"
#include "TKPObject.h"
#include "common/Prompt.h"
#include "data/OpenChecks.h"
#include "data/fb/Fb.h"

#include <QStringList>

namespace {

// The register's checks since its last boundary; a register without one yet
// counts from the start.
const char *const kInfoKKMSql =
    "SELECT TU.USERNAME AS NAME_USER, TP.NAME_PAY, CASE WHEN TC.STATE_CHECK=3 THEN 'Продажи' "
    "WHEN TC.STATE_CHECK=4 THEN 'Возвраты' END AS STATE_CHECK, SUM(TC.SUM_CHECK) AS FULL_SUMM, "
    "SUM(TC.SUM_DISCOUNT_CHECK) AS DISCOUNT_SUMM, COUNT(TC.ID) AS COUNT_CHECKS, "
    "SUM(TC.POSITIONS_IN_CHECK)/COUNT(TC.ID) AS AVG_IN_CHECK, AVG(TC.SUM_CHECK) AS AVG_CHECK "
    "FROM TBL_CHECK TC LEFT OUTER JOIN TBL_TYPES_PAY TP ON TP.ID=TC.TYPE_PAY LEFT OUTER JOIN "
    "TBL_USERS TU ON TU.ID = TC.USER_ID WHERE TC.ID > (SELECT COALESCE(MAX(LAST_CHECK), 0) FROM "
    "CHANGE_HISTORY WHERE NUM_KKM=:NUM_KKM) AND COALESCE(TP.USE_KKM, 0)=1 AND TC.STATE_CHECK "
    "IN (3,4) AND TC.NUM_KKM=:NUM_KKM GROUP BY 1,2,3 ORDER BY 1,2,3";

// Closes every open (state 0) document of type 1 for the register, stamping the register's last
// document number and its registered sum.
const char *const kCloseShiftSql =
    "UPDATE TBL_DOCS SET DOC_STATE_ID = 1, DATE_MODIFY = CURRENT_TIMESTAMP, "
    "END_DOC_NUM = :END_DOC_NUM, DOC_SUM = :DOC_SUM WHERE KKM_NUM = :KKM_NUM AND "
    "DOC_STATE_ID = 0 AND DOC_TYPE_ID = 1";

// The register's highest check id, or 0 when it has none, becomes the new boundary, so the next
// summary counts only later checks.
const char *const kBoundarySql =
    "INSERT INTO CHANGE_HISTORY (LAST_CHECK, NUM_KKM, USER_ID) SELECT COALESCE(MAX(ID),0), "
    ":NUM_KKM, :USER_ID FROM TBL_CHECK WHERE NUM_KKM = :NUM_KKM";

// DOC_TYPE_ID takes the CashIn or CashOut tag as it stands, and the row is written already in
// state 1.
const char *const kCashDocSql =
    "INSERT INTO TBL_DOCS (DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM, DOC_STATE_ID, DOC_SUM, "
    "SUBJECT) VALUES (:DOC_NUM, :USER_ID, :DOC_TYPE_ID, :KKM_NUM, 1, :DOC_SUM, :SUBJECT)";

// Used both to give up a refused Z and, inside recordZ, as the test that the Z is not yet
// recorded.
const char *const kDeleteMarkSql = "DELETE FROM TBL_Z_REPORTING WHERE NUM_KKM = :NUM_KKM";

constexpr int PartialCut = 2;

// Appended whenever a Z stops after the register has already closed its shift.
const QString kZContinues = QStringLiteral(
    "Z-отчет на ККМ снят, но не доведен до конца. Нажмите \"Z-отчет\" еще раз: будут выполнены "
    "только оставшиеся шаги, смена на ККМ повторно не закрывается.");

} // namespace

KKMReports::KKMReports(fb::Attachment &att, Prompt &prompt, KKMReportLinks links)
    : m_att(att), m_prompt(prompt), m_links(std::move(links))
{
}

void KKMReports::log(const QString &line) const
{
    // With no log link set, log lines are dropped.
    if (m_links.log)
        m_links.log(line);
}

void KKMReports::tell(const QString &text, const QString &logLine) const
{
    log(logLine);
    m_prompt.error(text, QStringLiteral("Ошибка"));
}

bool KKMReports::runReport(TKPObject &kkm, int tag, const KKMReportOptions &options)
{
    // A tag outside 1..3 gets an empty name and runs only StartWork, EndWork, the cut and
    // afterReport.
    static const char *const names[] = {"", "X-отчет", "Z-отчет", "Отчет по секциям"};
    const QString name = QString::fromUtf8(names[tag >= 1 && tag <= 3 ? tag : 0]);
    log(QStringLiteral("Снятие отчета ККМ: %1").arg(name));
    try {
        kkm.StartWork();
        if (tag == XReport) {
            kkm.XOtchet();
        } else if (tag == SectionReport) {
            kkm.SectionOtchet();
        } else if (tag == ZReport) {
            // A false runZ means a database step failed and was already told; EndWork, the cut and
            // afterReport are skipped, and m_z, when set, is kept for the next press.
            if (!runZ(kkm, options))
                return false;
        }
        kkm.EndWork();
        kkm.CutCheck(PartialCut);
    } catch (const ECashError &e) {
        // m_z is set only once the register has taken the Z, so only then does the message ask the
        // user to press again; a refused Z shows the register's text alone.
        const bool midZ = tag == ZReport && m_z;
        tell(midZ ? e.message() + QStringLiteral("\n\n") + kZContinues : e.message(),
             QStringLiteral("%1 прерван ошибкой ККМ: %2").arg(name, e.message()));
        return false;
    }
    if (tag == ZReport) {
        // m_z is cleared only after EndWork and the cut succeed. If either throws, m_z stays at
        // Finish, and the next press skips every step and goes straight to EndWork.
        m_z.reset();
        log(QStringLiteral("Z-отчет завершен"));
    }
    afterReport(tag, options);
    return true;
}

bool KKMReports::runZ(TKPObject &kkm, const KKMReportOptions &options)
{
    if (m_z) {
        log(QStringLiteral("Продолжение прерванного Z-отчета"));
    } else {
        const QString number = kkm.GetKKMNumber();
        try {
            // The document number and shift state from before the Z let reconcileZ judge later
            // whether the Z went through.
            const int docBefore = kkm.GetLastDoc();
            writeMark(number, docBefore, kkm.SessionIsOpened(), options);
        } catch (const fb::Error &e) {
            // Without a mark the register is never asked for the Z, so every Z taken has a mark
            // that a later login can reconcile.
            tell(QStringLiteral("Z-отчет не снят: отметка не записана в базу данных: %1")
                     .arg(e.text()),
                 QStringLiteral("Z-отчет не снят, отметка не записана в базу: %1").arg(e.text()));
            return false;
        }
        try {
            kkm.ZOtchet();
        } catch (const ECashError &) {
            // the register refused the Z: the next press asks it again
            try {
                // A failed removal is only logged; the ECashError is rethrown either way for
                // runReport to tell.
                releaseMark(number);
            } catch (const fb::Error &e) {
                log(QStringLiteral("Отметка Z-отчета не снята: %1").arg(e.text()));
            }
            throw;
        }
        log(QStringLiteral("Z-отчет на ККМ снят"));
        // From here on the register's shift is closed: what follows is
        // carried on by the next press, never started again.
        ZState z;
        z.markNumber = number;
        z.userId = options.userId;
        z.extended = options.extendedZ;
        // Most steps below set next only once they are done, so a throw or a false return resumes
        // at that step.
        z.next = ZStep::Values;
        m_z = std::move(z);
    }
    ZState &z = *m_z;
    if (z.next == ZStep::Values) {
        // Read from the register after the Z; if a read throws, next stays Values and the reads
        // repeat on the next press.
        z.lastDoc = kkm.GetLastDoc();
        z.sumRegistration = Decimal<2>::fromDouble(kkm.GetSumRegistration());
        z.kkmNumber = kkm.GetKKMNumber();
        z.next = ZStep::Record;
    }
    if (z.next == ZStep::Record) {
        try {
            // The return value is not checked: a Z already recorded elsewhere also moves on to
            // Settlement.
            recordZ(z);
        } catch (const fb::Error &e) {
            tell(QStringLiteral("Z-отчет не записан в базу данных: %1\n\n%2")
                     .arg(e.text(), kZContinues),
                 QStringLiteral("Z-отчет не записан в базу данных: %1").arg(e.text()));
            return false;
        }
        z.next = ZStep::Settlement;
    }
    if (z.next == ZStep::Settlement) {
        // The terminal tells its own failures; its day is not closed twice.
        z.next = ZStep::Summary;
        if (m_links.terminalSettlement)
            m_links.terminalSettlement();
    }
    if (z.next == ZStep::Summary) {
        if (z.extended) {
            // A register error while printing leaves next at Summary, so the next press prints it
            // again.
            kkm.CutCheck(PartialCut);
            printSummary(kkm, z.summary);
        }
        z.next = ZStep::HonestSign;
    }
    if (z.next == ZStep::HonestSign) {
        try {
            // A failure here does not stop the Z: next moves to Finish either way.
            const HonestSignReport::Result r = HonestSignReport(m_att).run(z.kkmNumber);
            log(QStringLiteral("ЧЕСТНЫЙ ЗНАК: документов в очереди %1, чеков отмечено %2")
                    .arg(r.documents)
                    .arg(r.flagged));
        } catch (const fb::Error &e) {
            // The checks stay unreported and go with the next report.
            tell(QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА не сформирован: %1").arg(e.text()),
                 QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА не сформирован: %1").arg(e.text()));
        }
        z.next = ZStep::Finish;
    }
    return true;
}

bool KKMReports::recordZ(ZState &z)
{
    // The mark delete, the summary read, the shift close and the boundary insert all run on this
    // transaction, which is committed once after all four.
    fb::Transaction tr = m_att.startTransaction();
    // The mark goes with the record; a Z whose mark is gone was recorded by
    // the login's reconciliation after a reconnect and is not recorded twice.
    fb::Statement mark(m_att, tr, QString::fromLatin1(kDeleteMarkSql));
    mark.bind("NUM_KKM", z.markNumber);
    mark.execute();
    if (mark.affectedRows() == 0) {
        tr.rollback();
        log(QStringLiteral("Z-отчет ККМ %1 уже записан сверкой с ККМ").arg(z.kkmNumber));
        return false;
    }
    // Read before the boundary moves: the summary is of the shift just closed.
    if (z.extended)
        z.summary = readSummary(m_att, tr, z.kkmNumber);
    fb::Statement close(m_att, tr, QString::fromLatin1(kCloseShiftSql));
    close.bind("END_DOC_NUM", z.lastDoc);
    close.bind("DOC_SUM", z.sumRegistration);
    close.bind("KKM_NUM", z.kkmNumber);
    close.execute();
    // Zero is possible when no open type-1 document exists; it is only logged.
    const int closed = close.affectedRows();
    // Inserted even when nothing was closed, so each recorded Z moves the boundary.
    fb::Statement boundary(m_att, tr, QString::fromLatin1(kBoundarySql));
    boundary.bind("NUM_KKM", z.kkmNumber);
    boundary.bind("USER_ID", z.userId);
    boundary.execute();
    tr.commit();
    log(QStringLiteral("Z-отчет записан: ККМ %1, документ %2, сумма %3, закрыто смен %4")
            .arg(z.kkmNumber)
            .arg(z.lastDoc)
            .arg(z.sumRegistration.toString())
            .arg(closed));
    return true;
}

void KKMReports::writeMark(const QString &kkmNumber, int docBefore, bool shiftOpen,
                           const KKMReportOptions &options)
{
    fb::Transaction tr = m_att.startTransaction();
    // Matching on NUM_KKM keeps at most one mark per register and replaces an older one.
    // CURRENT_CONNECTION ties the mark to this attachment, which reconcileZ later looks up in
    // MON$ATTACHMENTS.
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE OR INSERT INTO TBL_Z_REPORTING (NUM_KKM, DOC_BEFORE, "
                                    "SHIFT_OPEN, USER_ID, EXTENDED, CONNECTION_ID, DT_STARTED) "
                                    "VALUES (:NUM_KKM, :DOC_BEFORE, :SHIFT_OPEN, :USER_ID, "
                                    ":EXTENDED, CURRENT_CONNECTION, CURRENT_TIMESTAMP) MATCHING "
                                    "(NUM_KKM)"));
    st.bind("NUM_KKM", kkmNumber);
    st.bind("DOC_BEFORE", docBefore);
    st.bind("SHIFT_OPEN", shiftOpen ? 1 : 0);
    st.bind("USER_ID", options.userId);
    st.bind("EXTENDED", options.extendedZ ? 1 : 0);
    st.execute();
    tr.commit();
}

void KKMReports::releaseMark(const QString &kkmNumber)
{
    // Used when the register refused the Z and when reconciliation finds that no Z was taken.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QString::fromLatin1(kDeleteMarkSql));
    st.bind("NUM_KKM", kkmNumber);
    st.execute();
    tr.commit();
}

void KKMReports::reconcileZ(TKPObject *kkm)
{
    struct Mark
    {
        QString numKkm;
        int docBefore = 0;
        int userId = 0;
        bool shiftOpen = false;
    };
    std::vector<Mark> marks;
    {
        // Marks of connections that are gone. This process's own interrupted
        // Z is still held by its window and carried on by the next press.
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT Z.NUM_KKM, Z.DOC_BEFORE, Z.USER_ID, "
                                        "Z.SHIFT_OPEN FROM TBL_Z_REPORTING Z WHERE NOT EXISTS "
                                        "(SELECT 1 FROM MON$ATTACHMENTS A WHERE "
                                        "A.MON$ATTACHMENT_ID = Z.CONNECTION_ID) ORDER BY "
                                        "Z.NUM_KKM"));
        while (st.next()) {
            const fb::Row r = st.row();
            // A null SHIFT_OPEN counts as closed, and a null DOC_BEFORE or USER_ID counts as 0.
            marks.push_back({r.toString(0), r.isNull(1) ? 0 : r.toInt(1),
                             r.isNull(2) ? 0 : r.toInt(2), !r.isNull(3) && r.toInt(3) == 1});
        }
    }
    QStringList texts;
    for (const Mark &mark : marks) {
        ZState z;
        z.markNumber = mark.numKkm;
        z.userId = mark.userId;
        // -1 stands for no answer; it stays so when kkm is null or not connected, which defers the
        // mark.
        z.lastDoc = -1;
        bool zDone = false;
        try {
            if (kkm && kkm->Connected()) {
                z.kkmNumber = kkm->GetKKMNumber();
                z.lastDoc = kkm->GetLastDoc();
                // only a Z closes the register's shift; nothing opens one
                // between the crash and this login
                zDone = z.lastDoc > mark.docBefore || (mark.shiftOpen && !kkm->SessionIsOpened());
                if (zDone)
                    z.sumRegistration = Decimal<2>::fromDouble(kkm->GetSumRegistration());
            }
        } catch (const ECashError &e) {
            log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(e.message()));
            z.lastDoc = -1;
        } catch (const std::exception &e) {
            log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(QString::fromUtf8(e.what())));
            z.lastDoc = -1;
        }
        // The mark is left in place, so the next login tries it again.
        if (z.lastDoc < 0 || z.kkmNumber != mark.numKkm) {
            log(QStringLiteral("Сверка Z-отчета ККМ %1 отложена: ККМ не ответила или "
                               "подключена другая ККМ")
                    .arg(mark.numKkm));
            texts << QStringLiteral("Прерванный Z-отчет ККМ %1 не сверен: ККМ не ответила или "
                                    "подключена другая ККМ. Сверка повторится при следующем "
                                    "входе.")
                         .arg(mark.numKkm);
        } else if (zDone) {
            // False means the mark was already gone, and that mark gets no message. An fb::Error
            // from recordZ or releaseMark is not caught in this loop.
            if (!recordZ(z))
                continue;
            log(QStringLiteral("Сверка Z-отчета ККМ %1 с ККМ: Z-отчет снят, документ %2 - "
                               "записан; сверка итогов терминала, сводка продаж и отчет для "
                               "ЧЕСТНОГО ЗНАКА после перезапуска не выполняются")
                    .arg(mark.numKkm)
                    .arg(z.lastDoc));
            texts << QStringLiteral("Прерванный Z-отчет сверен с ККМ: Z-отчет снят, смена "
                                    "закрыта в базе данных. Сверка итогов терминала и отчет для "
                                    "ЧЕСТНОГО ЗНАКА не выполнялись.");
        } else {
            // No new document and no shift closed means the Z never ran, so only the mark is
            // removed.
            releaseMark(mark.numKkm);
            log(QStringLiteral("Сверка Z-отчета ККМ %1 с ККМ: документа Z-отчета на ККМ нет, "
                               "отметка снята")
                    .arg(mark.numKkm));
            texts << QStringLiteral("Прерванный Z-отчет сверен с ККМ: на ККМ нет документа "
                                    "Z-отчета, смена в базе данных не закрыта. Снимите Z-отчет "
                                    "еще раз.");
        }
    }
    // One box lists every outcome; none appears when no mark was handled.
    if (!texts.isEmpty())
        m_prompt.message(Prompt::applicationTitle(), texts.join(u'\n'), Prompt::Icon::Information,
                         Prompt::Ok, Prompt::Ok);
}

void KKMReports::afterReport(int tag, const KKMReportOptions &options)
{
    try {
        fb::Transaction tr = m_att.startTransaction();
        // Runs after every successful report in its own transaction; a failure is told, and the
        // rest still runs.
        const int deleted = OpenChecks::deleteAbandoned(m_att, tr);
        tr.commit();
        if (deleted > 0)
            log(QStringLiteral("Удалено брошенных открытых чеков: %1").arg(deleted));
    } catch (const fb::Error &e) {
        tell(QStringLiteral("Не удалось удалить брошенные открытые чеки: %1").arg(e.text()),
             QStringLiteral("Брошенные открытые чеки не удалены: %1").arg(e.text()));
    }
    // Only Z and section reports go on to the document exchange; backup runs only after a Z with
    // backupWithZ set.
    if (tag != ZReport && tag != SectionReport)
        return;
    if (m_links.status)
        m_links.status(QStringLiteral("Выгрузка документов"));
    if (m_links.exchangePass && !m_links.exchangePass())
        log(QStringLiteral("Выгрузка документов после отчета не выполнена"));
    // The status text is cleared whatever the exchange returned.
    if (m_links.status)
        m_links.status(QString());
    if (tag == ZReport && options.backupWithZ && m_links.backup)
        m_links.backup();
}

std::vector<KKMReports::SummaryRow>
KKMReports::readSummary(fb::Attachment &att, fb::Transaction &tr, const QString &kkmNumber)
{
    std::vector<SummaryRow> rows;
    // Rows are grouped by user, pay type and the Sales or Returns label, over the register's
    // checks after its last boundary.
    fb::Statement st(att, tr, QString::fromUtf8(kInfoKKMSql));
    st.bind("NUM_KKM", kkmNumber);
    while (st.next()) {
        const fb::Row r = st.row();
        SummaryRow row;
        row.userName = r.isNull(0) ? QString() : r.toString(0);
        row.payName = r.isNull(1) ? QString() : r.toString(1);
        // CASE gives a CHAR padded to its longest branch
        row.state = r.isNull(2) ? QString() : r.toString(2).trimmed();
        row.fullSum = r.isNull(3) ? Decimal<2>() : r.toDecimal<2>(3);
        row.discountSum = r.isNull(4) ? Decimal<2>() : r.toDecimal<2>(4);
        row.count = r.isNull(5) ? 0 : r.toInt(5);
        rows.push_back(row);
    }
    return rows;
}

void KKMReports::printSummary(TKPObject &kkm, const std::vector<SummaryRow> &rows)
{
    // Each row prints as a block: user, pay type, state with the count, the sum, a discount line
    // only when the discount is above zero, and a dashed separator.
    for (const SummaryRow &r : rows) {
        kkm.PrintString(r.userName, 0, false);
        kkm.PrintString(QStringLiteral("  ") + r.payName, 0, false);
        kkm.PrintString(QStringLiteral(" ") + r.state + QLatin1Char(':'), 0, false);
        kkm.PrintString(QString::number(r.count), 1, false);
        kkm.PrintString(QStringLiteral("На сумму: "), 0, false);
        kkm.PrintString(r.fullSum.toString(), 1, false);
        if (r.discountSum > Decimal<2>())
            kkm.PrintString(QStringLiteral("Скидка - ") + r.discountSum.toString(), 0, false);
        kkm.PrintString(QStringLiteral("------------------"), 2, false);
    }
    // The feed runs once after all rows, even when there are none.
    kkm.FeedDoc(3);
}

bool KKMReports::moveCash(TKPObject &kkm, int tag, Decimal<2> amount, const QString &subject,
                          int userId)
{
    const QString what =
        tag == CashIn ? QStringLiteral("Внесение наличности") : QStringLiteral("Выплата из кассы");
    int docNum = 0;
    QString number;
    try {
        // Cash out is refused before the register is touched: with 500.00 held, a request for
        // 600.00 stops here, while 600.00 held lets it go on.
        if (tag == CashOut && Decimal<2>::fromDouble(kkm.GetSmenaSumm()) < amount) {
            tell(QStringLiteral("В кассе нет такой суммы: %1 руб.").arg(amount.toString()),
                 QStringLiteral("%1 %2 не выполнена: в кассе меньше").arg(what, amount.toString()));
            return false;
        }
        if (tag == CashIn)
            kkm.CachIncomeCurr(Decimal<4>::from(amount));
        else
            kkm.CachOutcomeCurr(Decimal<4>::from(amount));
        // These are the register's last document and number after the operation, and they go into
        // the database row.
        docNum = kkm.GetLastDoc();
        number = kkm.GetKKMNumber();
    } catch (const ECashError &e) {
        tell(e.message(), QStringLiteral("%1 %2 прервана ошибкой ККМ: %3")
                              .arg(what, amount.toString(), e.message()));
        return false;
    }
    // The register operation is not undone here: a database failure leaves it done on the register
    // and returns false.
    try {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr, QString::fromLatin1(kCashDocSql));
        st.bind("DOC_NUM", docNum);
        st.bind("USER_ID", userId);
        st.bind("DOC_TYPE_ID", tag);
        st.bind("KKM_NUM", number);
        st.bind("DOC_SUM", amount);
        st.bind("SUBJECT", subject);
        st.execute();
        tr.commit();
    } catch (const fb::Error &e) {
        tell(QStringLiteral("%1 на %2 руб. проведено на ККМ, но не записано в базу данных: %3")
                 .arg(what, amount.toString(), e.text()),
             QStringLiteral("%1 %2 не записано в базу: %3").arg(what, amount.toString(), e.text()));
        return false;
    }
    log(QStringLiteral("%1: %2 руб., документ %3").arg(what, amount.toString()).arg(docNum));
    return true;
}

bool KKMReports::sendHonestSign(TKPObject &kkm)
{
    try {
        // GetKKMNumber can throw ECashError, which is caught below alongside run's fb::Error.
        const HonestSignReport::Result r = HonestSignReport(m_att).run(kkm.GetKKMNumber());
        const QString text =
            QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА сформирован: документов в очереди %1, "
                           "чеков отмечено %2.")
                .arg(r.documents)
                .arg(r.flagged);
        log(text);
        m_prompt.info(text);
        return true;
    } catch (const ECashError &e) {
        tell(e.message(),
             QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА прерван ошибкой ККМ: %1").arg(e.message()));
    } catch (const fb::Error &e) {
        tell(QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА не сформирован: %1").arg(e.text()),
             QStringLiteral("Отчет для ЧЕСТНОГО ЗНАКА не сформирован: %1").arg(e.text()));
    }
    return false;
}
