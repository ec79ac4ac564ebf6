#include "SingleInstance.h"

#include "platform/LocalSocketName.h"
#include "resources/Texts.h"

#include <QDebug>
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

QStringList SingleInstance::serverNames(const QString &folder)
{
    return LocalSocketName::candidates(folder + QLatin1Char('/') + Texts::MutexName + QStringLiteral(".socket"));
}

QStringList SingleInstance::serverNames()
{
    return serverNames(runtimeFolder());
}

QString SingleInstance::serverName()
{
    const QStringList names = serverNames();
    return names.isEmpty() ? QString() : names.first();
}

QString SingleInstance::listeningName() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Held by a live copy, or there but not ours to open: either way another copy.
        m_lock.reset();
        signalRunningCopy();
        return false;
    }
    // The lock is ours, so a socket left under any of the names is a dead copy's.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QStringList names = serverNames();
    for (const QString &name : names) {
        if (!LocalSocketName::prepare(name))
            continue;
        QLocalServer::removeServer(name);
        if (m_server->listen(name))
            break;
    }
    if (!m_server->isListening())
        qWarning().noquote() << "No later copy can bring this one to the front: cannot listen at"
                             << names.join(QStringLiteral(", ")) << "-" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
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
    if (watched == m_window && event->type() == QEvent::WindowStateChange && !m_window->isMinimized())
        m_restoreState = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    return QObject::eventFilter(watched, event);
}

bool SingleInstance::signalRunningCopy(int timeoutMs)
{
    // The running copy listens at the first name it could; a name with no socket
    // refuses at once, so trying them in order costs no time-out.
    const QByteArray token = Texts::AreYouMe.toLatin1();
    for (const QString &name : serverNames()) {
        if (!LocalSocketName::trusted(name))
            continue;
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(timeoutMs))
            continue;
        socket.write(token + '\n');
        socket.flush();
        if (socket.waitForReadyRead(timeoutMs) && socket.readLine().trimmed() == token)
            return true;
    }
    return false;
}
