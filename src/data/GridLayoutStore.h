#pragma once

#include <QString>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// Grid layouts per computer in TBL_GRID_PARAMS: the layout text of a grid,
// keyed by the window's class name, "_" and the grid's name.
class GridLayoutStore
{
public:
    explicit GridLayoutStore(QString computerName) : m_computerName(std::move(computerName)) {}

    void setConnection(fb::Attachment *att, fb::Transaction *tr);

    static QString gridName(const QString &windowClass, const QString &grid)
    {
        return windowClass + QLatin1Char('_') + grid;
    }
    // Empty when nothing is stored or the database is not there.
    QString load(const QString &windowClass, const QString &grid) const;
    // Errors are swallowed: a layout is not worth interrupting the user for.
    void save(const QString &windowClass, const QString &grid, const QString &layout);

private:
    QString m_computerName;
    fb::Attachment *m_att = nullptr;
    fb::Transaction *m_tr = nullptr;
};
