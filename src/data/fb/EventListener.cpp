#include "EventListener.h"

#include "FbInternal.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace fb {

using namespace Firebird;
using detail::Status;

// State shared with the Firebird thread: the listener to post to, cleared on cancel.
struct EventListener::Shared
{
    std::mutex mutex;
    QPointer<EventListener> target;
};

class EventListener::Callback : public IEventCallbackImpl<Callback, CheckStatusWrapper>
{
public:
    explicit Callback(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void addRef() override { ++m_refs; }
    int release() override
    {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    void eventCallbackFunction(unsigned length, const unsigned char *events) override
    {
        const QByteArray copy(reinterpret_cast<const char *>(events), int(length));
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // QPointer is only read here; it is written under the same mutex.
        EventListener *target = m_shared->target.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [target, copy] { target->deliver(copy); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::atomic<int> m_refs{1};
};

namespace {

constexpr unsigned char kEpbVersion1 = 1;

std::vector<unsigned char> buildBlock(const QStringList &names)
{
    std::vector<unsigned char> b;
    b.push_back(kEpbVersion1);
    for (const QString &n : names) {
        const QByteArray name = n.toLatin1();
        b.push_back(static_cast<unsigned char>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        for (int i = 0; i < 4; ++i)
            b.push_back(0);
    }
    return b;
}

// Reads the counts of a block in the order of the names.
std::vector<uint32_t> countsOf(const unsigned char *p, size_t length)
{
    std::vector<uint32_t> out;
    size_t i = 1;
    while (i < length) {
        const size_t len = p[i++];
        i += len;
        if (i + 4 > length)
            break;
        out.push_back(uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16
                      | uint32_t(p[i + 3]) << 24);
        i += 4;
    }
    return out;
}

} // namespace

EventListener::EventListener(Attachment &att, const QStringList &names, QObject *parent)
    : QObject(parent), m_att(att), m_names(names), m_shared(std::make_shared<Shared>())
{
    if (names.isEmpty() || names.size() > 15)
        throw Error(QStringLiteral("Неверный список событий"));
    m_shared->target = this;
    m_callback = new Callback(m_shared);
    m_buffer = buildBlock(names);
    queue();
}

EventListener::~EventListener()
{
    cancel();
    if (m_callback)
        m_callback->release();
}

void EventListener::queue()
{
    if (!m_att.raw())
        throw Error(QStringLiteral("Нет подключения к базе данных"));
    Status st;
    m_events = m_att.raw()->queEvents(&st, m_callback, unsigned(m_buffer.size()), m_buffer.data());
    st.check();
}

void EventListener::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->target = nullptr;
    }
    if (m_events) {
        Status st;
        m_events->cancel(&st);
        if (st.failed())
            m_events->release();
        m_events = nullptr;
    }
}

void EventListener::deliver(const QByteArray &buffer)
{
    // An empty block is the answer to a cancelled request, not an event.
    if (!m_events || buffer.size() < 2)
        return;
    // The request has fired; it is used up and a new one is queued below.
    m_events->release();
    m_events = nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(buffer.constData());
    const auto before = countsOf(m_buffer.data(), m_buffer.size());
    const auto after = countsOf(p, size_t(buffer.size()));
    m_buffer.assign(p, p + buffer.size());
    const bool first = !m_initialised;
    m_initialised = true;
    try {
        queue();
    } catch (const Error &) {
        // The attachment is gone; nothing more will arrive.
    }
    // The first answer only tells the counts so far.
    if (first)
        return;
    for (int i = 0; i < m_names.size() && size_t(i) < after.size() && size_t(i) < before.size();
         ++i) {
        if (after[size_t(i)] > before[size_t(i)])
            emit posted(m_names[i], int(after[size_t(i)] - before[size_t(i)]));
    }
}

} // namespace fb
