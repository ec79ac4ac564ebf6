// A faculty office: a hundred program windows (offscreen, in one process) on one
// directory on a throwaway cluster, 32766 records each.
//   server_fanout     one UPDATE by another client until every window has
//                     painted the changed cell: the slowest window, ms.
//   server_reconnect  the cluster restarted under them until every window has
//                     read the directory again, ms; beside it the most tries to
//                     connect again begun in any one second (of the hundred).

#include "BenchSupport.h"
#include "ServerWindow.h"

#include "view/LiveRefresh.h"

#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;
constexpr int Clients = 100;
// Grid row 0 holds the headers, so this is the fifth record. Every watch reads this row, and the
// UPDATE takes its ID from it.
constexpr int Row = 5;
constexpr int WaitLimitMs = 10000;
constexpr int ReconnectLimitMs = 120000;
constexpr int Restarts = 7;

// Notes when its window has painted the row showing the text it waits for.
class PaintWatch : public QObject
{
public:
    // Both arguments are kept as references. Giving the caller's string a new value therefore
    // changes what every watch waits for, and the string must outlive the watches.
    PaintWatch(CGridCtrl &grid, const QString &text) : m_grid(grid), m_text(text)
    {
        grid.viewport()->installEventFilter(this);
    }
    // -1 means not seen yet. The first matching paint sets it, and it has to be put back to -1
    // before each run.
    qint64 seenAt = -1;
    // Must be set before a matching paint can arrive, as the filter uses it without a check.
    const QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the viewport handles the event, so the time noted is that of
        // the paint's start, with the new text already in the cell.
        if (seenAt < 0 && event->type() == QEvent::Paint && m_grid.CellText(Row, 3) == m_text)
            seenAt = clock->nsecsElapsed();
        // The event goes on to the viewport; returning true would stop the window from painting.
        return false;
    }

private:
    CGridCtrl &m_grid;
    const QString &m_text;
};

void settleAll()
{
    // Handling one event can post others, hence several passes. Their number is fixed, so this
    // does not wait for anything still on its way from the server.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main()
{
    app();
    PgCluster cluster;
    if (!cluster.start(true)) {
        failed("server_fanout", "no server: " + cluster.error().toStdString());
        return finish();
    }
    QString error;
    if (!ServerWindow::makeDirectory(cluster, QStringLiteral("vzdb"), Records, scratchFolder(), &error)) {
        failed("server_fanout", "the directory could not be put on the server: " + error.toStdString());
        return finish();
    }
    programFolder(0);
    const QString uri = cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Editor), true);
    ServerWindow::Client other(uri);
    std::vector<std::unique_ptr<ServerWindow::Window>> windows;
    for (int i = 0; i < Clients; ++i) {
        windows.push_back(std::make_unique<ServerWindow::Window>(uri));
        // One row more than the records, for the headers: 32767.
        if (windows.back()->grid().RowCount() != Records + 1) {
            failed("server_fanout", "a window does not show the directory");
            return finish();
        }
    }
    settleAll();
    // Taken from the first window only, so the windows must all list this record at the same row.
    const QByteArray id = windows.front()->grid().CellText(Row, 1).toUtf8();

    QString text;
    int round = 0;
    QElapsedTimer clock;
    std::vector<std::unique_ptr<PaintWatch>> watches;
    for (auto &w : windows) {
        watches.push_back(std::make_unique<PaintWatch>(w->grid(), text));
        watches.back()->clock = &clock;
    }
    bool allSeen = true;
    if (wanted("server_fanout")) {
        const Samples fanout = measure(
            [&] {
                // Started before the UPDATE, so the statement's own time counts as part of the
                // wait.
                clock.start();
                if (!other.exec("UPDATE zarne SET fak = $1 WHERE id = $2", {text.toUtf8(), id})) {
                    allSeen = false;
                    return;
                }
                QElapsedTimer limit;
                limit.start();
                auto everyone = [&] {
                    return std::all_of(watches.begin(), watches.end(), [](const auto &w) { return w->seenAt >= 0; });
                };
                // The 50 ms cap brings the loop back to test the watches and the limit even while
                // events keep coming.
                while (!everyone() && limit.elapsed() < WaitLimitMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                // One failed run leaves this false for good, and then no time is reported.
                allSeen = allSeen && everyone();
            },
            [&] {
                // A new number each round: in round 2 the cells still show the text ending in 1,
                // so a late repaint of it cannot pass for the new change.
                text = QStringLiteral("Факультет другого пользователя, %1").arg(++round);
                settleAll();
                for (auto &w : watches)
                    w->seenAt = -1;
            });
        if (!allSeen)
            failed("server_fanout", "the change did not reach every window");
        else
            timeFigure("server_fanout", fanout);
    }

    if (wanted("server_reconnect")) {
        // Every try to connect again, by the second since the server went away.
        std::map<qint64, int> triesInSecond;
        int reconnected = 0;
        QElapsedTimer since;
        for (auto &w : windows) {
            LiveRefresh *live = w->view()->liveRefresh();
            // Whole seconds by integer division: a try at 2350 ms counts under second 2.
            QObject::connect(live, &LiveRefresh::retrying, live, [&] { ++triesInSecond[since.elapsed() / 1000]; });
            // Signals are counted, so the total means every window only while each emits this once
            // a restart.
            QObject::connect(live, &LiveRefresh::reconnected, live, [&] { ++reconnected; });
        }
        int peak = 0;
        bool allBack = true;
        const Samples restart = measure(
            [&] {
                since.start();
                if (!cluster.stop() || !cluster.start(true)) {
                    allBack = false;
                    return;
                }
                QElapsedTimer limit;
                limit.start();
                while (reconnected < Clients && limit.elapsed() < ReconnectLimitMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                allBack = allBack && reconnected == Clients;
                // The map is emptied before each restart but the peak is not: 30 tries in one
                // second and 45 in another, even of a later restart, give 45.
                for (const auto &[second, tries] : triesInSecond)
                    peak = std::max(peak, tries);
            },
            [&] {
                // Events still pending are handled before the counters are cleared, so that they
                // do not count towards the next restart.
                settleAll();
                reconnected = 0;
                triesInSecond.clear();
            },
            Restarts);
        if (!allBack) {
            failed("server_reconnect", "not every window read the directory again");
        } else {
            timeFigure("server_reconnect", restart);
            valueFigure("server_reconnect_peak_tries", peak);
        }
    }
    windows.clear();
    return finish();
}
