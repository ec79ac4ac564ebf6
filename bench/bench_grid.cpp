// The grid's share of a loading: sizing it once, filling 32766 records and the first
// paint, against reading the same rows through the SQLite C API; and the memory the
// grid holds for them.

#include "BenchSupport.h"
#include "components/CGridCtrl.h"
#include "data/CvantorZARNESet.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int Records = 32766;
constexpr const char *Statement = "SELECT * FROM ZARNE ORDER BY NAME";

const char *const Headers[14] = {"",        "ID",        "Фамилия Имя Отчество", "Факультет",   "Дисциплины",
                                 "Кафедра", "Должность", "Степень",              "Образование", "Дата рождения",
                                 "Телефон", "e-mail",    "Web-сайт",             "Комментарий"};
constexpr int Widths[14] = {20, 0, 255, 93, 113, 113, 67, 62, 84, 84, 95, 120, 120, 200};

// The records as a loading holds them once read: per row the texts of grid
// columns 1 to 13, UTF-8, in one buffer.
struct ReadRows
{
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> cells; // offset, length; 13 per row
    int count = 0;
};

const ReadRows &readRows()
{
    static const ReadRows rows = [] {
        ReadRows r;
        sqlite3 *db = nullptr;
        sqlite3_open_v2(BenchSupport::database(Records).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, Statement, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 1; c < 14; ++c) {
                const int field = c == 1 ? int(CvantorZARNESet::ID) : CvantorZARNESet::fieldForGridColumn(c);
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, field));
                const int n = sqlite3_column_bytes(st, field);
                r.cells.emplace_back(uint32_t(r.text.size()), uint32_t(n));
                r.text.append(t ? t : "", size_t(n));
            }
            ++r.count;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }();
    return rows;
}

// A grid set up as the main view sets up its columns.
std::unique_ptr<CGridCtrl> makeGrid()
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(1280, 800);
    grid->SetImageList(CGridCtrl::DefaultImageStrip(), 10);
    grid->SetColumnCount(14);
    grid->SetHeaderRowCount(1);
    grid->SetHeaderColumnCount(1);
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
    QApplication::processEvents();
    return grid;
}

// The loading's part once the rows are read: one sizing, then one row fill per record.
void fill(CGridCtrl &grid, const ReadRows &rows)
{
    grid.SetRowCount(rows.count + 1);
    CellItem marker;
    marker.col = 0;
    marker.mask = GVIF_IMAGE;
    marker.image = 0;
    size_t i = 0;
    for (int r = 1; r <= rows.count; ++r) {
        marker.row = r;
        grid.SetCellItem(marker);
        grid.SetCellState(r, 1, GVIS_READONLY);
        for (int c = 1; c < 14; ++c, ++i) {
            const auto &cell = rows.cells[i];
            grid.SetCellTextUtf8(r, c, rows.text.data() + cell.first, int(cell.second));
        }
    }
}

void firstPaint(CGridCtrl &grid)
{
    QApplication::processEvents(); // the view's delayed layout
    grid.repaint();
}

void grid_memory_mb(benchmark::State &state)
{
    const ReadRows &rows = readRows();
    for (auto _ : state) {
        auto grid = makeGrid();
        firstPaint(*grid);
        const double before = BenchSupport::residentMb();
        fill(*grid, rows);
        firstPaint(*grid);
        const double added = BenchSupport::residentMb() - before;
        state.counters["MB"] = added;
        BenchSupport::valueFigure("grid_memory_mb", added);
    }
}

void grid_fill(benchmark::State &state)
{
    const ReadRows &rows = readRows();
    auto grid = makeGrid();
    for (auto _ : state) {
        state.PauseTiming();
        grid->SetRowCount(1);
        QApplication::processEvents();
        state.ResumeTiming();
        fill(*grid, rows);
        firstPaint(*grid);
    }
}

// The floor: the same statement stepped through the C API, every text touched.
void grid_fill_floor(benchmark::State &state)
{
    const QByteArray path = BenchSupport::database(Records).toUtf8();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, Statement, -1, &st, nullptr);
        size_t touched = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                const int n = sqlite3_column_bytes(st, c);
                touched += size_t(n) + (n > 0 ? t[n - 1] : 0);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(touched);
    }
}

const bool figures = [] {
    BenchSupport::timeFigure("grid_fill", "grid_fill", "grid_fill_floor");
    BenchSupport::timeFigure("grid_memory_mb", std::string());
    return true;
}();

} // namespace

// Memory first, while the heap holds nothing freed by other runs.
BENCHMARK(grid_memory_mb)->Iterations(1)->Repetitions(1);
BENCHMARK(grid_fill)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(grid_fill_floor)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);

VZ_BENCH_MAIN()
