// What users wait for in the main view on 32766 records: show all (Ctrl+R) to the
// repainted screen, and a header-click sort.
//
// Show all's floor refills a table from rows already in memory (read and sorted
// once, before the timing) and paints one screen of it: while the directory file
// is held exclusively and our copy of its rows is current, ours does not read the
// file again either, so a floor that read and sorted it every time would measure
// other work. (Until it did, and the figure said 0.22 where this says what is
// left to gain.)

#include "BenchSupport.h"
#include "FloorRows.h"
#include "FloorTable.h"

#include "app/CMainFrame.h"
#include "components/CGridCtrl.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

} // namespace

int main()
{
    app();
    MainWindow w(Records);
    CGridCtrl &grid = w.view()->grid();
    FloorRows rows;
    {
        sqlite3 *db = openReadOnly(database(Records));
        rows.read(db);
        rows.sort();
        sqlite3_close(db);
    }
    FloorTable::Model model;
    QTableView table;
    FloorTable::setUp(table, model);
    QApplication::processEvents();

    const auto [ours, floor] = measurePair(
        [&] {
            w.command(Cmd::ShowAll);
            w.settle();
        },
        [&] {
            model.fill(rows);
            table.viewport()->repaint();
        },
        {},
        [&] {
            model.fill(FloorRows());
            QApplication::processEvents();
        });
    if (grid.RowCount() != Records + 1 || w.view()->countLabel()->text().isEmpty() || model.rows != Records)
        failed("show_all", "the grid does not show every record");
    timeFigure("show_all", ours, &floor);

    bool ascending = false;
    const Samples sort = measure([&] {
        grid.SortByColumn(2, ascending);
        ascending = !ascending;
        w.settle();
    });
    timeFigure("sort", sort);

    return finish();
}
