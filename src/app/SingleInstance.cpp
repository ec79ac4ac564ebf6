/*
 * Keeps the program to one running copy by means of a lock file and a local socket that share a
 * folder and a base name. acquire() either takes the lock and starts listening, or passes the
 * token to the copy that holds it. On the listening side answer() echoes the token and raises the
 * window given to setMainWindow(); until a window is set, callers are disconnected without an
 * answer. An event filter on that window remembers whether it was maximised or full screen, for
 * when it comes back from minimised.
 */
#include "SingleInstance.h"

#include "resources/Texts.h"

#include <QDir>
#include <QEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {
QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockFilePath()
{
    return runtimeFolder() + QLatin1Char('/') + Texts::MutexName + QStringLiteral(".lock");
}

QString SingleInstance::serverName()
{
    return runtimeFolder() + QLatin1Char('/') + Texts::MutexName + QStringLiteral(".socket");
}

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Zero turns off staleness by age, so a copy that has been running for a long time keeps its
    // lock.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Held by a live copy, or there but not ours to open: either way another copy.
        m_lock.reset();
        signalRunningCopy();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crash would make listen() fail on Unix. This must stay after the
    // lock is taken, or it would remove the running copy's socket.
    QLocalServer::removeServer(serverName());
    m_server->listen(serverName());
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The token may arrive in pieces; wait for its newline before judging it.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine().trimmed();
            if (line != Texts::AreYouMe.toLatin1() || !m_window) {
                socket->disconnectFromServer();
                return;
            }
            socket->write(Texts::AreYouMe.toLatin1() + '\n');
            socket->flush();
            if (m_window->isMinimized())
                m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | m_restoreState);
            m_window->show();
            m_window->raise();
            m_window->activateWindow();
        });
    }
}

void SingleInstance::setMainWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_restoreState = {};
    if (m_window) {
        m_restoreState = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        m_window->installEventFilter(this);
    }
}

bool SingleInstance::eventFilter(QObject *watched, QEvent *event)
{
    // The change to minimised is skipped, so m_restoreState keeps what the window was just before
    // it.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && !m_window->isMinimized())
        m_restoreState = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    return QObject::eventFilter(watched, event);
}

bool SingleInstance::signalRunningCopy(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Texts::AreYouMe.toLatin1() + '\n');
    socket.flush();
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine().trimmed() == Texts::AreYouMe.toLatin1();
}
