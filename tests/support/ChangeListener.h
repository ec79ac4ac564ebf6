#pragma once

#include <QString>
#include <QStringList>
#include <libpq-fe.h>
#include <sys/select.h>

// The payloads of the notifications that reach `conn` on the channels it listens
// to, in tenths of a second for up to `tries`; once some have come, after at
// least `settle` tries the reading stops.
inline QStringList takeNotifications(PGconn *conn, int tries, int settle)
{
    QStringList payloads;
    for (int attempt = 0; attempt < tries; ++attempt) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(PQsocket(conn), &fds);
        timeval wait{0, 100000};
        select(PQsocket(conn) + 1, &fds, nullptr, nullptr, &wait);
        PQconsumeInput(conn);
        while (PGnotify *n = PQnotifies(conn)) {
            payloads << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
        if (!payloads.isEmpty() && attempt >= settle)
            break;
    }
    return payloads;
}

// Payloads the server sent on the directory's channel to a listener.
class ChangeListener
{
public:
    explicit ChangeListener(const QString &uri) : m_conn(PQconnectdb(uri.toUtf8().constData()))
    {
        PQclear(PQexec(m_conn, "LISTEN vz_changes"));
    }
    ~ChangeListener() { PQfinish(m_conn); }
    ChangeListener(const ChangeListener &) = delete;
    ChangeListener &operator=(const ChangeListener &) = delete;
    // Everything that arrived; waits a little for the first.
    QStringList take() { return takeNotifications(m_conn, 30, 3); }

private:
    PGconn *m_conn;
};
