#include "SingleInstance.h"

#include "platform/LocalSocketName.h"
#include "resources/Texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A caller that has not said its line within this time is let go.
constexpr int ConnectionTimeoutMs = 2000;
constexpr qsizetype MaxLineBytes = 256;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

// A socket's address; false when the path is too long for one.
bool socketAddress(const QString &name, sockaddr_un *address)
{
    const QByteArray path = QFile::encodeName(name);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

QByteArray token()
{
    return Texts::AreYouMe.toLatin1();
}

// Says the token at a name and waits for it to come back.
bool askAt(const QString &name, int timeoutMs)
{
    sockaddr_un address;
    if (!socketAddress(name, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    const QByteArray line = token() + '\n';
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && ::write(fd, line.constData(), size_t(line.size())) == line.size()) {
        QByteArray reply;
        const QDeadlineTimer deadline(timeoutMs);
        pollfd p{fd, POLLIN, 0};
        while (!reply.contains('\n') && reply.size() <= MaxLineBytes
               && ::poll(&p, 1, int(deadline.remainingTime())) > 0) {
            char buf[128];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, n);
        }
        answered = reply.left(reply.indexOf('\n')).trimmed() == token();
    }
    ::close(fd);
    return answered;
}

// One caller on the socket: reads its line, answers a copy of the program, and goes.
class Caller : public QObject
{
public:
    Caller(int fd, QObject *parent, std::function<void()> answered)
        : QObject(parent)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read, this)
        , m_answered(std::move(answered))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Caller::readSome);
        QTimer::singleShot(ConnectionTimeoutMs, this, [this] { deleteLater(); });
    }
    ~Caller() override { ::close(m_fd); }

private:
    void readSome()
    {
        char buf[128];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            finish();
            return;
        }
        m_line.append(buf, n);
        const qsizetype end = m_line.indexOf('\n');
        if (end < 0) {
            if (m_line.size() > MaxLineBytes)
                finish();
            return;
        }
        if (m_line.left(end).trimmed() == token()) {
            const QByteArray reply = token() + '\n';
            if (::write(m_fd, reply.constData(), size_t(reply.size())) == reply.size())
                m_answered();
        }
        finish();
    }
    void finish()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    QSocketNotifier m_notifier;
    std::function<void()> m_answered;
    QByteArray m_line;
};

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_serverFd >= 0) {
        delete m_incoming;
        ::close(m_serverFd);
        // Only the holder of the lock ever made the socket, so it is still ours.
        ::unlink(QFile::encodeName(m_listeningName).constData());
    }
    // The lock file stays: taking it away while another copy opens it would let
    // two copies each hold a lock of their own.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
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

bool SingleInstance::acquire()
{
    const QByteArray path = QFile::encodeName(lockFilePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held by a live copy, or there but not ours to open: either way another copy.
        if (fd >= 0)
            ::close(fd);
        signalRunningCopy();
        return false;
    }
    m_lockFd = fd;
    // Who holds it, in the form other programs' lock files take, for a person
    // looking: the lock itself is the system's.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                              + QCoreApplication::applicationName().toUtf8() + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n';
    // A half-written note is emptied again; if even that fails, the note is only
    // a note: the lock stands either way.
    if (::ftruncate(fd, 0) == 0 && ::write(fd, holder.constData(), size_t(holder.size())) != holder.size())
        [[maybe_unused]]
        const int emptied = ::ftruncate(fd, 0);

    // The lock is ours, so a socket left under any of the names is a dead copy's.
    const QStringList names = serverNames();
    for (const QString &name : names)
        if (LocalSocketName::prepare(name) && listenAt(name))
            break;
    if (m_listeningName.isEmpty())
        qWarning().noquote() << "No later copy can bring this one to the front: cannot listen at"
                             << names.join(QStringLiteral(", ")) << "-" << QString::fromLocal8Bit(std::strerror(errno));
    return true;
}

bool SingleInstance::listenAt(const QString &name)
{
    sockaddr_un address;
    if (!socketAddress(name, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(address.sun_path);
    // Only the user may call.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, 8) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    m_serverFd = fd;
    m_listeningName = name;
    m_incoming = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_incoming, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        new Caller(fd, this, [this] { comeToFront(); });
    }
}

void SingleInstance::comeToFront()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | m_restoreState);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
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
    // The running copy listens at the first name it could; a name with no socket
    // refuses at once, so trying them in order costs no time-out.
    for (const QString &name : serverNames()) {
        if (LocalSocketName::trusted(name) && askAt(name, timeoutMs))
            return true;
    }
    return false;
}
