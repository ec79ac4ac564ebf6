#include "LiveRefresh.h"

#include "CvantorZARNEView.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "resources/ServerTexts.h"

#include "ShownRows.h"

#include <QApplication>
#include <QEvent>
#include <QRandomGenerator>
#include <QWidget>
#include <functional>

namespace {

// Seconds as the status line gives them: a wait under a second still says 1.
int seconds(int ms)
{
    return qMax(1, (ms + 999) / 1000);
}

// Calls back once the widget it watches is hidden or gone.
class HideWatch : public QObject
{
public:
    HideWatch(QObject *watched, std::function<void()> done) : QObject(watched), m_done(std::move(done))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_done) {
            auto done = std::move(m_done);
            m_done = nullptr;
            done();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

} // namespace

LiveRefresh::LiveRefresh(DirectoryStore &store, CvantorZARNEView &view) : QObject(&view), m_set(store), m_view(view)
{
    connect(&m_set, &DirectoryStore::othersChanged, this, &LiveRefresh::changesArrived);
    connect(&m_set, &DirectoryStore::connectionBroken, this, &LiveRefresh::connectionLost);
    connect(&m_set, &DirectoryStore::connectionAttempted, this, &LiveRefresh::attempted);
    connect(&m_set, &DirectoryStore::waitingForServer, this, &LiveRefresh::serverWaiting);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &LiveRefresh::retry);
}

LiveRefresh::~LiveRefresh() = default;

void LiveRefresh::setRetryDelays(int firstMs, int longestMs)
{
    m_firstRetryMs = qMax(1, firstMs);
    m_longestRetryMs = qMax(m_firstRetryMs, longestMs);
    m_retryMs = m_firstRetryMs;
    // A try already waited for comes after the new first wait instead.
    if (m_lost)
        scheduleRetry();
}

void LiveRefresh::serverWaiting(bool waiting)
{
    // Said while the wait lasts; what the status line said before comes back
    // unless the answer brought its own words.
    if (waiting) {
        m_statusBeforeWait = m_view.statusLine();
        m_view.SetStatusLine(ServerTexts::WaitingForServer);
    } else if (m_view.statusLine() == ServerTexts::WaitingForServer) {
        m_view.SetStatusLine(m_statusBeforeWait);
    }
}

void LiveRefresh::changesArrived(const DirectoryStore::OtherChanges &changes)
{
    // While the connection counts as lost, news on it means a write connected
    // again: the directory is read again now rather than at the next try.
    if (m_lost) {
        takeChanges();
        return;
    }
    m_pendingChanges.records += changes.records;
    m_pendingChanges.readAgain = m_pendingChanges.readAgain || changes.readAgain;
    // The name a record had when it was shown is the one that finds its row.
    for (size_t i = 0; i < changes.ids.size(); ++i)
        m_pendingNames.try_emplace(changes.ids[i],
                                   i < changes.namesBefore.size() ? changes.namesBefore[i] : std::nullopt);
    m_pending = true;
    showPending();
}

void LiveRefresh::takeChanges()
{
    if (m_lost) {
        // A write connected again before the next try: the directory is read
        // again now rather than then.
        if (m_set.isConnected() && !m_set.connectionLost()) {
            m_retryTimer.stop();
            retry();
        }
        return;
    }
    try {
        // Whatever has arrived is read now, also while the grid must wait; the
        // store tells it through changesArrived.
        m_set.takeOthersChanges();
    } catch (const DataSourceError &) {
        connectionLost();
        return;
    }
    showPending();
}

void LiveRefresh::showPending()
{
    if (!m_pending || m_lost)
        return;
    if (m_view.rowsHeld()) {
        waitForRowsFree();
        return;
    }
    DirectoryStore::OtherChanges changes = std::move(m_pendingChanges);
    for (auto &[id, before] : m_pendingNames) {
        changes.ids.push_back(id);
        changes.namesBefore.push_back(std::move(before));
    }
    const int records = changes.records;
    const bool reloaded = changes.readAgain;
    m_pending = false;
    m_pendingChanges = {};
    m_pendingNames.clear();
    m_view.shownRows().showChanges(changes);
    // Reading them may have found the connection gone, which the status line
    // says instead.
    if (m_lost)
        return;
    m_view.SetStatusLine(reloaded ? ServerTexts::OthersReplaced : ServerTexts::OthersChanged.arg(records));
    emit changesShown(records, reloaded);
}

void LiveRefresh::waitForRowsFree()
{
    // A running command shows what waits when it ends (the view asks); a box or a
    // menu open over the rows, when it closes.
    QObject *over = QApplication::activePopupWidget();
    if (!over)
        over = QApplication::activeModalWidget();
    if (!over || over == m_waitingFor)
        return;
    m_waitingFor = over;
    // A menu is shown again and again: the next time it holds changes back it is
    // watched anew.
    new HideWatch(over, [this] {
        m_waitingFor = nullptr;
        QTimer::singleShot(0, this, &LiveRefresh::showPending);
    });
}

void LiveRefresh::connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_pending = false;
    m_pendingChanges = {};
    m_pendingNames.clear();
    m_retryMs = m_firstRetryMs;
    // Nothing typed meanwhile could be stored: editing waits for the server
    // (the rights are applied again once it is back).
    m_view.session().commandStates.setEditingAllowed(false);
    scheduleRetry();
}

void LiveRefresh::scheduleRetry()
{
    const int spread = qMin(8 * m_retryMs, m_longestRetryMs);
    const int wait = m_retryMs + int(QRandomGenerator::global()->bounded(spread + 1));
    m_view.SetStatusLine(ServerTexts::ConnectionLost.arg(seconds(wait)));
    m_retryTimer.start(wait);
}

void LiveRefresh::retry()
{
    if (!m_lost || m_trying)
        return;
    // The rows are not replaced under a command, a box or a menu: the next try.
    if (m_view.rowsHeld()) {
        scheduleRetry();
        return;
    }
    emit retrying();
    // The window goes on while the server is sought: the answer comes by
    // connectionAttempted. A connection a write made meanwhile is kept.
    m_trying = true;
    m_set.connectInBackground();
}

void LiveRefresh::attempted(bool connected)
{
    if (!m_trying)
        return;
    m_trying = false;
    if (!m_lost)
        return;
    if (connected && m_view.rowsHeld()) {
        // Connected, but the rows are in use: read once they are free.
        m_retryTimer.start(m_firstRetryMs);
        return;
    }
    if (connected) {
        try {
            // Notifications were missed while the server was away: everything
            // is read again.
            const bool read = m_set.loadDirectory() == DirectoryStore::LoadState::Ready;
            m_lost = false;
            m_retryMs = m_firstRetryMs;
            m_view.shownRows().reloadAfterReconnect(read);
            m_view.SetStatusLine(ServerTexts::Reconnected);
            emit reconnected();
            return;
        } catch (const DataSourceError &) {
            // Not yet: tried again later.
        }
    }
    m_retryMs = qMin(m_retryMs * 2, m_longestRetryMs);
    scheduleRetry();
}
