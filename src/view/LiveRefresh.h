#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <map>
#include <optional>

#include "data/DirectoryStore.h"

class CvantorZARNEView;

// Keeps the main view current while other users change the directory. The store
// tells of their changes as they arrive (othersChanged); the grid shows them as
// soon as nothing holds the rows it has (a command that is running, an open menu
// or box). When the connection breaks, the status line says so and the store is
// tried again, less and less often, until it answers; the directory is then read
// again and shown as before. A store nobody else writes to never tells of
// changes and never breaks: then this does nothing.
class LiveRefresh : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 30000;

    LiveRefresh(DirectoryStore &store, CvantorZARNEView &view);
    ~LiveRefresh() override;

    // Takes in what has arrived and shows it when the rows are free.
    void takeChanges();
    // Shows changes taken in while the rows were held, if they are free now.
    void showPending();
    // The connection broke (seen here or by a write): says so and starts trying again.
    void connectionLost();
    bool isLost() const { return m_lost; }

    // Waits between two tries, doubling from the first up to the longest; tests
    // shorten them (a try already waited for then comes after the new first
    // wait). Each wait is drawn at random between that and nine times it (the
    // longest at most twice), so that a hundred desktops that lost a restarted
    // server at the same moment come back spread over seconds, not in one wave.
    void setRetryDelays(int firstMs, int longestMs);
    // The wait before the next try while the connection is lost, before the
    // random part is added.
    int nextRetryMs() const { return m_retryMs; }

signals:
    // The grid shows other users' changes (records changed, or the whole directory
    // read again).
    void changesShown(int records, bool reloaded);
    // The server answers again and the directory has been read again.
    void reconnected();
    // A try to connect again begins.
    void retrying();

private:
    void retry();
    void attempted(bool connected);
    void changesArrived(const DirectoryStore::OtherChanges &changes);
    void serverWaiting(bool waiting);
    void waitForRowsFree();
    // Starts the timer for the next try and says when it comes.
    void scheduleRetry();

    DirectoryStore &m_set;
    CvantorZARNEView &m_view;
    QTimer m_retryTimer;
    int m_firstRetryMs = FirstRetryMs;
    int m_longestRetryMs = LongestRetryMs;
    int m_retryMs = FirstRetryMs;
    bool m_lost = false;
    bool m_trying = false; // a connection is being sought in the background
    // Taken in, not yet shown.
    DirectoryStore::OtherChanges m_pendingChanges;
    std::map<int, std::optional<QByteArray>> m_pendingNames;
    bool m_pending = false;
    // The box or menu whose end the pending changes wait for.
    QPointer<QObject> m_waitingFor;
    QString m_statusBeforeWait;
};
