#pragma once

#include <QString>

#include <functional>

class ParamsStore;
class QTableView;

// What the two movement windows need from outside their folder.
struct MovementLinks
{
    // Keeps the windows' places on this computer (none: not kept).
    ParamsStore *params = nullptr;
    QString computerName;
    // The current storage of the settings (the movement window's rows).
    std::function<int()> storage;
    // The grids' layouts on this computer (window class, grid).
    std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
    std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
};
