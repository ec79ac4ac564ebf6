// What users wait for in the main view on 32766 records: show all (Ctrl+R) to the
// repainted screen, and a header-click sort.

#include "BenchSupport.h"
#include "FloorRows.h"

#include "app/CMainFrame.h"
#include "components/CGridCtrl.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QLabel>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

// The floor: the rowid-order read and the in-memory sort, the identical order.
void showAllFloor(sqlite3 *db)
{
    FloorRows rows;
    rows.read(db);
    rows.sort();
    keep(rows.order.size() + rows.bytes.size());
}

} // namespace

int main()
{
    app();
    MainWindow w(Records);
    CGridCtrl &grid = w.view()->grid();
    sqlite3 *db = openReadOnly(database(Records));

    const auto [ours, floor] = measurePair(
        [&] {
            w.command(Cmd::ShowAll);
            w.settle();
        },
        [&] { showAllFloor(db); });
    if (grid.RowCount() != Records + 1 || w.view()->countLabel()->text().isEmpty())
        failed("show_all", "the grid does not show every record");
    timeFigure("show_all", ours, &floor);

    bool ascending = false;
    const Samples sort = measure([&] {
        grid.SortByColumn(2, ascending);
        ascending = !ascending;
        w.settle();
    });
    timeFigure("sort", sort);

    sqlite3_close(db);
    return finish();
}
