#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

struct pg_conn;

// A throwaway PostgreSQL cluster for one test process: initdb into a temporary
// folder, the server listening only on a socket in that folder (and, when asked,
// on a loopback port), stopped and removed when the object goes. When the tests
// run as root, as CI does, the cluster is made and run as the unprivileged user
// "nobody": the server refuses to run as root.
//
// The cluster's superuser is "vzadmin"; every role logs in without a password
// (trust, socket and loopback only).
class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Makes and starts the cluster; false with error() set when it cannot.
    bool start(bool loopbackPort = false);
    // Stops the server (fast shutdown), keeping its files: start() again resumes.
    bool stop();
    bool restart() { return stop() && start(m_loopback); }
    bool running() const { return m_running; }
    QString error() const { return m_error; }

    // A libpq URI of a database of the cluster, as `user` (the superuser when
    // empty), through the socket, or through the loopback port when started with one.
    QString uri(const QString &database = QStringLiteral("vzdb"), const QString &user = QString(),
                bool loopback = false) const;
    int port() const { return m_port; }
    QString socketFolder() const;

    // Runs SQL as the superuser on `database`; false with error() set on failure.
    bool exec(const QString &sql, const QString &database = QStringLiteral("vzdb"));
    // Creates a database owned by the superuser (dropping one of that name first).
    bool createDatabase(const QString &name = QStringLiteral("vzdb"));
    // Creates a login role.
    bool createRole(const QString &name);

    // Whether PostgreSQL's server programs are on this machine.
    static QString binFolder();

private:
    bool run(const QStringList &command, QString *output = nullptr);
    bool asOtherUser() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_data;
    QString m_error;
    int m_port = 0;
    bool m_loopback = false;
    bool m_running = false;
    bool m_made = false;
};
