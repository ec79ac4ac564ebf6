#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// A result of a statement, owned; values as text.
class ServerResult
{
public:
    ServerResult() = default;
    explicit ServerResult(pg_result *res) : r(res) {}
    ServerResult(ServerResult &&o) noexcept : r(o.r) { o.r = nullptr; }
    ServerResult &operator=(ServerResult &&o) noexcept;
    ~ServerResult();
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArrayView value(int row, int column) const;
    // The command's tag as the server gave it ("COMMIT", "ROLLBACK", ...).
    QByteArray commandTag() const;
    QByteArray columnName(int column) const;

private:
    pg_result *r = nullptr;
};

// What a statement given to runStatement() has to end in: a command done or rows
// returned, or the server waiting for the rows of a `COPY ... FROM STDIN`.
enum class ServerExpect { Done, CopyIn };

// Runs one statement on a connection of libpq's own (the schema's, the copy
// tool's), its parameters bound as text (a null pointer for NULL) when there are
// any; without them the text may hold several statements. False when it ended
// otherwise than `expect` says, with *error (when given) the server's message.
// The result is handed to *result when that is given.
bool runStatement(pg_conn *conn, const char *sql, QString *error, ServerResult *result = nullptr,
                  const std::vector<const char *> &params = {}, ServerExpect expect = ServerExpect::Done);

// One connection to a directory on a PostgreSQL server through libpq. Every
// statement is sent with its parameters bound (as text); nothing the user typed
// is ever spliced into SQL. Errors come back as the program's own Russian texts:
// a broken connection is told apart from a refused right and from any other
// refusal, and no text ever holds the password of the connection string.
class ServerConnection
{
public:
    ServerConnection() = default;
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // Connects to a libpq URI or connection string; waits at most
    // `connectTimeoutSeconds` for the server unless the string sets its own.
    // False with *error set (the program's words and libpq's reason) otherwise.
    bool open(const QString &uri, int connectTimeoutSeconds, QString *error);
    void close();
    bool isOpen() const { return m_conn != nullptr && !m_opening; }

    // Connecting without waiting: startOpen() begins, and continueOpen() goes on
    // each time socket() is ready for what the last step said it waits for.
    // No step blocks; the caller keeps the time (libpq does not, this way).
    enum class Opening { WaitRead, WaitWrite, Done, Failed };
    Opening startOpen(const QString &uri, int connectTimeoutSeconds, QString *error);
    Opening continueOpen(QString *error);
    // The connection broke: the statement that found it out failed, and so does
    // every later one.
    bool broken() const;
    int socket() const;
    int backendPid() const;
    // "user@host/database"; a host given as a socket folder shows as "localhost".
    QString displayName() const;

    // A parameter: text, or NULL.
    struct Value
    {
        QByteArray text;
        bool null = false;
    };
    using Result = ServerResult;
    // Runs a statement with `$1`.. `$n` bound to `params` (types left to the
    // server, which infers them from the statement). Raises DataSourceError with
    // `context` added when the server refuses or the connection breaks.
    Result run(const QByteArray &sql, const std::vector<Value> &params, const QString &context = QString());
    // The number of columns the statement returns, asked of the server without
    // running it (0 for one that returns none).
    int columnsOf(const QByteArray &sql, int paramCount);
    // Runs "COPY ... TO STDOUT" and hands every data row (text format, its final
    // line feed included) to `row`, which returns false to stop keeping rows (the
    // rest is read and dropped). Raises DataSourceError as run() does.
    void copyOut(const QByteArray &sql, const std::function<bool(QByteArrayView row)> &row);

    // Reads what the server sent meanwhile without waiting; raises
    // DataSourceError when the connection broke.
    void consumeInput();
    // A descriptor that is readable while notifications wait: those on the
    // socket, and those that arrived along with the answer to a statement of
    // ours (libpq has read them off the socket already). The same for the
    // object's life, also across reconnections.
    int notificationFd();
    // Takes the next notification that arrived; false when none is waiting.
    struct Notification
    {
        int pid = 0;
        QByteArray channel;
        QByteArray payload;
    };
    bool nextNotification(Notification *n);

    // The error text of a failed statement or connection, without the password.
    QString describeFailure(pg_result *r, const QString &context) const;
    // A message of libpq with every copy of the password and of the connection
    // string taken out.
    static QString withoutSecrets(const QString &message, const QString &uri);
    // The password a connection string holds as libpq reads it (empty when it
    // holds none), or nothing when libpq does not understand the string.
    static std::optional<QString> passwordIn(const QString &conninfo);

    // An address libpq cannot read, as it may be shown: of a URI the scheme and
    // the user name, then "…"; of anything else "…" alone. Whatever follows the
    // user name may be a password.
    static QString addressShownSafely(const QString &conninfo);
    // Whether libpq reads the string as it was meant: it parses, and no part of
    // a URI's password would be read as its host.
    static bool understood(const QString &conninfo);

    // Told when a statement found the connection broken, before it raises.
    std::function<void()> onBroken;

    // Keeps the program going while a statement waits for its answer. Without
    // one, run() blocks until the server answers.
    class AnswerWait
    {
    public:
        virtual ~AnswerWait() = default;
        // A statement has gone to the server.
        virtual void sent() = 0;
        // Returns once `fd` may be readable (or sooner: the answer is looked for
        // again each time).
        virtual void waitReadable(int fd) = 0;
        // The statement's answer is in, or the connection broke.
        virtual void answered() = 0;
    };
    void setAnswerWait(AnswerWait *wait) { m_answerWait = wait; }
    // A statement has been sent and its answer is not in yet.
    bool waitingForAnswer() const { return m_inFlight; }

    // The program's texts for the two failures a user can do something about.
    static QString connectionLostText();
    static QString noRightText();
    // A row lock of another session outlasted the wait for it.
    static QString recordHeldText();

private:
    // The shape of a statement, asked once per connection.
    struct Described
    {
        QByteArray sql;
        int columns = 0;
    };
    const Described &described(const QByteArray &sql, int paramCount);
    [[noreturn]] void raise(pg_result *r, const QString &context);
    // A statement sent, its answer waited for through m_answerWait; the first
    // failure of its results, or the last result.
    pg_result *runWaiting(const QByteArray &sql, int count, const char *const *values, const int *lengths);
    // No statement may start while another waits for its answer.
    void refuseWhileWaiting(const QString &context) const;

    // Notifications libpq read along with the answer to a statement are kept
    // here, and the wake-up descriptor is set, so that the GUI hears of them.
    void keepNotifications();
    void watchSocket();

    // The settings every connection starts with, the address last.
    struct Keywords;
    Opening opened(QString *error);
    QString openFailure() const;

    pg_conn *m_conn = nullptr;
    bool m_opening = false;
    QString m_uri;
    std::deque<Notification> m_waiting;
    int m_epoll = -1;
    int m_wake = -1;
    int m_watched = -1;
    bool m_reading = false; // the statement that failed only reads
    std::vector<Described> m_described;
    AnswerWait *m_answerWait = nullptr;
    bool m_inFlight = false;
};
