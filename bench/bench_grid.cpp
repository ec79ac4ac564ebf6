// The grid's share of a loading, rows already read: filling the store and the
// first paint of one screen, against one copy of the same bytes into a flat store
// and one screen of a QTableView; and the memory the grid adds for 32766 records.

#include "BenchSupport.h"
#include "FloorRows.h"
#include "FloorTable.h"

#include "components/CGridCtrl.h"
#include "components/GridModel.h"
#include "data/CvantorZARNESet.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <cstring>
#include <memory>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

using FloorTable::fieldOf;
using FloorTable::Headers;
using FloorTable::Widths;

// The rows as a loading holds them once read and sorted.
struct Rows : GridRowSource
{
    FloorRows read;
    GridTable shared;
    int rowCount() const override { return read.rowCount(); }
    GridTable table() const override { return shared; }
    int tableRow(int index) const override { return read.order[size_t(index)]; }
};

Rows &rows()
{
    static Rows r = [] {
        Rows made;
        sqlite3 *db = openReadOnly(database(Records));
        made.read.read(db);
        made.read.sort();
        sqlite3_close(db);
        made.shared.bytes = QByteArray(made.read.bytes.data(), qsizetype(made.read.bytes.size()));
        made.shared.starts = std::make_shared<const std::vector<quint32>>(made.read.start);
        made.shared.fields = FloorRows::Columns;
        made.shared.fieldOfColumn.push_back(-1);
        for (int c = 1; c < 14; ++c)
            made.shared.fieldOfColumn.push_back(fieldOf(c));
        return made;
    }();
    return r;
}

std::unique_ptr<CGridCtrl> makeGrid()
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(1280, 800);
    grid->SetImageList(CGridCtrl::DefaultImageStrip(), 10);
    grid->SetColumnCount(14);
    // Row 0 is the header, so an empty grid has one row and a full one has Records + 1.
    grid->SetRowCount(1);
    for (int c = 0; c < 14; ++c) {
        CellItem item;
        item.row = 0;
        item.col = c;
        item.mask = GVIF_TEXT;
        item.text = QString::fromUtf8(Headers[c]);
        grid->SetCellItem(item);
        grid->SetColumnWidth(c, Widths[c]);
    }
    grid->show();
    // Lets the first show and paint finish before the caller measures anything.
    QApplication::processEvents();
    return grid;
}

} // namespace

int main()
{
    app();
    const Rows &source = rows();

    // Memory first, while the heap holds nothing freed by other runs.
    {
        auto grid = makeGrid();
        grid->repaint();
        const double before = residentMb();
        grid->ReplaceRows(source);
        grid->repaint();
        valueFigure("grid_memory_mb", residentMb() - before);
    }

    auto grid = makeGrid();
    FloorTable::Model model;
    QTableView table;
    FloorTable::setUp(table, model);
    QApplication::processEvents();

    const auto [ours, floor] = measurePair(
        [&] {
            grid->ReplaceRows(source);
            grid->repaint();
        },
        [&] {
            model.fill(source.read);
            table.viewport()->repaint();
        },
        [&] {
            grid->SetRowCount(1);
            QApplication::processEvents();
        },
        [&] {
            model.fill(FloorRows());
            QApplication::processEvents();
        });
    if (grid->RowCount() != Records + 1)
        failed("grid_fill", "the grid is not filled");
    timeFigure("grid_fill", ours, &floor);
    return finish();
}
