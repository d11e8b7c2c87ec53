/*
 * Builds a sale receipt one call at a time. Any open receipt is cancelled first, the operator logs
 * in, and marking data and the tax system are set. Then each line is registered, paid and closed.
 * A failing step cancels the receipt through abandon and returns that step's code as a negative
 * number. If the register does not confirm the receipt as closed, or the user gives up reprinting
 * it, the result is 0. Success returns the total in hundredths.
 */
#include "TAtolFRV9.h"

#include "common/Prompt.h"
#include "fiscal/ReceiptTask.h"
#include "fiscal/components/IFptr10.h"

#include <cstdlib>

// Both 18 and 20 map to the same 20 percent type, so old 18 percent data still registers.
void TAtolFRV9::setTax(int percent)
{
    const char *type = nullptr;
    switch (percent) {
    case -1:
        type = "LIBFPTR_TAX_NO";
        break;
    case 0:
        type = "LIBFPTR_TAX_VAT0";
        break;
    case 10:
        type = "LIBFPTR_TAX_VAT10";
        break;
    case 18:
    case 20:
        type = "LIBFPTR_TAX_VAT20";
        break;
    // Any other percent registers the line with no VAT and returns before the tax sum is set.
    default:
        set("LIBFPTR_PARAM_TAX_TYPE", k("LIBFPTR_TAX_NO"));
        return;
    }
    set("LIBFPTR_PARAM_TAX_TYPE", k(type));
    set("LIBFPTR_PARAM_TAX_SUM", 0);
}

qint64 TAtolFRV9::abandon(int result)
{
    CancelCheck();
    // The code is widened before std::abs, so the result is always negative. For example, a
    // failing code of 5 returns -5.
    return -std::abs(qint64(result));
}

