/*
 * Draws the badge for the deferred-check count: indexFor maps a count to an image index, and image
 * paints that index as a red rounded label.
 */
#include "ReserveImages.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace ReserveImages {

int indexFor(int deferredChecks)
{
    if (deferredChecks <= 0)
        return -1;
    // Counts 1..10 map to 0..9 and larger counts stay at 9. For example, 3 checks give index 2
    // ("3") and 25 give 9 ("9+").
    return std::min(deferredChecks - 1, 9);
}

QIcon image(int index)
{
    // An index out of range, such as the -1 for no checks, gives an empty icon.
    if (index < 0 || index > 9)
        return QIcon();
    QPixmap pm(22, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xd0, 0x30, 0x30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect().adjusted(0, 0, -1, -1), 7, 7);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter,
               index == 9 ? QStringLiteral("9+") : QString::number(index + 1));
    return QIcon(pm);
}

} // namespace ReserveImages
