#include "ConflictRetry.h"

#include "fb/Fb.h"

#include <QRandomGenerator>
#include <QThread>

namespace ConflictRetry {

void run(const std::function<void()> &work, const std::function<void(const QString &)> &log,
         int attempts)
{
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const fb::Error &e) {
            if (!e.isLockConflict() || attempt >= attempts)
                throw;
        }
        if (log)
            log(QStringLiteral("\tконфликт записи с другой кассой, повтор %1").arg(attempt));
        // the other terminal may be retrying as well: do not meet it again in step
        QThread::msleep(QRandomGenerator::global()->bounded(5, 20 * attempt));
    }
}

} // namespace ConflictRetry
