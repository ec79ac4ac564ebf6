#pragma once

#include <QString>
#include <QStringList>
#include <libpq-fe.h>
#include <sys/select.h>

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
    QStringList take()
    {
        QStringList payloads;
        for (int attempt = 0; attempt < 30; ++attempt) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(PQsocket(m_conn), &fds);
            timeval wait{0, 100000};
            select(PQsocket(m_conn) + 1, &fds, nullptr, nullptr, &wait);
            PQconsumeInput(m_conn);
            while (PGnotify *n = PQnotifies(m_conn)) {
                payloads << QString::fromUtf8(n->extra);
                PQfreemem(n);
            }
            if (!payloads.isEmpty() && attempt > 2)
                break;
        }
        return payloads;
    }

private:
    PGconn *m_conn;
};
