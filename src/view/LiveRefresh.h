#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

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
    // shorten them.
    void setRetryDelays(int firstMs, int longestMs);
    // The wait before the next try while the connection is lost.
    int nextRetryMs() const { return m_retryMs; }

signals:
    // The grid shows other users' changes (records changed, or the whole directory
    // read again).
    void changesShown(int records, bool reloaded);
    // The server answers again and the directory has been read again.
    void reconnected();

private:
    void retry();
    void changesArrived(const DirectoryStore::OtherChanges &changes);
    void waitForRowsFree();

    DirectoryStore &m_set;
    CvantorZARNEView &m_view;
    QTimer m_retryTimer;
    int m_firstRetryMs = FirstRetryMs;
    int m_longestRetryMs = LongestRetryMs;
    int m_retryMs = FirstRetryMs;
    bool m_lost = false;
    // Taken in, not yet shown.
    int m_pendingRecords = 0;
    bool m_pendingReload = false;
    bool m_pending = false;
    // The box or menu whose end the pending changes wait for.
    QPointer<QObject> m_waitingFor;
};
