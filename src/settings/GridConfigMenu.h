#pragma once

#include "ColorSwatch.h"

#include <QMenu>

#include <vector>

class QAction;
class QTableView;

// The configuration menu of a grid, opened from its column titles: one check
// item per column (its visibility), "Настройка таблицы" (the layout editor),
// "Автоподбор ширины колонок" and "Двойная высота строк".
class GridConfigMenu : public QMenu
{
    Q_OBJECT

public:
    // The display width in characters of a column's field, when the model
    // gives one in its header data.
    static constexpr int DisplayWidthRole = Qt::UserRole + 0x4D;

    // `chooser` picks colours in the editor; the colour dialog when empty.
    GridConfigMenu(QTableView &grid, ColorSwatch::Chooser chooser = {});

    // Fills the menu anew for the grid's columns as they are now.
    void rebuild();
    // Opens the layout editor; the edited layout is applied at once.
    void editLayout();
    void autoFitWidths();
    void setDoubleHeight(bool on);

    // Each width = field width × client width / (10 + the sum of the field
    // widths), truncated.
    static std::vector<int> fitWidths(const std::vector<int> &displayWidths, int clientWidth);

    QAction *mnuEditLayout = nullptr;
    QAction *mnuAutoFit = nullptr;
    QAction *mnuDoubleHeight = nullptr;

private:
    QTableView &m_grid;
    ColorSwatch::Chooser m_chooser;
};
