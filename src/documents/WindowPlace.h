#pragma once

#include <QRect>
#include <QString>

class ParamsStore;
class QWidget;

// The position and size a movement window keeps in the parameters store:
// "Top", "Left", "Height", "Width" under the window's name. Kept values are
// read back at least 20 high and 40 wide and never above or left of the
// screen's edge.
class WindowPlace
{
public:
    static constexpr int MinHeight = 20;
    static constexpr int MinWidth = 40;

    // The stored rectangle made fit for the screen (its available area).
    static QRect fit(const QRect &stored, const QRect &screen);

    // Reads the window's place under `item` (its name); nothing stored or a
    // store that fails leaves the window as it is.
    static void restore(QWidget &window, const ParamsStore &params, const QString &item);
    static void save(const QWidget &window, ParamsStore &params, const QString &item);
    // The same under the names of the goods chooser ("Левая_позиция",
    // "Верхняя_позиция", "Ширина", "Высота").
    static void saveAsChooser(const QWidget &window, ParamsStore &params, const QString &item);
};
