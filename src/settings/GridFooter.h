#pragma once

#include "common/Decimal.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <optional>

// The sum row under a grid: the sums of the columns whose layout asks for
// one, each under its column (following widths, order, hidden columns and
// horizontal scrolling), counted again when the model changes. Sums are
// exact: integers and decimal text add up as decimals, never as reals.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    using Sum = Decimal<4>;

    // A sibling of the grid (which must have a parent), placed under it in
    // the grid's box layout.
    explicit GridFooter(QTableView &grid);

    // The footer of a grid, if it has one.
    static GridFooter *of(const QTableView &grid);

    // The columns with a sum, by logical index, and their display formats.
    void setColumns(const QHash<int, QString> &formats);
    bool hasColumns() const { return !m_formats.isEmpty(); }
    // The sum of a column; nullopt for a column without a numeric sum.
    std::optional<Sum> sum(int logical) const;
    // The text shown under a column.
    QString text(int logical) const;
    // The place of a column's cell in the footer; empty when not shown.
    QRect cellRect(int logical) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void invalidate();
    void count() const;

    QPointer<QTableView> m_grid; // it may go before its footer
    QPointer<QObject> m_model;   // the model whose signals are connected
    QHash<int, QString> m_formats;
    mutable QHash<int, Sum> m_sums;
    mutable bool m_dirty = true;
};
