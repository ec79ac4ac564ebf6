/*
 * Carries statements to a PostgreSQL server over one libpq connection and turns failures into the
 * program's texts. A successful open(), or startOpen() followed by continueOpen(), ends in
 * opened(), which registers the socket for notifications; run(), described() and copyOut() then
 * share that connection and pass failures to raise(), which throws. Notifications read in along
 * with answers move to m_waiting, and an eventfd joined with the socket in one epoll set makes
 * them visible from outside. close() empties what belongs to one connection but keeps the two
 * descriptors, so the object can be opened again.
 */
#include "ServerConnection.h"

#include "LibPq.h"

#include "DataSourceError.h"
#include "resources/ServerDataTexts.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// What the server's refusal means to the user, by its SQLSTATE.
QString describeState(const QByteArray &state, bool reading)
{
    if (state == "42501")
        return reading ? ServerDataTexts::NoReadRight : ServerConnection::noRightText();
    if (state == "22001")
        return ServerDataTexts::ServerTextTooLong;
    if (state == "42P01" || state == "42703")
        return ServerDataTexts::NoDirectoryOrShape;
    // The first two characters of an SQLSTATE are its class, so 23505 (duplicate key) and 23503
    // (foreign key) both end here.
    if (state.startsWith("23"))
        return ServerDataTexts::RuleBroken;
    if (state == "55P03")
        return ServerConnection::recordHeldText();
    // 57014 is a cancelled statement, while the 57P codes below, such as 57P01 for a server
    // shutting down, count as a lost connection.
    if (state == "57014")
        return reading ? ServerDataTexts::ReadTimedOut : ServerDataTexts::WriteTimedOut;
    if (state == "40001" || state == "40P01")
        return ServerDataTexts::BusyRetry;
    if (state.startsWith("08") || state.startsWith("57P"))
        return ServerConnection::connectionLostText();
    if (state == "25P02")
        return ServerDataTexts::GroupAborted;
    return ServerDataTexts::ServerFailed;
}

} // namespace

QString ServerConnection::connectionLostText()
{
    return ServerDataTexts::ConnectionLost;
}

QString ServerConnection::recordHeldText()
{
    return ServerDataTexts::RecordLocked;
}

QString ServerConnection::noRightText()
{
    return ServerDataTexts::NoEditRight;
}

// close() goes first because it still uses both descriptors; `::close` is the system call, not the
// member.
ServerConnection::~ServerConnection()
{
    close();
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wake >= 0)
        ::close(m_wake);
}

int ServerConnection::notificationFd()
{
    if (m_epoll < 0) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_epoll >= 0 && m_wake >= 0) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = m_wake;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
        }
        // A connection opened before this first call is not registered yet: watchSocket() returned
        // early for want of an epoll set.
        watchSocket();
    }
    return m_epoll;
}

void ServerConnection::watchSocket()
{
    if (m_epoll < 0)
        return;
    const int fd = socket();
    // close() resets m_watched, so a new connection that happens to get the old descriptor number
    // is still added.
    if (fd == m_watched)
        return;
    if (m_watched >= 0)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_watched, nullptr);
    m_watched = -1;
    if (fd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) == 0)
            m_watched = fd;
    }
}

