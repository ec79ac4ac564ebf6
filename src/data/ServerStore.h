#pragma once

#include "DirectoryStore.h"
#include "ServerConnection.h"

#include <QElapsedTimer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;
class ServerResult;

// The directory kept on a PostgreSQL server (tables zarne and options), shared
// with other users. The whole table is read into memory at once by COPY and kept
// current by the notifications the server's trigger sends on channel vz_changes
// for every change; writes are conditional, so that another user's change is
// reported, never overwritten. No password is ever stored or shown: the address
// as given goes to libpq, and what the program shows is "user@host/database".
class ServerStore : public DirectoryStore, private ServerConnection::AnswerWait
{
    Q_OBJECT
public:
    // `uri`: a libpq connection URI, as the setting Options/databaseServer holds it.
    explicit ServerStore(const QString &uri, QObject *parent = nullptr);
    ~ServerStore() override;

    const QString &uri() const { return m_uri; }

    // Connects to `uri` once and describes the outcome in the program's words
    // ("user@host/database" and the rights, or why not); for the settings dialog.
    static bool testServer(const QString &uri, QString *description);

    bool connectStore() override;
    void disconnectStore() override;
    // Follows libpq's steps of connecting on a socket notifier, within the
    // connect timeout the program keeps itself.
    void connectInBackground() override;
    bool isConnected() const override { return m_open; }
    bool connectionLost() const override { return m_lost; }
    QString displayName() const override { return m_name; }
    void setEventsGoOnWhileWaiting(bool on) override;
    bool waitingForAnswer() const override { return m_pg && m_pg->waitingForAnswer(); }
    // How long a statement waits for its answer before waitingForServer says so.
    static constexpr int SayWaitingAfterMs = 300;
    Rights rights() const override { return m_open ? m_rights : Rights{false, false, {}}; }
    bool sharedWithOthers() const override { return true; }

    LoadState loadDirectory(const std::function<void(int done, int total)> &progress = {}) override;
    DirectoryRows &directory() override { return m_directory; }
    DirectoryRows::Batch matchingRows(const DirectoryQuery &query, int limit, bool *connected) override;
    void readOptions(QString *version, QString *thanks) override;

    WriteResult updateField(int id, int gridColumn, const QString &text, const QString &expected) override;
    int insertRecord(int gridColumn, const QString &text) override;
    Outcome deleteRecord(int id) override;
    void beginGroup() override;
    void commitGroup() override;
    void rollbackGroup() override;
    bool inGroup() const override { return m_inGroup; }

    void takeOthersChanges() override;

    bool writeCopy(const QString &file, QString *error) override;
    bool replaceFrom(const QString &file, QString *error) override;

    // How long a statement waits for a record another session holds, and for
    // the server's answer at all, before it gives up and nothing is stored; a
    // connection open now takes them at once. Tests shorten them.
    static constexpr int LockTimeoutMs = 3000;
    static constexpr int StatementTimeoutMs = 30000;
    void setTimeouts(int lockMs, int statementMs);
    // How long a connection made in the background waits for the server.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }

    // The socket on which the server's notifications arrive, -1 while there is
    // no connection; it stays the same number across reconnections.
    int notificationSocket() const;

private:
    // While a statement waits for its answer, the event loop runs without user
    // input, and the notifications wait.
    void sent() override;
    void waitReadable(int fd) override;
    void answered() override;
    bool m_eventsGoOn = false;
    bool m_saidWaiting = false;
    QElapsedTimer m_waitClock;

    // The connection broke: everything that depended on it is let go.
    void lost();
    ServerConnection &server(const QString &context);
    LoadState readAll(const std::function<void(int done, int total)> &progress);
    WriteResult conditionalUpdate(int id, const QString &text, int field, const QString *expected);
    void written(int id);
    // Brings the records `ids` of the copy in memory up to date with the server.
    int refresh(const std::vector<int> &ids);
    // Applies other users' notifications waiting on the connection.
    void absorb();
    // After a group that was not stored: the rows it wrote are read again as
    // they are stored now (or the copy is let go when that fails). Never raises.
    void restoreAfterRollback();
    void watchSocket();

    void applyTimeouts();
    ServerConnection &connection();
    // What connecting does once libpq has a connection: the timeouts, the
    // rights and the tables' shape, listening. Raises DataSourceError.
    bool finishConnect();
    void followOpening(int step);
    void endOpening();
    QSocketNotifier *m_openingNotifier = nullptr;
    QTimer *m_openingTimer = nullptr;
    bool m_connecting = false;
    int m_connectTimeoutMs = 10000;
    // What became of a transaction whose COMMIT lost its answer, asked on a new
    // connection; Unknown while the server cannot be asked.
    enum class CommitOutcome { Committed, Aborted, Unknown };
    CommitOutcome lookUpCommit(const QByteArray &transaction);
    static constexpr int LookUpAttempts = 20;
    static constexpr int LookUpPauseMs = 50;

    QString m_uri;
    int m_lockTimeoutMs = LockTimeoutMs;
    int m_statementTimeoutMs = StatementTimeoutMs;
    std::unique_ptr<ServerConnection> m_pg;
    QSocketNotifier *m_notifier = nullptr;
    DirectoryRows m_directory;
    // A table over the record limit as read for the last answer, kept until
    // any change is heard, so that a quick search does not read it per keystroke.
    DirectoryRows m_large;
    bool m_open = false;
    bool m_lost = false;
    bool m_inGroup = false;
    QString m_name;
    Rights m_rights{false, false, {}};
    // The options as last read on this connection: a change to them comes as a
    // "reload", which lets them go.
    std::optional<std::pair<QString, QString>> m_options;
    std::vector<int> m_writtenInGroup;
    // Applied since othersChanged last told them; `records` and `readAgain`
    // here, the records named with their names before in m_named.
    OtherChanges m_changes;
    std::map<int, std::optional<QByteArray>> m_named;
    // Remembers the names the copy holds for `ids` before they change.
    void name(const std::vector<int> &ids);
};
