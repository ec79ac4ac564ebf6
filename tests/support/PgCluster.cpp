/*
 * Runs a private PostgreSQL server by starting initdb and pg_ctl as child processes, and sends it
 * SQL through libpq. start() creates the data folder the first time and later only starts the
 * server again on the same files and port; stop() and start() both go through run(), which changes
 * user when the process is root. exec() opens a connection of its own from uri(), and
 * createDatabase() and createRole() are built on it, so they need a running server. A failure
 * returns false and leaves its text in m_error, which a later success does not clear.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char *Superuser = "vzadmin";
constexpr const char *OtherUser = "nobody";

// A name as an SQL identifier. Names come from the tests themselves; quoted all the same.
QString quotedName(QString name)
{
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Port 0 lets the system pick a free port. The probe closes on return, which releases the port for
// the server to bind; 0 means that no port could be had.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

PgCluster::PgCluster() = default;

PgCluster::~PgCluster()
{
    // The server has to stop while the folder still exists: pg_ctl needs the data in it, and run()
    // uses it as the working directory.
    if (m_running)
        stop();
    if (m_folder && asOtherUser()) {
        // The files belong to the other user; root removes them all the same.
        m_folder->remove();
    }
}

// Goes through the version folders from the last name to the first, so 17 is tried before 16, and
// takes the first whose initdb can be executed. Returns an empty text when there is none, which
// start() reports as an error.
QString PgCluster::binFolder()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const QString bin = versions.filePath(*it + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    return {};
}

bool PgCluster::asOtherUser() const
{
    return geteuid() == 0;
}

// The first item of command is the program, so the list must not be empty, and m_folder must
// already exist. Succeeds only on a normal exit with code 0; otherwise m_error holds the command
// and what it printed.
bool PgCluster::run(const QStringList &command, QString *output)
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (asOtherUser()) {
        // Builds "runuser -u nobody -- program args" from back to front. The "--" ends runuser's
        // own options, so that a -D or -w after it reaches the program.
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QString::fromLatin1(OtherUser));
        args.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    QProcess p;
    // Error output is merged in, so that m_error shows the reason a program gives on stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_folder->path());
    p.start(program, args);
    // The two minutes leave room for the 60 seconds pg_ctl itself may wait for the server to come
    // up.
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        m_error = QStringLiteral("%1 did not run: %2").arg(program, p.errorString());
        p.kill();
        return false;
    }
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed:\n%2").arg(command.join(QLatin1Char(' ')), text);
        return false;
    }
    return true;
}

bool PgCluster::start(bool loopbackPort)
{
    // Kept for restart(), which starts the server again with the same choice.
    m_loopback = loopbackPort;
    const QString bin = binFolder();
    if (bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL's server programs are not installed (/usr/lib/postgresql/*/bin)");
        return false;
    }
    // Only a finished initdb sets m_made. After a failed one, the next start() begins again with a
    // new folder, while a start() after stop() finds its databases and port unchanged.
    if (!m_made) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vzpg-XXXXXX"));
        if (!m_folder->isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        m_data = m_folder->filePath(QStringLiteral("data"));
        if (asOtherUser()) {
            const passwd *pw = getpwnam(OtherUser);
            if (!pw) {
                m_error = QStringLiteral("user %1 is missing").arg(QString::fromLatin1(OtherUser));
                return false;
            }
            const QByteArray path = QFile::encodeName(m_folder->path());
            // initdb runs as the other user and creates the data folder inside this one, so the
            // ownership must change before it is called.
            if (chown(path.constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_error = QStringLiteral("cannot hand the cluster folder to %1").arg(QString::fromLatin1(OtherUser));
                return false;
            }
            // The other user must be able to reach the folder through its parents
            // (a test run's own temporary folder is private to root).
            for (QDir up = QFileInfo(m_folder->path()).dir(); !up.isRoot(); up.cdUp()) {
                struct stat st
                {
                };
                const QByteArray p = QFile::encodeName(up.absolutePath());
                // Adds only the right to pass through, not to list, and only to folders of root
                // that lack it. For /tmp/vztest-a/tmp/vzpg-b the loop visits /tmp/vztest-a/tmp,
                // /tmp/vztest-a and /tmp.
                if (stat(p.constData(), &st) == 0 && !(st.st_mode & S_IXOTH) && st.st_uid == 0)
                    chmod(p.constData(), st.st_mode | S_IXOTH);
            }
        }
        if (!run({bin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-U"),
                  QString::fromLatin1(Superuser), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
            return false;
        m_made = true;
        // The port is needed even without TCP, because it is part of the socket file's name.
        m_port = freeLoopbackPort();
        // The fallback lies between 5432 and 25431: process 41234 gets 5432 + 1234 = 6666.
        if (m_port == 0)
            m_port = 5432 + int(getpid() % 20000);
    }
    // An empty listen_addresses turns TCP off and leaves just the socket that -k places in the
    // folder. Turning off fsync and full_page_writes gives up crash recovery for speed, which
    // suits data that goes with the test.
    const QString listen = m_loopback ? QStringLiteral("127.0.0.1") : QString();
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='%3' -c fsync=off -c full_page_writes=off "
                                           "-c max_connections=150")
                                .arg(m_folder->path())
                                .arg(m_port)
                                .arg(listen);
    // With -w pg_ctl returns once the server accepts connections, so callers may connect right
    // after start(). The server's own messages go to server.log, hence the log is added to m_error
    // on failure.
    if (!run({bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-l"),
              m_folder->filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options, QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")})) {
        QFile log(m_folder->filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QString::fromLocal8Bit(log.readAll());
        return false;
    }
    m_running = true;
    return true;
}

bool PgCluster::stop()
{
    if (!m_running)
        return true;
    const bool ok = run({binFolder() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                         QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop m_running stays true, so the destructor tries once more.
    if (ok)
        m_running = false;
    return ok;
}

QString PgCluster::socketFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

// libpq takes a host that begins with a slash as a socket folder, and inside a URI its slashes
// must be encoded: /tmp/vzpg-a becomes %2Ftmp%2Fvzpg-a.
QString PgCluster::uri(const QString &database, const QString &user, bool loopback) const
{
    const QString who = user.isEmpty() ? QString::fromLatin1(Superuser) : user;
    const QString host =
        loopback ? QStringLiteral("127.0.0.1") : QString::fromLatin1(QUrl::toPercentEncoding(socketFolder()));
    // Put together by hand: a percent-encoded folder would look like arg() markers.
    return QStringLiteral("postgresql://") + QString::fromLatin1(QUrl::toPercentEncoding(who)) + QLatin1Char('@') + host
           + QLatin1Char(':') + QString::number(m_port) + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(database));
}

// Several statements in one text run as a single transaction, and the status checked is that of
// the last result. An empty text counts as a failure.
bool PgCluster::exec(const QString &sql, const QString &database)
{
    PGconn *conn = PQconnectdb(uri(database).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish() frees it.
        m_error = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return false;
    }
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        m_error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(conn);
    return ok;
}

bool PgCluster::createDatabase(const QString &name)
{
    const QString quoted = quotedName(name);
    // Two calls, because neither statement may run inside the transaction that a joint text would
    // form. They go through the "postgres" database since a session cannot drop the one it is
    // connected to; FORCE ends other sessions still using the old one.
    return exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted), QStringLiteral("postgres"))
           && exec(QStringLiteral("CREATE DATABASE %1").arg(quoted), QStringLiteral("postgres"));
}

bool PgCluster::createRole(const QString &name)
{
    // Roles belong to the whole cluster, so the database used here does not matter. A role that
    // already exists makes this fail.
    return exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(quotedName(name)), QStringLiteral("postgres"));
}