qint64 TAtolFRV9::DoPrintCheck(const SaleCheckData &check)
{
    qint64 total = 0;
    // Clears a receipt left open by an earlier run, so the new lines cannot join it.
    CancelCheck();
    setTag(1021, m_operator);
    m_fptr->operatorLogin();

    const ReceiptExtras extras = ReceiptTask::readExtras(check.Extras);
    const QString sid = m_sid.trimmed();
    // Only a 14-character sid adds the 1085/1086 pair. utilFormTlv packs that pair into one TLV,
    // which is read back as hex and attached as non-printable tag 1084.
    if (sid.size() == 14) {
        setTag(1085, QStringLiteral("mdlp"));
        if (!extras.series.trimmed().isEmpty())
            setTag(1086, QStringLiteral("ps") + extras.series + QStringLiteral("&dn") +
                             extras.number + QStringLiteral("&dd") + extras.date +
                             QStringLiteral("&sid") + sid + QLatin1Char('&'));
        else
            setTag(1086, QStringLiteral("sid") + sid + QLatin1Char('&'));
        m_fptr->utilFormTlv();
        const QString tlv = m_fptr->getParamStringHex(k("LIBFPTR_PARAM_TAG_VALUE"));
        m_fptr->setNonPrintableParamStrHex(1084, tlv);
    }

    set("LIBFPTR_PARAM_RECEIPT_TYPE", k("LIBFPTR_RT_SELL"));
    // Tax systems 0 to 3 each set tag 1055; any other value leaves the tag unset.
    switch (m_taxSystem) {
    case 0:
        setTag(1055, k("LIBFPTR_TT_ENVD"));
        break;
    case 1:
        setTag(1055, k("LIBFPTR_TT_USN_INCOME"));
        break;
    case 2:
        setTag(1055, k("LIBFPTR_TT_USN_INCOME_OUTCOME"));
        break;
    case 3:
        setTag(1055, k("LIBFPTR_TT_OSN"));
        break;
    default:
        break;
    }
    for (const QString &entry : check.Extras) {
        const QString e = entry.trimmed();
        // Only extras starting with "email=" are read here. The text after those six characters,
        // trimmed and non-empty, sends the receipt electronically to that address.
        if (!e.startsWith(QLatin1String("email=")))
            continue;
        const QString email = e.mid(6).trimmed();
        if (!email.isEmpty()) {
            set("LIBFPTR_PARAM_RECEIPT_ELECTRONICALLY", true);
            setTag(1008, email);
        }
    }
    // The lines must not go on without a receipt of this sale to hold them.
    if (const int opened = m_fptr->openReceipt())
        return abandon(opened);

    for (int i = 0; i < check.lineCount(); ++i) {
        const QString code = check.Codes.at(i);
        const int quantity = check.Quantities.at(i);
        const int pack = check.Packs.at(i);
        qint64 price = check.Prices.at(i);
        int units = quantity;
        QString nomenclature;
        QString attribute;
        // A 13-character code gets the EAN nomenclature. A 14-character code is formed by the
        // component as a medicine from its GTIN and the line's serial.
        if (code.size() == 13)
            nomenclature = eanNomenclature(code);
        if (code.size() == 14) {
            set("LIBFPTR_PARAM_NOMENCLATURE_TYPE", k("LIBFPTR_NT_MEDICINES"));
            set("LIBFPTR_PARAM_GTIN", code);
            set("LIBFPTR_PARAM_SERIAL_NUMBER", check.Serials.at(i));
            m_fptr->utilFormNomenclature();
            nomenclature = m_fptr->getParamStringHex(k("LIBFPTR_PARAM_TAG_VALUE"));
        }
        if (code.size() == 14 && !nomenclature.isEmpty()) {
            // One marked pack is one position; sold in parts, the position
            // costs what those parts cost.
            units = 1;
            // Example: quantity 3 of a pack of 10 at 1250 becomes one position priced 3750 (37.50)
            // with attribute "mdlp3/10&"; a pack below 2 gets "mdlp&".
            price *= quantity;
            attribute = pack < 2 ? QStringLiteral("mdlp&")
                                 : QStringLiteral("mdlp") + QString::number(quantity) +
                                       QLatin1Char('/') + QString::number(pack) + QLatin1Char('&');
        }
        if (!attribute.isEmpty())
            m_fptr->setNonPrintableParam(1191, attribute);
        set("LIBFPTR_PARAM_COMMODITY_NAME", check.Names.at(i));
        set("LIBFPTR_PARAM_PRICE", double(price) / 100.0);
        set("LIBFPTR_PARAM_QUANTITY", units);
        setTax(check.Taxes.at(i));
        if (!nomenclature.isEmpty())
            m_fptr->setParamStrHex(1162, nomenclature);
        setTag(1212, 1);
        setTag(1214, 4);
        set("LIBFPTR_PARAM_DEPARTMENT", check.Departments.at(i));
        const int result = m_fptr->registration();
        // The running total uses the unmultiplied price times quantity, so it equals what a marked
        // line's single position costs.
        total += qint64(check.Prices.at(i)) * quantity;
        if (result)
            return abandon(result);
    }

    // The remaining extras are printed as text inside the receipt, after the lines and before
    // payment.
    for (const QString &entry : check.Extras) {
        if (!entry.trimmed().startsWith(QLatin1String("email=")))
            PrintString(entry, 0, false);
    }

    set("LIBFPTR_PARAM_PAYMENT_TYPE", paymentType(check.PayType));
    set("LIBFPTR_PARAM_PAYMENT_SUM", double(total) / 100.0);
    if (const int result = m_fptr->payment())
        return abandon(result);
    if (const int result = m_fptr->closeReceipt())
        return abandon(result);

    // Blocks until the register answers the closed-document check; the flags read below come from
    // that answer.
    waitDocumentClosed();
    if (!m_fptr->getParamBool(k("LIBFPTR_PARAM_DOCUMENT_CLOSED"))) {
        m_fptr->cancelReceipt();
        return 0;
    }
    if (!m_fptr->getParamBool(k("LIBFPTR_PARAM_DOCUMENT_PRINTED"))) {
        // Printing retries for as long as the user agrees; declining cancels the receipt and
        // returns 0 instead of the total.
        for (;;) {
            if (m_fptr->continuePrint() == 0)
                break;
            const QString question = QStringLiteral("Не удалось напечатать документ (Ошибка \"") +
                                     m_fptr->errorDescription() +
                                     QStringLiteral("\"). Повторить попытку печати?");
            if (!m_env.prompt.question(question)) {
                m_fptr->cancelReceipt();
                return 0;
            }
        }
    }
    WaitKKM();
    return total;
}
