// What a user of a directory on a server waits for when someone else changes it:
// from another client's commit to the changed row repainted in this window's
// grid, over a loopback connection to a throwaway cluster, 32766 and 2745
// records shown. The floor is a plain libpq listener on the same channel that
// fetches the changed row when the notification comes.

#include "BenchSupport.h"
#include "ServerWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <functional>
#include <libpq-fe.h>
#include <poll.h>

using namespace BenchSupport;

namespace {

constexpr int WaitLimitMs = 5000;

// Tells when a widget is painted while `shows` holds, i.e. paints what it says.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *w, std::function<bool()> shows) : m_shows(std::move(shows)) { w->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_shows())
            seen = true;
        return false;
    }

private:
    std::function<bool()> m_shows;
};

// The floor: LISTEN on its own connection, wait on the socket for the
// notification, then read the changed row by its ID.
class Listener
{
public:
    explicit Listener(const QString &uri) : m_conn(PQconnectdb(uri.toUtf8().constData()))
    {
        PQclear(PQexec(m_conn, "LISTEN vz_changes"));
    }
    ~Listener() { PQfinish(m_conn); }
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    void drain()
    {
        PQconsumeInput(m_conn);
        while (PGnotify *n = PQnotifies(m_conn))
            PQfreemem(n);
    }
    // Waits for one notification and fetches the row it names; false after the limit.
    bool changeSeen(const QByteArray &id)
    {
        QElapsedTimer limit;
        limit.start();
        for (;;) {
            PQconsumeInput(m_conn);
            if (PGnotify *n = PQnotifies(m_conn)) {
                PQfreemem(n);
                break;
            }
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (limit.elapsed() > WaitLimitMs)
                return false;
            ::poll(&p, 1, 50);
        }
        const char *values[] = {id.constData()};
        PGresult *r =
            PQexecParams(m_conn, "SELECT * FROM zarne WHERE id = $1", 1, nullptr, values, nullptr, nullptr, 0);
        const bool one = PQntuples(r) == 1;
        keep(size_t(PQgetlength(r, 0, 0)));
        PQclear(r);
        return one;
    }

private:
    PGconn *m_conn;
};

// One figure: a window on `records` records, another client's UPDATE of one
// comment until the grid has painted it, beside the listener's fetch.
void changeSeen(PgCluster &cluster, const std::string &name, const QString &database, int records)
{
    QString error;
    if (!ServerWindow::makeDirectory(cluster, database, records, scratchFolder(), &error)) {
        failed(name, "the directory could not be put on the server: " + error.toStdString());
        return;
    }
    const QString uri = cluster.uri(database, QLatin1String(ServerWindow::Editor), true);
    ServerWindow::Client other(uri);
    Listener listener(uri);
    if (!other.ok() || !listener.ok()) {
        failed(name, "no connection: " + other.error().toStdString());
        return;
    }
    ServerWindow::Window window(uri);
    CGridCtrl &grid = window.grid();
    if (grid.RowCount() != records + 1) {
        failed(name, "the window does not show the directory");
        return;
    }
    window.settle();
    const int row = 5;
    const QByteArray id = grid.CellText(row, 1).toUtf8();
    int round = 0;
    QString text;
    bool seen = true;
    PaintWatch painted(grid.viewport(), [&] { return grid.CellText(row, 3) == text; });
    auto update = [&] { return other.exec("UPDATE zarne SET fak = $1 WHERE id = $2", {text.toUtf8(), id}); };
    auto next = [&] {
        text = QStringLiteral("Факультет другого пользователя, %1").arg(++round);
        window.settle();
        listener.drain();
        painted.seen = false;
    };
    const auto [ours, floor] = measurePair(
        [&] {
            // The other client's commit, then this window's event loop until the
            // row shows the new text and has been painted since.
            if (!update()) {
                seen = false;
                return;
            }
            QElapsedTimer limit;
            limit.start();
            while (!painted.seen && limit.elapsed() < WaitLimitMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            seen = seen && painted.seen;
        },
        [&] { seen = update() && listener.changeSeen(id) && seen; }, next, next);
    if (!seen)
        failed(name, "the change did not reach the grid or the listener");
    else
        timeFigure(name, ours, &floor);
}

} // namespace

int main()
{
    app();
    PgCluster cluster;
    if (!cluster.start(true)) {
        failed("server_change_seen", "no server: " + cluster.error().toStdString());
        return finish();
    }
    programFolder(0); // the process's own settings and answered boxes
    if (wanted("server_change_seen"))
        changeSeen(cluster, "server_change_seen", QStringLiteral("vzdb"), 32766);
    if (wanted("server_change_seen_2745"))
        changeSeen(cluster, "server_change_seen_2745", QStringLiteral("vz2745"), 2745);
    return finish();
}
