#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace Firebird {
class IEvents;
}

namespace fb {

class Attachment;

// Listens for database events (POST_EVENT) on an attachment. Firebird calls
// back on a thread of its own; the counts are handed over to the thread the
// listener lives in and announced there as `posted`.
class EventListener : public QObject
{
    Q_OBJECT

public:
    EventListener(Attachment &att, const QStringList &names, QObject *parent = nullptr);
    ~EventListener() override;

    // Stops listening at once; a callback still on its way is dropped.
    void cancel();
    bool isListening() const { return m_events != nullptr; }

signals:
    // `count` times the event was posted (committed) since the last signal.
    void posted(const QString &name, int count);

private:
    struct Shared;
    class Callback;

    void queue();
    void deliver(const QByteArray &buffer);

    Attachment &m_att;
    QStringList m_names;
    std::vector<unsigned char> m_buffer; // the event parameter block last queued
    std::shared_ptr<Shared> m_shared;
    Callback *m_callback = nullptr;
    Firebird::IEvents *m_events = nullptr;
    bool m_initialised = false;
};

} // namespace fb
