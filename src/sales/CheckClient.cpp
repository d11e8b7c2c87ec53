/*
 * Keeps the check window's client. The key is stored in the model's settings and the name is
 * stored here. attach sets both, writes the key into the open check's TBL_CHECK row, and then
 * re-applies the client's discount. ApplyClientDiscount reads DISCOUNT_PROC from TBL_CLIENTS,
 * presses the matching bar button through the m_press callback and passes the percent to the
 * model. forget changes only the in-memory client and writes nothing.
 */
#include "CheckClient.h"

#include "CheckModel.h"
#include "CodeDispatcher.h"
#include "data/fb/Fb.h"

#include <algorithm>

CheckClient::CheckClient(fb::Attachment &att, CheckModel &model) : m_att(att), m_model(model) {}

qint64 CheckClient::key() const
{
    return m_model.settings().clientKey;
}

QString CheckClient::name() const
{
    // A key of 0 hides any name still held in m_name.
    return key() == 0 ? QString() : m_name;
}

bool CheckClient::isDiscountCard(const QString &code, const QString &prefix)
{
    return CodeDispatcher::isDiscountCard(code, prefix);
}

bool CheckClient::mayBeCardNumber(const QString &code)
{
    return !code.isEmpty() && code.size() <= 30;
}

std::optional<ClientRef> CheckClient::findByCard(const QString &code)
{
    if (!mayBeCardNumber(code))
        return std::nullopt;
    return ClientList::findByCard(m_att, code);
}

bool CheckClient::choose(const ClientRef &client)
{
    // Choosing the client already attached does nothing. With no client, the empty ref has id 0
    // and also returns false.
    if (client.id == key())
        return false;
    attach(client);
    return true;
}

void CheckClient::attach(const ClientRef &client)
{
    setClient(client);
    writeCheckClient();
    ApplyClientDiscount();
}

void CheckClient::clear()
{
    attach(ClientRef{});
}

void CheckClient::forget()
{
    setClient(ClientRef{});
}

void CheckClient::setClient(const ClientRef &client)
{
    m_model.settings().clientKey = client.id;
    m_name = client.name;
}

void CheckClient::writeCheckClient()
{
    // Without an open check nothing is written; the key stays in the settings only.
    if (!m_model.hasOpenCheck())
        return;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE TBL_CHECK SET CLIENT_ID=:CLIENT_ID WHERE ID=:ID"));
    st.bind("CLIENT_ID", int64_t(key()));
    st.bind("ID", m_model.checkId());
    st.execute();
    tr.commit();
}

int CheckClient::ApplyClientDiscount()
{
    int percent = 0;
    // With no client, percent 0 is still pressed and applied, which takes the client discount off
    // the lines.
    if (key() != 0) {
        std::optional<qint64> stored;
        {
            fb::Transaction tr = m_att.startTransaction();
            fb::Statement st(m_att, tr,
                             QStringLiteral("SELECT DISCOUNT_PROC FROM TBL_CLIENTS "
                                            "WHERE ID=:CLIENT_ID"));
            st.bind("CLIENT_ID", int64_t(key()));
            if (st.next())
                stored = st.row().toInt64(0);
            st.close();
            tr.commit();
        }
        if (stored) {
            // The stored value is clamped to 0..100, so 150 gives 100 and -5 gives 0.
            percent = int(std::clamp<qint64>(*stored, 0, 100));
        } else {
            // deleted meanwhile: the check goes on without a client
            setClient(ClientRef{});
            // The cleared key is written back so the check row no longer names the deleted client.
            // Percent stays 0.
            writeCheckClient();
        }
    }
    // The tag is the percent times 100, so 5% presses tag 500. With no callback set, matched is
    // false.
    const bool matched = m_press && m_press(percent * 100);
    m_model.applyClientDiscount(percent, matched);
    return percent;
}
