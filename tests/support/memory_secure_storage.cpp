#include "support/memory_secure_storage.h"

#include <QCoroTimer>
#include <QTimer>

QCoro::Task<void> MemorySecureStorage::pause()
{
    if (!m_shared->yieldEachCall)
        co_return;
    // One pass of the event loop, as a platform call over D-Bus would take.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}
