/*
 * Lets a worker thread run a function on the GUI thread by posting an event to an object living
 * there and sleeping on a semaphore until that event is destroyed. The receiver is made on the
 * first call from a worker and deleted by a post routine when the application ends, which wakes
 * the waiting workers with a result of false. The same routine then waits a limited time for the
 * WorkerScope count to reach zero.
 */
#include "GuiThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <mutex>

namespace GuiThread {
namespace {

const QEvent::Type CallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The waiting thread is released when the event is destroyed, whether it ran or
// was thrown away together with its receiver at the application's end.
class CallEvent : public QEvent
{
public:
    CallEvent(const std::function<void()> &fn, QSemaphore *done, bool *ran)
        : QEvent(CallEventType)
        , m_fn(fn)
        , m_done(done)
        , m_ran(ran)
    {
    }
    // Releasing is the event's last act: the worker may then return from call(), which ends the
    // life of fn, done and ran.
    ~CallEvent() override { m_done->release(); }
    void run()
    {
        m_fn();
        *m_ran = true;
    }

private:
    const std::function<void()> &m_fn;
    QSemaphore *m_done;
    bool *m_ran;
};

class Receiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != CallEventType)
            return QObject::event(e);
        static_cast<CallEvent *>(e)->run();
        return true;
    }
};

QMutex receiverMutex;
Receiver *receiver = nullptr;
bool receiverMade = false;
std::atomic<bool> gone{false};
std::atomic<int> workers{0};
std::atomic<int> shutdownWaitMs{3000};

void dropReceiver()
{
    gone = true;
    {
        // Deleting the receiver releases every worker waiting for the GUI thread.
        QMutexLocker lock(&receiverMutex);
        // Qt destroys the events still pending for a deleted object, so each waiting call() wakes
        // with ran still false.
        delete receiver;
        receiver = nullptr;
    }
    const QDeadlineTimer deadline(shutdownWaitMs.load());
    while (workers > 0 && !deadline.hasExpired())
        QThread::msleep(5);
}

void registerShutdown()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(dropReceiver); });
}

} // namespace

WorkerScope::WorkerScope()
{
    ++workers;
    if (QCoreApplication::instance())
        registerShutdown();
}

WorkerScope::~WorkerScope()
{
    --workers;
}

int workersRunning()
{
    return workers;
}

void setShutdownWait(int ms)
{
    shutdownWaitMs = ms;
}

bool isCurrent()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool applicationGone()
{
    return gone || !QCoreApplication::instance();
}

bool call(const std::function<void()> &fn)
{
    // Posting from the GUI thread would deadlock: it would sleep on a semaphore that only its own
    // event loop can release.
    if (isCurrent()) {
        fn();
        return true;
    }
    QSemaphore done;
    bool ran = false;
    {
        // Held until the event is posted, so that dropReceiver() cannot delete the receiver
        // between the check and the post.
        QMutexLocker lock(&receiverMutex);
        auto *app = QCoreApplication::instance();
        if (gone || !app)
            return false;
        if (!receiverMade) {
            receiverMade = true;
            receiver = new Receiver;
            receiver->moveToThread(app->thread());
            registerShutdown();
        }
        if (!receiver)
            return false;
        QCoreApplication::postEvent(receiver, new CallEvent(fn, &done, &ran));
    }
    // Waits without the mutex, which dropReceiver() needs in order to release this worker.
    done.acquire();
    return ran;
}

} // namespace GuiThread
