#pragma once

#include "HttpOptions.h"

#include "data/fb/Fb.h"

#include <QDate>
#include <QString>
#include <QThread>

// What one exchange run needs, copied in at creation: the thread never reads
// the settings or the main connection.
struct ObmenParams
{
    fb::ConnectParams connection; // the main connection's parameters
    int compId = -1;              // workplace key
    bool uploadDocuments = false;
    bool uploadBalances = true;
    qint64 mainConnectionId = 0;
    QString pointCode;
    QString clientCode; // sent as it stands
    HttpOptions http;
    QDate day; // of the documents and checks
};

// One exchange run on a thread of its own with its own attachment: makes sure
// the database has its identity, then uploads the day's documents and checks
// and the balances of every local storage. Lines for the work log and the end
// are signals, delivered queued to receivers on the interface thread.
class TThreadObmen : public QThread
{
    Q_OBJECT

public:
    explicit TThreadObmen(ObmenParams params, QObject *parent = nullptr);

    // The run itself, on the calling thread; true when every step went through.
    bool runOnce();

signals:
    void logLine(const QString &line);
    void obmenDone(bool ok);

protected:
    void run() override;

private:
    bool requestIdentity(fb::Attachment &att);
    bool uploadDocuments(fb::Attachment &att, fb::Transaction &tr, const QString &guid);
    bool uploadBalances(fb::Attachment &att, fb::Transaction &tr, const QString &guid);
    void log(const QString &line);

    ObmenParams m_params;
};
