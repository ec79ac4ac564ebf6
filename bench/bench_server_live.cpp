// What a user of a directory on a server waits for when someone else changes it:
// from another client's commit to the changed row repainted in this window's
// grid, over a loopback connection to a throwaway cluster, 32766 records shown.

#include "BenchSupport.h"
#include "ServerWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <functional>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;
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

} // namespace

int main()
{
    app();
    PgCluster cluster;
    if (!cluster.start(true)) {
        failed("server_change_seen", "no server: " + cluster.error().toStdString());
        return finish();
    }
    QString error;
    if (!ServerWindow::makeDirectory(cluster, QStringLiteral("vzdb"), Records, scratchFolder(), &error)) {
        failed("server_change_seen", "the directory could not be put on the server: " + error.toStdString());
        return finish();
    }
    programFolder(0); // the process's own settings and answered boxes
    const QString uri = cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Editor), true);
    ServerWindow::Client other(uri);
    if (!other.ok()) {
        failed("server_change_seen", "no connection: " + other.error().toStdString());
        return finish();
    }
    {
        ServerWindow::Window window(uri);
        CGridCtrl &grid = window.grid();
        if (grid.RowCount() != Records + 1) {
            failed("server_change_seen", "the window does not show the directory");
            return finish();
        }
        window.settle();
        const int row = 5;
        const QByteArray id = grid.CellText(row, 1).toUtf8();
        int round = 0;
        QString text;
        bool seen = true;
        PaintWatch painted(grid.viewport(), [&] { return grid.CellText(row, 13) == text; });
        const Samples samples = measure(
            [&] {
                // The other client's commit, then this window's event loop until the
                // row shows the new text and has been painted since.
                if (!other.exec("UPDATE zarne SET comment = $1 WHERE id = $2", {text.toUtf8(), id})) {
                    seen = false;
                    return;
                }
                QElapsedTimer limit;
                limit.start();
                while (!painted.seen && limit.elapsed() < WaitLimitMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                seen = seen && painted.seen;
            },
            [&] {
                text = QStringLiteral("Изменено другим пользователем, %1").arg(++round);
                window.settle();
                painted.seen = false;
            });
        if (!seen)
            failed("server_change_seen", "the change did not reach the grid");
        else
            timeFigure("server_change_seen", samples);
    }
    return finish();
}
