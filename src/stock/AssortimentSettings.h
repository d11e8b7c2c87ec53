#pragma once

#include <QColor>

// The settings the stock view reads, filled from the settings object:
//   storageId    - the current storage, TBL_TORG_POINTS.ID of the chosen
//                  entry of CBStorage (0: none chosen);
//   expiryMonths - "Период истекающих сроков годности", cbGDateSrok + 1
//                  (1 to 12; default 6);
//   expiryColor  - "Выделение истекающих сроков годности", clGDateSelColor
//                  (default 255, red);
//   markedColor  - "Выделение маркированных товаров", clMarkSelColor
//                  (default 8319226, light yellow).
// Colours arrive as the settings keep them, 0x00BBGGRR.
struct AssortimentSettings
{
    int storageId = 0;
    int expiryMonths = 6;
    QColor expiryColor = QColor(255, 0, 0);
    QColor markedColor = QColor(250, 240, 126);

    static QColor fromColorRef(int bgr)
    {
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
};
