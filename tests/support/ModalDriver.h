#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives the modal dialogs a command opens: the test queues what to do with the
// dialog, then runs the command, whose exec() returns once the driver has closed
// the dialog.
namespace ModalDriver {

// Once a modal dialog of type T is the active modal widget, runs `drive` on it
// (which must close it). Gives up after `timeoutMs`, so that a dialog that never
// opens leaves nothing running behind the test.
template <class T> void whenOpen(std::function<void(T *)> drive, int timeoutMs = 10000)
{
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive, deadline] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            drive(d);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

// Records every modal dialog of type T that opens while it lives, closing each at
// once with reject().
template <class T> class Watch
{
public:
    Watch()
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
                ++m_seen;
                d->reject();
            }
        });
        m_poll.start(10);
    }
    int seen() const { return m_seen; }

private:
    QTimer m_poll;
    int m_seen = 0;
};

} // namespace ModalDriver
