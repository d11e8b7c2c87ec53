/*
 * Per-line text for part packages, and check totals summed over the lines.
 */
#include "CheckLine.h"

QString CheckLine::textFasovka() const
{
    // A pack of 1 or less means whole packages, so the text is empty.
    if (fasovkaPack <= 1)
        return {};
    return QStringLiteral("%1/%2 ").arg(qntSale.integerPart()).arg(fasovkaPack);
}

CheckTotals CheckTotals::of(const std::vector<CheckLine> &lines)
{
    CheckTotals t;
    for (const CheckLine &l : lines) {
        t.undiscounted += l.sumLine;
        t.discounted += Quantity::from(l.sumWithDiscount);
        // Only whole-package lines add to the package count; part-package lines do not.
        if (l.fasovkaPack == 1)
            t.packages += int(l.qntSale.integerPart());
    }
    t.lines = int(lines.size());
    return t;
}

QString CheckTotals::quantityTitle() const
{
    if (packages == 0)
        return QStringLiteral("Кол-во|упак");
    return QStringLiteral("Кол-во|упак (%1)").arg(packages);
}
