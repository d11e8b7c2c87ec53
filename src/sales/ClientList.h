#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace fb {
class Attachment;
}

// One row of TBL_CLIENTS as the chooser and the client card edit it.
// A null text is stored as null.
struct ClientRow
{
    qint64 id = 0; // 0 until the row is posted
    QString numCard;
    QString name;
    QString phone;
    int discountProc = 0;
    QString fullName;
    std::optional<int> typeClient;
    QString address;
    QString bank;
};

// A client as the check knows it: its key (TBL_CLIENTS.ID) and name.
struct ClientRef
{
    qint64 id = 0;
    QString name;
};

// The chooser's list of clients with its name/card and kind conditions.
// Every post is committed at once, so other terminals see the client at once.
class ClientList
{
public:
    // Kind -1: all kinds.
    static constexpr int AllKinds = -1;

    explicit ClientList(fb::Attachment &att) : m_att(att) {}

    // The client whose card number is `code` (the first one, should two share it).
    static std::optional<ClientRef> findByCard(fb::Attachment &att, const QString &code);

    // Reads the list again: clients whose name contains the trimmed filter in
    // any letter case or whose card number equals it, of the kind given.
    void open(const QString &filter = {}, int kind = AllKinds);
    const std::vector<ClientRow> &rows() const { return m_rows; }
    int indexOf(qint64 id) const;

    // Writes the row: a new one takes the next key first. The columns the
    // exchange keeps (SERVER_ID, SUM_CLIENT, BASE_ID, CHANGED) are not touched.
    void post(ClientRow &row);

private:
    fb::Attachment &m_att;
    std::vector<ClientRow> m_rows;
};
