// The grid's share of a loading, rows already read: filling the store and the
// first paint of one screen, against one copy of the same bytes into a flat store
// and one screen of a QTableView; and the memory the grid adds for 32766 records.

#include "BenchSupport.h"
#include "FloorRows.h"

#include "components/CGridCtrl.h"
#include "components/GridModel.h"
#include "data/CvantorZARNESet.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <cstring>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

// Indexed by the grid's column. Column 0 has no title and no field in the table, so the floor's
// model, which lacks it, reads at section + 1.
const char *const Headers[14] = {"",        "ID",        "Фамилия Имя Отчество", "Факультет",   "Дисциплины",
                                 "Кафедра", "Должность", "Степень",              "Образование", "Дата рождения",
                                 "Телефон", "e-mail",    "Web-сайт",             "Комментарий"};
constexpr int Widths[14] = {20, 0, 255, 93, 113, 113, 67, 62, 84, 84, 95, 120, 120, 200};

// The grid's column -> the table's column.
int fieldOf(int gridColumn)
{
    // The ID column is mapped here by hand; the other columns go through the program's own
    // mapping.
    return gridColumn == 1 ? int(CvantorZARNESet::ID) : CvantorZARNESet::fieldForGridColumn(gridColumn);
}

// The rows as a loading holds them once read and sorted.
struct Rows : GridRowSource
{
    FloorRows read;
    QByteArray buffer;
    int rowCount() const override { return read.rowCount(); }
    QByteArray bytes() const override { return buffer; }
    void row(int index, GridSlice *cells, int columns) const override
    {
        // `index` is a place in the sorted order, `r` the row as read. If order[0] is 5, field 2
        // of the first grid row starts at start[5 * 13 + 2], that is start[67].
        const int r = read.order[size_t(index)];
        // Column 0 has no slice, so column 1 goes to cells[0] and 14 columns fill 13 slices.
        for (int c = 1; c < columns; ++c)
            cells[c - 1] = {read.start[size_t(r) * FloorRows::Columns + size_t(fieldOf(c))],
                            read.length(r, fieldOf(c))};
    }
};

Rows &rows()
{
    static Rows r = [] {
        Rows made;
        sqlite3 *db = openReadOnly(database(Records));
        made.read.read(db);
        // Sorting needs the texts in place, so it follows read(). The connection can then close,
        // since read() copied the bytes out.
        made.read.sort();
        sqlite3_close(db);
        // Made once here; bytes() then returns a QByteArray that shares this data, so handing it
        // out costs no copy.
        made.buffer = QByteArray(made.read.bytes.data(), qsizetype(made.read.bytes.size()));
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

// The floor's flat store: one copy of the bytes, cells as offsets into it.
struct FlatModel : QAbstractTableModel
{
    std::vector<char> bytes;
    std::vector<std::pair<uint32_t, int>> cells; // rows x 13
    int rows = 0;
    int rowCount(const QModelIndex &) const override { return rows; }
    int columnCount(const QModelIndex &) const override { return 13; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Cells lie row by row in sorted order: row 2, column 3 is cells[2 * 13 + 3], or
        // cells[29]. Text is converted only when the view asks for it, so the fill itself pays for
        // no QString.
        const auto &c = cells[size_t(i.row()) * 13 + size_t(i.column())];
        return QString::fromUtf8(bytes.data() + c.first, c.second);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return o == Qt::Horizontal ? QString::fromUtf8(Headers[section + 1]) : QVariant(section + 1);
    }
    void fill(const Rows &source)
    {
        // The reset tells the view to drop what it knows of the old rows; bytes and cells agree
        // again only at endResetModel().
        beginResetModel();
        const std::string &from = source.read.bytes;
        bytes.resize(from.size());
        std::memcpy(bytes.data(), from.data(), from.size());
        rows = source.rowCount();
        cells.resize(size_t(rows) * 13);
        for (int r = 0; r < rows; ++r) {
            // The sort order is resolved here, once per row, so data() needs no second lookup.
            const int row = source.read.order[size_t(r)];
            for (int c = 1; c < 14; ++c)
                cells[size_t(r) * 13 + size_t(c - 1)] = {source.read.start[size_t(row) * 13 + size_t(fieldOf(c))],
                                                          source.read.length(row, fieldOf(c))};
        }
        endResetModel();
    }
};

} // namespace

int main()
{
    app();
    // Reads and sorts the rows now, which keeps that work out of the timings and its memory out of
    // the difference below.
    const Rows &source = rows();

    // Memory first, while the heap holds nothing freed by other runs.
    {
        auto grid = makeGrid();
        // Painting the empty grid first puts what a paint allocates into `before`, leaving mainly
        // the growth from the rows.
        grid->repaint();
        const double before = residentMb();
        grid->ReplaceRows(source);
        grid->repaint();
        valueFigure("grid_memory_mb", residentMb() - before);
    }

    auto grid = makeGrid();
    FlatModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(1280, 800);
    for (int c = 0; c < 13; ++c)
        table.setColumnWidth(c, Widths[c + 1]);
    table.show();
    QApplication::processEvents();

    const auto [ours, floor] = measurePair(
        [&] {
            grid->ReplaceRows(source);
            grid->repaint();
        },
        [&] {
            model.fill(source);
            // A table view draws its cells on the viewport, so that is the widget to repaint at
            // once.
            table.viewport()->repaint();
        },
        [&] {
            // Back to the header row alone, so that each run fills an empty grid instead of
            // replacing a full one.
            grid->SetRowCount(1);
            QApplication::processEvents();
        },
        [&] {
            // An empty source leaves the model with no rows, the floor's counterpart of the grid's
            // setup.
            model.fill(Rows());
            QApplication::processEvents();
        });
    // The last run timed is the grid's, so its rows are still there: 32766 and the header make
    // 32767.
    if (grid->RowCount() != Records + 1)
        failed("grid_fill", "the grid is not filled");
    timeFigure("grid_fill", ours, &floor);
    return finish();
}
