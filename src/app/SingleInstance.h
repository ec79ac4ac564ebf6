#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;
class QWidget;

// One running copy per user: a lock file named after the program's mutex name in
// the user's runtime folder, held with an advisory lock that the system lets go
// of when the process ends however it ends, and a local socket of the same name
// on which the running copy answers "UWM_ARE_YOU_ME" with the same token and
// comes to the front. The lock decides which copy runs; the socket only lets a
// later copy raise it. Where the runtime folder is too deep for a socket path,
// the socket has a short name of this user's instead (see LocalSocketName), and
// later copies find it there. Plain system calls: nothing of this needs the
// network library, which the first screen does without.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. False when another copy runs (or the lock exists but cannot
    // be opened); the running copy has then been asked to come to the front.
    bool acquire();
    // The window raised when another copy asks.
    void setMainWindow(QWidget *window);

    static QString lockFilePath();
    // Where a running copy listens, in the order copies try them, for the socket
    // meant for runtimeFolder (the user's runtime folder when not given).
    static QStringList serverNames(const QString &runtimeFolder);
    static QStringList serverNames();
    // The first of them: where a copy listens when nothing stands in the way.
    static QString serverName();
    // Where this copy listens after acquire(); empty when it could listen nowhere
    // (it still runs alone, but cannot be brought to the front by a later copy).
    QString listeningName() const { return m_listeningName; }
    // Asks a running copy to come to the front; true when one answered in time.
    static bool signalRunningCopy(int timeoutMs = 200);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool listenAt(const QString &name);
    void acceptConnections();
    void comeToFront();

    int m_lockFd = -1;
    int m_serverFd = -1;
    QString m_listeningName;
    QSocketNotifier *m_incoming = nullptr;
    QWidget *m_window = nullptr;
    // What a minimised window comes back as: maximised stays maximised.
    Qt::WindowStates m_restoreState;
};
