/*
 * Keeps the client chooser's list of TBL_CLIENTS rows and writes edited rows back. open() rebuilds
 * m_rows from a statement whose name/card and kind conditions are appended only when used, each
 * with its bind. indexOf() searches that cached list, and post() does not change it, so a posted
 * row is found only after open() runs again. post() either inserts under a generator key or
 * updates by key, commits at once and writes the key back into the row. findByCard() is static and
 * uses its own transaction, needing no list.
 */
#include "ClientList.h"

#include "data/fb/Fb.h"

namespace {

// The widest text of the name condition: NAME_CLIENT holds 150 characters.
constexpr int kNameWidth = 150;

// Both a null and an empty QString are bound as SQL NULL, so clearing a field in the card stores
// NULL rather than an empty text.
fb::Value text(const QString &s)
{
    return s.isEmpty() ? fb::Value(fb::Null{}) : fb::Value(s);
}

// The columns the client card edits.
void bindCardFields(fb::Statement &st, const ClientRow &row)
{
    st.bind("NAME_CLIENT", text(row.name));
    st.bind("PHONE_CLIENT", text(row.phone));
    st.bind("FULL_NAME_CLIENT", text(row.fullName));
    // An absent kind is written as NULL.
    st.bind("TYPE_CLIENT", row.typeClient ? fb::Value(int64_t(*row.typeClient)) : fb::Null{});
    st.bind("ADDRESS_CLIENT", text(row.address));
    st.bind("BANK_CLIENT", text(row.bank));
}

} // namespace

void ClientList::open(const QString &filter, int kind)
{
    // Trimmed so that surrounding spaces neither miss a name nor miss a card number.
    const QString name = filter.trimmed();
    // Cleared before the width check, so an over-wide filter leaves the list empty rather than
    // stale.
    m_rows.clear();
    // a longer text is in no name and no card: nothing to ask the database
    if (name.size() > kNameWidth)
        return;
    // "1=1" lets each optional condition be appended with AND whatever else is present.
    QString sql = QStringLiteral("SELECT ID, NUM_CARD, NAME_CLIENT, PHONE_CLIENT, DISCOUNT_PROC, "
                                 "FULL_NAME_CLIENT, TYPE_CLIENT, ADDRESS_CLIENT, BANK_CLIENT "
                                 "FROM TBL_CLIENTS WHERE 1=1");
    // A name matches as a substring of NAME_CLIENT in any letter case, or as the whole card
    // number; the cast width matches kNameWidth above.
    if (!name.isEmpty())
        sql += QStringLiteral(" AND ((lower(NAME_CLIENT) containing lower(CAST(:NameClient AS "
                              "VARCHAR(150)))) or (NUM_CARD=:NameCard))");
    if (kind != AllKinds)
        sql += QStringLiteral(" AND TYPE_CLIENT=:TYPE_CLIENT");
    sql += QStringLiteral(" ORDER BY NAME_CLIENT");
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, sql);
    if (!name.isEmpty()) {
        // Both names are bound from the same trimmed text.
        st.bind("NameClient", name);
        // a text wider than the card column equals no card
        st.bind("NameCard", name.size() <= 30 ? fb::Value(name) : fb::Value(fb::Null{}));
    }
    if (kind != AllKinds)
        st.bind("TYPE_CLIENT", kind);
    while (st.next()) {
        const fb::Row r = st.row();
        ClientRow c;
        c.id = r.toInt64("ID");
        c.numCard = r.toString("NUM_CARD");
        c.name = r.toString("NAME_CLIENT");
        c.phone = r.toString("PHONE_CLIENT");
        c.discountProc = r.toInt("DISCOUNT_PROC");
        c.fullName = r.toString("FULL_NAME_CLIENT");
        // A null kind leaves typeClient empty, so a later post writes NULL back rather than 0.
        if (!r.isNull("TYPE_CLIENT"))
            c.typeClient = r.toInt("TYPE_CLIENT");
        c.address = r.toString("ADDRESS_CLIENT");
        c.bank = r.toString("BANK_CLIENT");
        m_rows.push_back(std::move(c));
    }
    st.close();
    // The read-only transaction is committed once the statement is closed.
    tr.commit();
}

// A linear search over the rows of the last open(); -1 when the id is not among them.
int ClientList::indexOf(qint64 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

void ClientList::post(ClientRow &row)
{
    fb::Transaction tr = m_att.startTransaction();
    qint64 id = row.id;
    // Key 0 marks a new row. Its key is drawn from the generator inside the same transaction, but
    // a generator step is not undone by a rollback, so a failed insert leaves a gap in the keys.
    if (id == 0) {
        fb::Statement gen(m_att, tr,
                          QStringLiteral("SELECT GEN_ID(GEN_TBL_CLIENTS_ID, 1) FROM RDB$DATABASE"));
        gen.next();
        id = gen.row().toInt64(0);
        gen.close();
        fb::Statement st(m_att, tr,
                         QStringLiteral("INSERT INTO TBL_CLIENTS (ID, NUM_CARD, NAME_CLIENT, "
                                        "PHONE_CLIENT, DISCOUNT_PROC, FULL_NAME_CLIENT, "
                                        "TYPE_CLIENT, ADDRESS_CLIENT, BANK_CLIENT) VALUES (:ID, "
                                        ":NUM_CARD, :NAME_CLIENT, :PHONE_CLIENT, :DISCOUNT_PROC, "
                                        ":FULL_NAME_CLIENT, :TYPE_CLIENT, :ADDRESS_CLIENT, "
                                        ":BANK_CLIENT)"));
        st.bind("ID", int64_t(id));
        // NUM_CARD and DISCOUNT_PROC are written only on insert; the update below leaves both as
        // they are.
        st.bind("NUM_CARD", text(row.numCard));
        st.bind("DISCOUNT_PROC", row.discountProc);
        bindCardFields(st, row);
        st.execute();
    } else {
        fb::Statement st(m_att, tr,
                         QStringLiteral("UPDATE TBL_CLIENTS SET NAME_CLIENT=:NAME_CLIENT, "
                                        "PHONE_CLIENT=:PHONE_CLIENT, "
                                        "FULL_NAME_CLIENT=:FULL_NAME_CLIENT, "
                                        "TYPE_CLIENT=:TYPE_CLIENT, ADDRESS_CLIENT=:ADDRESS_CLIENT, "
                                        "BANK_CLIENT=:BANK_CLIENT WHERE ID=:ID"));
        st.bind("ID", int64_t(id));
        bindCardFields(st, row);
        st.execute();
    }
    tr.commit();
    // The key is stored only after the commit returns, so until then the row still reads as new
    // (0).
    row.id = id;
}

// ORDER BY ID makes the client with the lowest key win when several share a card.
std::optional<ClientRef> ClientList::findByCard(fb::Attachment &att, const QString &code)
{
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT ID, NAME_CLIENT FROM TBL_CLIENTS WHERE "
                                    "NUM_CARD=:NUM_CARD ORDER BY ID"));
    st.bind("NUM_CARD", code);
    std::optional<ClientRef> found;
    if (st.next())
        found = ClientRef{st.row().toInt64("ID"), st.row().toString("NAME_CLIENT")};
    st.close();
    tr.commit();
    return found;
}