// Called once a statement's results are read: libpq may then hold notifications that no longer
// make the socket readable.
void ServerConnection::keepNotifications()
{
    if (!m_conn)
        return;
    bool kept = false;
    while (PGnotify *note = PQnotifies(m_conn)) {
        m_waiting.push_back({note->be_pid, QByteArray(note->relname), QByteArray(note->extra)});
        PQfreemem(note);
        kept = true;
    }
    // One write serves the whole batch: the eventfd stays readable until a read sets its counter
    // back to 0. It takes 8 bytes at a time, hence quint64.
    if (kept && m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
}

ServerResult &ServerResult::operator=(ServerResult &&o) noexcept
{
    if (this != &o) {
        PQclear(r);
        r = o.r;
        o.r = nullptr;
    }
    return *this;
}

ServerResult::~ServerResult()
{
    PQclear(r);
}

int ServerResult::rows() const
{
    return r ? PQntuples(r) : 0;
}

int ServerResult::columns() const
{
    return r ? PQnfields(r) : 0;
}

bool ServerResult::isNull(int row, int column) const
{
    return PQgetisnull(r, row, column) != 0;
}

// The bytes belong to the result, so the view must not outlive it. NULL gives a null view, an
// empty text a view of length 0 that is not null.
QByteArrayView ServerResult::value(int row, int column) const
{
    if (PQgetisnull(r, row, column))
        return {};
    return QByteArrayView(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

QByteArray ServerResult::commandTag() const
{
    return r ? QByteArray(PQcmdStatus(r)) : QByteArray();
}

QByteArray ServerResult::columnName(int column) const
{
    return QByteArray(PQfname(r, column));
}

bool runStatement(pg_conn *conn, const char *sql, QString *error, ServerResult *result,
                  const std::vector<const char *> &params, ServerExpect expect)
{
    pg_result *r = params.empty()
                       ? PQexec(conn, sql)
                       : PQexecParams(conn, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    // A null result, which libpq returns when it is out of memory, reads as PGRES_FATAL_ERROR and
    // so counts as a failure.
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = expect == ServerExpect::CopyIn ? status == PGRES_COPY_IN
                                                   : status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error)
        *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    // A failed result is handed over too, so the caller can still inspect it; without a taker it
    // is freed here.
    if (result)
        *result = ServerResult(r);
    else
        PQclear(r);
    return ok;
}

std::optional<QString> ServerConnection::passwordIn(const QString &conninfo)
{
    // libpq does the parsing, so both the URI and the key=value form work, and percent-encoding in
    // a URI is already decoded in the password returned.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    if (!options)
        return std::nullopt;
    QString password;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val)
            password = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return password;
}

QString ServerConnection::withoutSecrets(const QString &message, const QString &uri)
{
    // The whole string goes first: with the password inside it already replaced, it would no
    // longer match, and its other parts would stay in the message.
    QString text = message;
    if (!uri.isEmpty())
        text.replace(uri, QStringLiteral("…"));
    // The password as libpq reads it from the string, wherever it is repeated.
    const QString secret = passwordIn(uri).value_or(QString());
    // An empty search text matches at every position, so replacing it would scatter marks through
    // the message.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("…"));
    // And in whatever form a malformed string might have been echoed.
    static const QRegularExpression userInfo(QStringLiteral("(://[^:/@\\s]*):[^@\\s]*@"));
    // Covers a quoted value with spaces as well as a bare word: `password = 'a b' host=db` becomes
    // `password = … host=db`.
    static const QRegularExpression keyword(QStringLiteral("(password\\s*=\\s*)('[^']*'|\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    text.replace(userInfo, QStringLiteral("\\1:…@"));
    text.replace(keyword, QStringLiteral("\\1…"));
    // libpq indents a message's further lines with a tab, which a label shows as
    // a wide gap.
    static const QRegularExpression indent(QStringLiteral("\n[ \t]+"));
    text.replace(indent, QStringLiteral("\n"));
    return text;
}

bool ServerConnection::understood(const QString &conninfo)
{
    if (!passwordIn(conninfo))
        return false;
    // libpq ends a URI's user part at its first '@' or '/': a password that
    // holds either unencoded would be read in part as the host, and the host
    // is quoted by libpq's reasons. Such a URI is not read at all.
    static const QRegularExpression scheme(QStringLiteral("^\\s*postgres(?:ql)?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = scheme.match(conninfo);
    if (!m.hasMatch())
        return true;
    const QString rest = conninfo.mid(m.capturedEnd()).section(QLatin1Char('?'), 0, 0);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    // `ann:a@b@db/x` fails for its two '@', `ann:a/b@db/x` for the '/' ahead of the '@';
    // `ann:a%40b@db/x` passes, and so does an address with no '@'.
    return at < 0 || (rest.count(QLatin1Char('@')) == 1 && !rest.left(at).contains(QLatin1Char('/')));
}

QString ServerConnection::addressShownSafely(const QString &conninfo)
{
    static const QRegularExpression uriUser(QStringLiteral("^\\s*(postgres(?:ql)?://)([^:@/?\\s]*)[:@]"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = uriUser.match(conninfo);
    if (m.hasMatch() && conninfo.indexOf(QLatin1Char('@'), m.capturedStart(2)) >= 0)
        return m.captured(1) + m.captured(2) + QStringLiteral("…");
    static const QRegularExpression scheme(QStringLiteral("^\\s*(postgres(?:ql)?://)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch s = scheme.match(conninfo);
    return s.hasMatch() ? s.captured(1) + QStringLiteral("…") : QStringLiteral("…");
}

// Keywords before the string are defaults: the string's own settings win. A
// server that vanishes without closing the connection (a cable pulled, a machine
// gone) is noticed within about half a minute, not hours later. The texts go both
// ways in UTF-8, whatever the database's own encoding: that keyword comes after
// the string, so that the string cannot change it.
struct ServerConnection::Keywords
{
    Keywords(const QString &uri, int connectTimeoutSeconds)
        : timeout(QByteArray::number(connectTimeoutSeconds))
        , dbname(uri.toUtf8())
    {
        // These slots point into timeout and dbname, so the object must live until the connect
        // call returns; libpq keeps its own copies. Index 6 has to line up with "dbname" in
        // keywords.
        values[0] = timeout.constData();
        values[6] = dbname.constData();
    }
    QByteArray timeout;
    QByteArray dbname;
    const char *const keywords[9] = {"connect_timeout",  "keepalives_idle",  "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout", "fallback_application_name",
                                     "dbname",           "client_encoding",  nullptr};
    // Keep both arrays in step, including the null that ends them. Probing starts after 15 idle
    // seconds and gives up after 3 probes 5 seconds apart: 15 + 3 × 5 = 30, the same as
    // tcp_user_timeout's 30000 milliseconds.
    const char *values[9] = {nullptr, "15", "5", "3", "30000", "vantorZARNE", nullptr, "UTF8", nullptr};
};

// Has to run before close(), because the reason is read from m_conn. With no connection object at
// all, the reason is the one LibPq gives.
QString ServerConnection::openFailure() const
{
    const QString reason = m_conn ? withoutSecrets(utf8(PQerrorMessage(m_conn)), m_uri) : LibPq::missingReason();
    return errorText(ServerDataTexts::CannotConnect, QString(), reason);
}

ServerConnection::Opening ServerConnection::opened(QString *error)
{
    m_opening = false;
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        // The server's notices ("... does not exist, skipping") are for people
        // at a console, not for the program's users.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
        watchSocket();
        return Opening::Done;
    }
    if (error)
        *error = openFailure();
    close();
    return Opening::Failed;
}

bool ServerConnection::open(const QString &uri, int connectTimeoutSeconds, QString *error)
{
    close();
    m_uri = uri;
    if (LibPq::available() && !understood(uri)) {
        // libpq's reason would quote the part it could not read: perhaps the password.
        if (error)
            *error = errorText(ServerDataTexts::CannotConnect, QString(),
                               ServerDataTexts::AddressMalformed.arg(addressShownSafely(uri)));
        return false;
    }
    const Keywords k(uri, connectTimeoutSeconds);
    // The last argument tells libpq to expand dbname, which is why a whole URI or connection
    // string can be passed in that slot.
    m_conn = PQconnectdbParams(k.keywords, k.values, 1);
    return opened(error) == Opening::Done;
}

ServerConnection::Opening ServerConnection::startOpen(const QString &uri, int connectTimeoutSeconds, QString *error)
{
    close();
    m_uri = uri;
    if (LibPq::available() && !understood(uri)) {
        if (error)
            *error = errorText(ServerDataTexts::CannotConnect, QString(),
                               ServerDataTexts::AddressMalformed.arg(addressShownSafely(uri)));
        return Opening::Failed;
    }
    const Keywords k(uri, connectTimeoutSeconds);
    m_conn = PQconnectStartParams(k.keywords, k.values, 1);
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
        return opened(error);
    // Until opened() or close() clears this flag, isOpen() answers false although m_conn is set.
    m_opening = true;
    return Opening::WaitWrite; // libpq's first step waits for the socket to be writable
}

ServerConnection::Opening ServerConnection::continueOpen(QString *error)
{
    if (!m_conn || !m_opening)
        return opened(error);
    // The socket may change between steps, as when libpq tries the host's next address, so the
    // caller has to ask socket() anew after each one.
    switch (PQconnectPoll(m_conn)) {
    case PGRES_POLLING_READING: return Opening::WaitRead;
    case PGRES_POLLING_WRITING: return Opening::WaitWrite;
    case PGRES_POLLING_OK: return opened(error);
    default:
        m_opening = false;
        if (error)
            *error = openFailure();
        close();
        return Opening::Failed;
    }
}

void ServerConnection::close()
{
    // Taken out of the set while still open: after PQfinish() the number may already belong to
    // another file.
    if (m_watched >= 0 && m_epoll >= 0)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_watched, nullptr);
    m_watched = -1;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_opening = false;
    m_described.clear();
    m_waiting.clear();
    if (m_wake >= 0) {
        quint64 count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
    }
}

bool ServerConnection::broken() const
{
    return !m_conn || PQstatus(m_conn) == CONNECTION_BAD;
}

int ServerConnection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

int ServerConnection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

QString ServerConnection::displayName() const
{
    if (!m_conn)
        return {};
    QString host = QString::fromUtf8(PQhost(m_conn));
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        host = QStringLiteral("localhost");
    return QString::fromUtf8(PQuser(m_conn)) + QLatin1Char('@') + host + QLatin1Char('/')
           + QString::fromUtf8(PQdb(m_conn));
}

QString ServerConnection::describeFailure(pg_result *r, const QString &context) const
{
    QString msg;
    QString detail;
    if (broken()) {
        // libpq's own words (in English) add nothing a user could act on.
        msg = connectionLostText();
    } else {
        const QByteArray state(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
        msg = describeState(state, m_reading);
        // A wait given up on is told in the program's words alone.
        if (state == "55P03" || state == "57014")
            return errorText(msg, context);
        detail = r ? utf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (detail.isEmpty())
            detail = withoutSecrets(utf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)), m_uri);
    }
    return errorText(msg, context, detail);
}

// Takes ownership of r, which may be null, and leaves only by throwing.
void ServerConnection::raise(pg_result *r, const QString &context)
{
    // The text is composed first, while r is still valid and before onBroken can change the
    // connection.
    const QString msg = describeFailure(r, context);
    PQclear(r);
    if (broken()) {
        if (onBroken)
            onBroken();
    } else {
        keepNotifications();
    }
    throw DataSourceError(msg);
}

void ServerConnection::refuseWhileWaiting(const QString &context) const
{
    // libpq handles one statement at a time, and waitReadable() may let other code of the program
    // run and reach this same object.
    if (m_inFlight)
        throw DataSourceError(errorText(ServerDataTexts::StillAnswering, context));
}

pg_result *ServerConnection::runWaiting(const QByteArray &sql, int count, const char *const *values, const int *lengths)
{
    // Nothing is in flight after a failed send, so neither sent() nor answered() is called; run()
    // sees the null as a fatal status and raises.
    if (!PQsendQueryParams(m_conn, sql.constData(), count, nullptr, values, lengths, nullptr, 0))
        return nullptr;
    m_inFlight = true;
    m_answerWait->sent();
    // A connection in blocking mode has sent the whole statement already; the
    // answer is read as it comes, whenever the socket has some of it.
    while (PQisBusy(m_conn) && PQsocket(m_conn) >= 0) {
        m_answerWait->waitReadable(PQsocket(m_conn));
        // Closed meanwhile: the statement's answer is nobody's now.
        if (!m_conn) {
            m_inFlight = false;
            m_answerWait->answered();
            return nullptr;
        }
        if (!PQconsumeInput(m_conn))
            break;
    }
    pg_result *kept = nullptr;
    // Results have to be drained until null, or libpq refuses the next statement.
    while (pg_result *r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        const bool keptFailed =
            kept && PQresultStatus(kept) != PGRES_COMMAND_OK && PQresultStatus(kept) != PGRES_TUPLES_OK;
        // A success arriving after a failure is dropped, so that run() still sees the failure.
        if (keptFailed && !failed) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
        if (PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    m_inFlight = false;
    m_answerWait->answered();
    return kept;
}

ServerConnection::Result ServerConnection::run(const QByteArray &sql, const std::vector<Value> &params,
                                               const QString &context)
{
    refuseWhileWaiting(context);
    // Matched exactly, capitals and space included: a statement starting with WITH counts as a
    // write in the error texts.
    m_reading = sql.startsWith("SELECT ") || sql.startsWith("COPY ");
    if (!m_conn)
        throw DataSourceError(errorText(connectionLostText(), context));
    // Both arrays borrow from params, which has to stay unchanged until the answer is in. An empty
    // text still has a non-null pointer and arrives as '', so NULL needs its own flag.
    std::vector<const char *> values(params.size());
    std::vector<int> lengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        values[i] = params[i].null ? nullptr : params[i].text.constData();
        lengths[i] = int(params[i].text.size());
    }
    pg_result *r = m_answerWait ? runWaiting(sql, int(params.size()), values.data(), lengths.data())
                                : PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, values.data(),
                                               lengths.data(), nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        raise(r, context);
    keepNotifications();
    return Result(r);
}

int ServerConnection::columnsOf(const QByteArray &sql, int paramCount)
{
    return described(sql, paramCount).columns;
}

// The reference returned holds only until another statement is described or close() empties the
// cache. The text alone is the key: paramCount is not compared, so it must be the same whenever
// the statement is.
const ServerConnection::Described &ServerConnection::described(const QByteArray &sql, int paramCount)
{
    refuseWhileWaiting(QString());
    m_reading = sql.startsWith("SELECT ");
    for (const Described &p : m_described)
        if (p.sql == sql)
            return p;
    if (!m_conn)
        throw DataSourceError(connectionLostText());
    // The unnamed statement: described, never kept on the server.
    pg_result *r = PQprepare(m_conn, "", sql.constData(), paramCount, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        raise(r, QString());
    PQclear(r);
    r = PQdescribePrepared(m_conn, "");
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        raise(r, QString());
    Described p{sql, PQnfields(r)};
    PQclear(r);
    keepNotifications();
    m_described.push_back(p);
    return m_described.back();
}

void ServerConnection::copyOut(const QByteArray &sql, const std::function<bool(QByteArrayView row)> &row)
{
    refuseWhileWaiting(QString());
    m_reading = true;
    if (!m_conn)
        throw DataSourceError(connectionLostText());
    pg_result *r = PQexecParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COPY_OUT)
        raise(r, QString());
    PQclear(r);
    bool keep = true;
    for (;;) {
        char *buffer = nullptr;
        // -1 ends the data and -2 reports an error; both leave the loop, and the results read
        // below tell which it was.
        const int n = PQgetCopyData(m_conn, &buffer, 0);
        if (n < 0)
            break;
        // Reading goes on after `row` declines, because the connection takes no other statement
        // until the copy has been drained.
        if (keep)
            keep = row(QByteArrayView(buffer, n));
        PQfreemem(buffer);
    }
    // The end of the copy, or why it ended early.
    bool failed = false;
    pg_result *failure = nullptr;
    while ((r = PQgetResult(m_conn))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed) {
            failed = true;
            failure = r;
            continue;
        }
        PQclear(r);
    }
    // A connection that broke without a failed result raises with null, which describeFailure()
    // accepts.
    if (failed || broken())
        raise(failure, QString());
    keepNotifications();
}

void ServerConnection::consumeInput()
{
    // One read silences the signal for all kept notifications, so the caller has to go on with
    // nextNotification() until it returns false, or entries may sit in m_waiting unannounced.
    if (m_wake >= 0) {
        quint64 count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
    }
    if (!m_conn || !PQconsumeInput(m_conn) || broken())
        raise(nullptr, QString());
    // A server that goes away says so first, which libpq takes for a notice;
    // the end of the connection follows right behind. Still readable after
    // everything was read means that end.
    for (int i = 0; i < 3; ++i) {
        // With a timeout of 0 poll only asks and does not wait; a count other than 1 means nothing
        // more is pending, and the loop ends.
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&p, 1, 0) != 1)
            break;
        if (!PQconsumeInput(m_conn) || broken())
            raise(nullptr, QString());
    }
}

bool ServerConnection::nextNotification(Notification *n)
{
    // Kept notifications were read in earlier, so they go out first to preserve the order.
    if (!m_waiting.empty()) {
        *n = m_waiting.front();
        m_waiting.pop_front();
        return true;
    }
    if (!m_conn)
        return false;
    // PQnotifies() looks only at what libpq has already read; consumeInput() has to fetch new data
    // first.
    PGnotify *note = PQnotifies(m_conn);
    if (!note)
        return false;
    n->pid = note->be_pid;
    n->channel = QByteArray(note->relname);
    n->payload = QByteArray(note->extra);
    PQfreemem(note);
    return true;
}
