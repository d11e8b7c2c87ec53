/*
 * Sends sale receipts of fiscal data format 1.2 to the Atol version 10 component as one JSON task
 * and validates their marking codes online first. DoPrintCheck collects the marking codes of the
 * sale, clears the register's table of results and runs them through CheckDataMatrix. That call
 * reaches DoCheckDataMatrix, which calls validate once per code. Then DoPrintCheck builds the
 * task, sends it with processJson and reads the total from the answer.
 */
#include "TAtol_FFD_1_2.h"

#include "common/Clock.h"
#include "fiscal/ReceiptTask.h"
#include "fiscal/components/IFptr10.h"

void TAtol_FFD_1_2::ClearMarkTable()
{
    // Drops every validation result the register still holds, so results from an earlier sale do
    // not go out with the next receipt.
    m_fptr->clearMarkingCodeValidationResult();
}

// Sets the code's parameters on the component, starts one validation and polls until the result is
// ready, the status query fails or the time limit passes.
int TAtol_FFD_1_2::validate(const QString &code, int quantity, int pack)
{
    set("LIBFPTR_PARAM_MARKING_CODE_TYPE", k("LIBFPTR_MCT12_AUTO"));
    set("LIBFPTR_PARAM_MARKING_CODE", code);
    set("LIBFPTR_PARAM_MARKING_CODE_STATUS", 2); // a piece sold
    set("LIBFPTR_PARAM_QUANTITY", QVariant::fromValue(Decimal<4>(1)));
    set("LIBFPTR_PARAM_MEASUREMENT_UNIT", k("LIBFPTR_IU_PIECE"));
    set("LIBFPTR_PARAM_MARKING_PROCESSING_MODE", 0);
    // A fractional quantity is sent only for a pack of more than one piece. For example, quantity
    // 3 and pack 10 give "3/10".
    if (pack > 1)
        set("LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY",
            QString::number(quantity) + QLatin1Char('/') + QString::number(pack));

    // Taken before validation begins, so the time limit counts from the start of the request.
    const QDateTime start = m_env.clock.now();
    // A validation that never began, or whose status the register cannot
    // tell, would otherwise be polled for the whole two hours.
    if (m_fptr->beginMarkingCodeValidation() != 0)
        return 0;
    // Polls with no pause between queries, and only the three exits below end the loop.
    for (;;) {
        // A failed status query cancels the validation, so the register is not left with one in
        // progress.
        if (m_fptr->getMarkingCodeValidationStatus() != 0) {
            m_fptr->cancelMarkingCodeValidation();
            return 0;
        }
        if (m_fptr->getParamBool(k("LIBFPTR_PARAM_MARKING_CODE_VALIDATION_READY")))
            return m_fptr->getParamInt(k("LIBFPTR_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT"));
        // Whole minutes are compared by integer division. The loop gives up once 121 full minutes
        // have passed: at 120 minutes and 59 seconds it still waits.
        if (start.secsTo(m_env.clock.now()) / 60 > MarkValidationMinutes) {
            m_fptr->cancelMarkingCodeValidation();
            return 0;
        }
    }
}

bool TAtol_FFD_1_2::DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                                      const QStringList &codes, bool accept)
{
    bool result = true;
    // Without accept, the table is cleared both before and after, so these checks leave no result
    // for the next receipt.
    if (!accept)
        m_fptr->clearMarkingCodeValidationResult();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // A failed code makes the result false, but the remaining codes are still validated.
        if (validate(codes.at(i), quantities.at(i), packs.at(i)) <= 0)
            result = false;
        // Called for every code, whatever its result.
        m_fptr->acceptMarkingCode();
    }
    if (!accept)
        m_fptr->clearMarkingCodeValidationResult();
    return result;
}

qint64 TAtol_FFD_1_2::DoPrintCheck(const SaleCheckData &check)
{
    QList<int> quantities;
    QList<int> packs;
    QStringList codes;
    for (int i = 0; i < check.lineCount(); ++i) {
        if (ReceiptTask::isMarkingCode(check.Codes.at(i))) {
            quantities << check.Quantities.at(i);
            packs << check.Packs.at(i);
            codes << check.Codes.at(i);
        }
    }
    // A code that did not validate does not stop the sale: the register
    // keeps each code's result and sends it with the receipt.
    if (!codes.isEmpty()) {
        // Clears earlier results first, so the receipt carries only the results of this sale.
        ClearMarkTable();
        // Goes through the base class's length check. With accept true, the results stay with the
        // register for the receipt below.
        CheckDataMatrix(quantities, packs, codes, true);
    }

    const QString task = ReceiptTask::build(check, ReceiptTask::readExtras(check.Extras), m_sid,
                                            m_taxSystem, m_operator, ReceiptTask::Style::Register);
    set("LIBFPTR_PARAM_JSON_DATA", task);
    // The component writes its answer back into the same JSON parameter, and the next line reads
    // it from there.
    m_fptr->processJson();
    return ReceiptTask::readTotal(m_fptr->getParamString(k("LIBFPTR_PARAM_JSON_DATA")));
}
