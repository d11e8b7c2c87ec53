#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

// A select read straight from Firebird's message buffer,
// for the queries that bring a whole stock into memory: integers and
// numerics as raw 64-bit values, texts as Windows-1251 bytes whatever the
// connection character set, dates as Julian days. A million rows through the
// general statement class cost seconds of conversions that this skips.
class StockCursor
{
public:
    using Parameters = std::vector<std::pair<QString, int64_t>>;

    // Integer parameters by name (":NAME"). Throws fb::Error.
    StockCursor(fb::Attachment &att, fb::Transaction &tr, const QString &sql,
                const Parameters &parameters = {});
    ~StockCursor();
    StockCursor(const StockCursor &) = delete;
    StockCursor &operator=(const StockCursor &) = delete;

    bool next();

    int columnCount() const { return int(m_columns.size()); }
    bool isNull(int column) const;
    // The raw value of an integer or numeric column (scaled by its scale).
    int64_t integer(int column) const;
    int scale(int column) const { return m_columns[size_t(column)].scale; }
    // Text bytes; data() is nullptr for NULL.
    std::string_view text(int column) const;
    // A date as a Julian day.
    int32_t julianDay(int column) const;

private:
    class Status;

    void open(fb::Attachment &att, fb::Transaction &tr, const QString &sql,
              const Parameters &parameters);
    void release();

    struct Column
    {
        unsigned type = 0;
        int scale = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    std::unique_ptr<Status> m_status; // one for every fetch
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_meta = nullptr;
    std::vector<Column> m_columns;
    std::vector<unsigned char> m_buffer;
};
