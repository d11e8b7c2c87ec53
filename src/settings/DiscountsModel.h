#pragma once

#include "ConfigListModel.h"

#include "common/Decimal.h"

#include <QTime>

#include <array>
#include <optional>
#include <vector>

// The automatic discounts of TBL_DISCOUNT_LIST, ordered by the time flag and
// the percent flag (both descending) and the value. Times show as "HH:MM".
class DiscountsModel : public ConfigListModel
{
    Q_OBJECT

public:
    enum Column {
        colActive,
        colValue,
        colPercent,
        colSum,
        colTime,
        colTimeStart,
        colTimeEnd,
        colDay1, // Monday ... colDay1 + 6 = Sunday
        ColumnCount = colDay1 + 7
    };

    struct Discount
    {
        int id = 0;
        bool active = false;
        Money value;
        bool percent = false;
        bool sum = false;
        bool time = false;
        std::optional<QTime> start;
        std::optional<QTime> end;
        std::array<bool, 7> days{};
    };

    using ConfigListModel::ConfigListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A new row (the database gives its ID); returns its row or -1.
    int addDiscount();
    bool removeDiscount(int row);
    const Discount &discount(int row) const { return m_rows.at(size_t(row)); }

    // "HH:MM" (also "H:MM"); nullopt for anything else.
    static std::optional<QTime> parseTime(const QString &text);

protected:
    QStringList titles() const override;
    void readRows() override;

private:
    bool store(int row, const Discount &d);

    std::vector<Discount> m_rows;
};
