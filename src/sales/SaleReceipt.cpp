/*
 * Turns the lines of a check, their totals, the settings and the window's input into the
 * register's SaleCheckData. build walks the lines once and fills parallel per-line lists in step,
 * so index i of every list describes line i. It then appends the extra lines and the payment
 * fields. codeOf picks each line's product code from its GTIN, the scanned DataMatrix texts or the
 * accepted EAN-13 list, while sectionOf and taxationOf follow the marked/unmarked split.
 */
#include "SaleReceipt.h"

#include "common/TextFunctions.h"

namespace {

// The EAN-13 codes the register accepts as product codes of goods without
// a GTIN.
const char *const kEanMasks[] = {
    "2400001323807", "2400003675805", "2400001807703", "2400001818303", "2400002186203",
    "2400001368105", "2400001225408", "2400001225606", "2400001226108", "2400001393503",
    "2400001858309", "2400001858507", "2400002052805", "2400002052904", "2400002984502",
    "2400003117107", "2400003117206", "2400003207907", "2400003215308", "2400003297700",
    "2400003356704", "2400003356803", "2400003433108", "2400003492303", "2400003495700",
    "2400003495809", "2400003495908", "2400003496004", "2400003496103", "2400001226306",
    "2400001226405", "2400001393107", "2400001393602", "2400001565306", "2400001857203",
    "2400001857005", "2400002015909", "2400002016005", "2400002016104", "2400003161209",
    "2400003227806", "2400003237409", "2400003263408", "2400003356902", "2400002886806",
    "2400002886707",
};

// True as soon as one line is marked; false for an empty vector.
bool anyMarked(const std::vector<CheckLine> &lines)
{
    for (const CheckLine &l : lines)
        if (l.isMarked())
            return true;
    return false;
}

// The settings hold zero-based section indexes while the register takes section numbers, hence the
// + 1: sectionMark 1 gives section 2. Without the split, every line goes to defaultSection
// unchanged.
int sectionOf(const CheckLine &line, const SaleReceiptSettings &s)
{
    if (!s.splitMarked)
        return s.defaultSection;
    return (line.isMarked() ? s.sectionMark : s.sectionNoMark) + 1;
}

} // namespace

const QStringList &SaleReceipt::eanMasks()
{
    // Built once on the first call and shared by every later call.
    static const QStringList masks = [] {
        QStringList out;
        for (const char *code : kEanMasks)
            out << QString::fromLatin1(code);
        return out;
    }();
    return masks;
}

int SaleReceipt::taxationOf(const std::vector<CheckLine> &lines, const SaleReceiptSettings &s)
{
    if (!s.splitMarked)
        return s.taxation;
    // after the split a receipt holds one kind of goods only
    return anyMarked(lines) ? s.taxationMark : s.taxationNoMark;
}

QString SaleReceipt::codeOf(const CheckLine &line, const SaleReceiptSettings &s,
                            const QMap<int, QString> &dmCodes)
{
    // A line with a GTIN sends the GTIN itself unless the register is TestKkm or AtolFfd12. Those
    // two get the text scanned for the line's hsId, or the line's own dataMatrixCode when nothing
    // was scanned for it.
    if (!line.gtin.isEmpty()) {
        if (s.kkmKind != SaleReceiptSettings::TestKkm &&
            s.kkmKind != SaleReceiptSettings::AtolFfd12)
            return line.gtin;
        const auto scanned = dmCodes.constFind(line.hsId);
        if (scanned != dmCodes.constEnd())
            return ConvertKeyboardLayout(*scanned);
        return line.dataMatrixCode;
    }
    // Without a GTIN, ean13 is checked before ean13Reserved; a line with neither in the list gets
    // an empty code.
    if (eanMasks().contains(line.ean13))
        return line.ean13;
    if (eanMasks().contains(line.ean13Reserved))
        return line.ean13Reserved;
    return QString();
}

Money SaleReceipt::tendered(Money checkSum, const QString &cashText)
{
    // Example: a check sum of 250.00 with cash " 300 " gives 300.00, "200" gives 250.00, and text
    // that does not parse or exceeds 15 digits gives 250.00.
    bool ok = false;
    const Money cash = Money::fromString(cashText.trimmed(), &ok);
    if (!ok || !cash.fitsPrecision(15))
        return checkSum;
    return std::max(checkSum, cash);
}

SaleCheckData SaleReceipt::build(const std::vector<CheckLine> &lines, const CheckTotals &totals,
                                 const SaleReceiptSettings &s, const SaleReceiptInput &in)
{
    SaleCheckData d;
    d.KKMPassword = s.kkmPassword;
    // only the general taxation carries VAT; the register takes -100 for none
    const bool withVat = s.taxation == SaleReceiptSettings::General;
    Money discountSum;
    for (const CheckLine &l : lines) {
        QString name = l.tradeName;
        d.Names << name.replace(QLatin1Char('"'), QLatin1Char('\''));
        // Prices go as whole kopecks, and quantities as integers rounded to zero decimals.
        d.Prices << int(l.priceWithDiscount.kopecks());
        d.Quantities << int(l.qntSale.rounded(0).integerPart());
        d.Packs << l.fasovkaPack;
        d.Discounts << l.discountProc.toDouble();
        d.Departments << sectionOf(l, s);
        d.Codes << codeOf(l, s, in.dmCodes);
        d.Serials << l.snDm;
        d.Taxes << (withVat ? l.nds : -100);
        discountSum = discountSum + l.discountSum;
    }
    if (in.sendByEMail)
        d.Extras << QStringLiteral("email=") + in.emailForChecks.trimmed();
    d.Extras << QStringLiteral("num_doc=%1").arg(in.lastDoc);
    d.Extras << QStringLiteral("data_doc=") + in.today.toString(QStringLiteral("dd.MM.yyyy"));
    d.Extras << QStringLiteral("rec_ps=") + in.recipeSeries;
    d.Extras << QStringLiteral("rec_dn=") + in.recipeNumber;
    d.Extras << QStringLiteral("rec_dd=") + in.recipeDate.toString(QStringLiteral("yyMMdd"));
    // The discount line appears only when the totals carry a positive discount; its amount is the
    // sum of the lines' discountSum collected above.
    if (totals.discount() > Decimal<6>())
        d.Extras << QStringLiteral("Сумма скидки ") +
                        QStringLiteral("      %1  руб.").arg(discountSum.toString());
    // The extras always end with an empty string.
    d.Extras << QString();
    // TotalSum is the undiscounted total, while Tendered applies the tendered() rule to the
    // discounted check sum from the window.
    d.TotalSum = totals.undiscounted.toDouble();
    d.Tendered = tendered(in.checkSum, in.cashText).toDouble();
    d.PayType = in.payType;
    return d;
}
