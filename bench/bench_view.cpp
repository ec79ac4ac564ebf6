// What users wait for in the main view: the start-up to a full grid, show all
// (Ctrl+R) and a header-click sort, on 32766 records.

#include "BenchSupport.h"
#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "data/SqlFunctions.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int Records = 32766;

struct Window : BenchSupport::MainWindow
{
    Window() : MainWindow(Records) {}
};

// The floor: the same ordered statement stepped through the C API with the same
// collation, every text touched.
void BM_OrderedRead(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(BenchSupport::database(Records));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    SqlFunctions::install(db);
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM ZARNE ORDER BY NAME COLLATE VZRU", -1, &st, nullptr);
        benchmark::DoNotOptimize(BenchSupport::stepAll(st));
    }
    sqlite3_close(db);
}

void BM_Startup(benchmark::State &state)
{
    for (auto _ : state) {
        Window w;
        benchmark::DoNotOptimize(w.frame->view()->grid().RowCount());
        state.PauseTiming();
        delete w.frame;
        w.frame = nullptr;
        state.ResumeTiming();
    }
}

void BM_ShowAll(benchmark::State &state)
{
    Window w;
    for (auto _ : state) {
        w.frame->OnCommand(Cmd::ShowAll);
        w.frame->view()->grid().viewport()->repaint();
    }
}

void BM_Sort(benchmark::State &state)
{
    Window w;
    CGridCtrl &g = w.frame->view()->grid();
    bool ascending = false;
    for (auto _ : state) {
        g.SortByColumn(2, ascending);
        ascending = !ascending;
    }
}

} // namespace

BENCHMARK(BM_OrderedRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->Iterations(10);

static const bool figures = [] {
    BenchSupport::timeFigure("startup", "BM_Startup", "BM_OrderedRead");
    BenchSupport::timeFigure("show_all", "BM_ShowAll", "BM_OrderedRead");
    BenchSupport::timeFigure("sort", "BM_Sort");
    return true;
}();

VZ_BENCH_MAIN()
