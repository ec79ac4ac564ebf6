/*
 * Follows one source of directory rows, a file or a server, and passes each newly read state to
 * the handler. A single timer serves both: for a file it ticks steadily and compares the file's
 * identity with the one last read, for a server it fires once per reconnection attempt. Set the
 * handler and the intervals before start: the first reading may hand rows on at once, and handOn
 * drops them when there is no handler.
 */
#include "WebDirectory.h"

#include "data/DataSourceError.h"
#include "data/DirectorySnapshot.h"
#include "data/DirectoryStore.h"

#include <QFile>
#include <cstdio>
#include <sys/stat.h>

WebDirectory::WebDirectory(const QString &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_server(namesServer(source))
{
    // Single shot for a server, because serverLost arms the next attempt itself with a new wait.
    m_timer.setSingleShot(m_server);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_server ? connectServer() : poll(); });
}

// Defined here, where DirectoryStore is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
WebDirectory::~WebDirectory() = default;

bool WebDirectory::namesServer(const QString &source)
{
    return source.startsWith(QLatin1String("postgresql://")) || source.startsWith(QLatin1String("postgres://"));
}

void WebDirectory::setIntervals(int pollMs, int retryMs)
{
    // The floor of 10 ms keeps a zero interval from making the timer fire on every pass of the
    // event loop.
    m_pollMs = qMax(10, pollMs);
    m_firstRetryMs = m_retryMs = qMax(10, retryMs);
}

void WebDirectory::say(const QString &line)
{
    // The same trouble is told once, not at every look.
    if (line == m_lastNote)
        return;
    // Only the last line is remembered, so a trouble that returns after a different message is
    // told again.
    m_lastNote = line;
    std::fprintf(stderr, "vzweb: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool WebDirectory::start(QString *error)
{
    if (m_server) {
        m_store = makeDirectoryStore(m_source, QString());
        // The store follows the server's notifications by itself and says when
        // other users' changes are in its rows.
        connect(m_store.get(), &DirectoryStore::othersChanged, this, [this](const DirectoryStore::OtherChanges &c) {
            if (c.records > 0 || c.readAgain)
                handOn(m_store->directory());
        });
        connect(m_store.get(), &DirectoryStore::connectionBroken, this,
                [this] { serverLost(QStringLiteral("the connection to the server broke")); });
        // A failure here still lets start return true: serverLost has armed the timer, and the
        // rows come with a later attempt.
        connectServer();
        return true;
    }
    if (!QFile::exists(m_source)) {
        *error = QStringLiteral("no directory file %1").arg(m_source);
        return false;
    }
    readFile();
    m_timer.start(m_pollMs);
    return true;
}

void WebDirectory::handOn(DirectoryRows rows)
{
    if (m_handler)
        m_handler(std::move(rows));
}

// --- a file ---

WebDirectory::Identity WebDirectory::identityOf(const QString &path)
{
    // When stat fails, the default identity has size -1, which no existing file has, so a file
    // that appears or vanishes counts as changed.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

void WebDirectory::poll()
{
    const Identity now = identityOf(m_source);
    // m_retry forces a reading even of an unchanged file: another program letting go of it need
    // not alter its size or times.
    if (m_retry || !(now == m_read))
        readFile();
}

void WebDirectory::readFile()
{
    // Taken before the reading: if the file is written meanwhile, the stored identity is already
    // out of date and the next poll reads again. Taken afterwards, it would hide that change.
    const Identity before = identityOf(m_source);
    DirectoryRows rows;
    QString why;
    const DirectorySnapshot::Result r = DirectorySnapshot::read(m_source, rows, &why);
    using R = DirectorySnapshot::Result;
    m_retry = r != R::Read;
    if (r == R::Read) {
        m_read = before;
        say(QStringLiteral("directory read: %1 records").arg(rows.rowCount()));
        handOn(std::move(rows));
        return;
    }
    // The file stays what it was for us: the rows already read are served until
    // a reading succeeds.
    m_read = before;
    switch (r) {
    case R::Busy:
        say(QStringLiteral("the directory file is held by another program; serving the records read before"));
        break;
    case R::Missing: say(QStringLiteral("the directory file is missing; serving the records read before")); break;
    case R::NotADirectory:
        say(QStringLiteral("the file is not a directory (%1); serving the records read before").arg(why));
        break;
    default: say(QStringLiteral("the directory file cannot be read (%1)").arg(why));
    }
}

// --- a server ---

void WebDirectory::connectServer()
{
    try {
        // Connected again on purpose: after a loss a reading alone answers from
        // the rows read before.
        m_store->connectStore();
        const DirectoryStore::LoadState state = m_store->loadDirectory();
        if (state != DirectoryStore::LoadState::Ready) {
            // A server that answers but gives no usable directory is treated like a lost one, so
            // it is asked again later.
            serverLost(state == DirectoryStore::LoadState::OverLimit
                           ? QStringLiteral("the directory on the server has too many records")
                           : QStringLiteral("the server holds no directory of the expected shape"));
            return;
        }
    } catch (const DataSourceError &e) {
        serverLost(e.message());
        return;
    }
    // The wait goes back to its first value only after a complete reading, not after a mere
    // connection.
    m_retryMs = m_firstRetryMs;
    say(QStringLiteral("directory read from the server: %1 records").arg(m_store->directory().rowCount()));
    handOn(m_store->directory());
}

void WebDirectory::serverLost(const QString &why)
{
    // The message is the data layer's, which never holds a password.
    say(QStringLiteral("the directory server cannot be read: %1; trying again")
            .arg(QString(why).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    // With a first wait of 1000 ms the waits are 1000, 2000, 4000, 8000, 16000 and then 30000.
    // Starting a timer that already runs restarts it, so two losses in a row lead to one attempt.
    m_timer.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, 30000);
}
