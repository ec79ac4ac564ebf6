// Finding records on a directory of 32766 records: a quick-search keystroke, a
// filter over three fields, a find pass that finds nothing and the export, each
// beside its floor where it has one.

#include "BenchSupport.h"
#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "resources/CommandIds.h"
#include "search/FindInTable.h"
#include "search/SearchController.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Records = 32766;

struct Window : BenchSupport::MainWindow
{
    Window() : MainWindow(Records) {}
};

// A statement stepped through the C API with the program's LIKE and collation,
// every text of every row touched.
void stepQuery(benchmark::State &state, const char *sql, const std::vector<QByteArray> &params)
{
    const QByteArray path = QFile::encodeName(BenchSupport::database(Records));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    SqlFunctions::install(db);
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, int(i) + 1, params[i].constData(), int(params[i].size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(BenchSupport::stepAll(st));
    }
    sqlite3_close(db);
}

// «И» in the box, then the key «в»: from the change of the text to the grid and the
// count label holding the result. The window paints it afterwards, untimed.
void BM_QuickSearch(benchmark::State &state)
{
    Window w;
    QComboBox *box = w.view()->quickSearchBox();
    box->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        box->lineEdit()->setText(QStringLiteral("И"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("в"));
        QApplication::sendEvent(box, &key);
    }
    if (w.frame->searchController()->searchText() != QStringLiteral("Ив") || w.view()->shownRecordCount() <= 0)
        state.SkipWithError("the keystroke did not search");
}

void BM_QuickSearchFloor(benchmark::State &state)
{
    stepQuery(state, "SELECT * FROM ZARNE WHERE name LIKE ? ORDER BY NAME COLLATE VZRU", {QByteArray("Ив%")});
}

// The filter's show with Кафедра, Степень and Дисциплина filled, to the grid and the
// count label holding the result.
void BM_Filter(benchmark::State &state)
{
    Window w;
    FilterFields &fields = w.frame->searchController()->filterFields();
    fields[1] = QStringLiteral("ики");  // KAFEDRA
    fields[4] = QStringLiteral("т.н."); // ZVANIE
    fields[7] = QStringLiteral("ия");   // PREDMET
    for (auto _ : state) {
        w.frame->OnCommand(Cmd::FilterShow);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (w.view()->shownRecordCount() <= 0)
        state.SkipWithError("the filter showed nothing");
}

void BM_FilterFloor(benchmark::State &state)
{
    stepQuery(state,
              "SELECT * FROM ZARNE WHERE KAFEDRA LIKE ? AND ZVANIE LIKE ? AND PREDMET LIKE ?"
              " ORDER BY NAME COLLATE VZRU",
              {QByteArray("%ики%"), QByteArray("%т.н.%"), QByteArray("%ия%")});
}

// A text that is in no cell: all 32766 x 12 cells are tested once.
void BM_FindPass(benchmark::State &state)
{
    Window w;
    FindOptions find;
    find.text = QStringLiteral("Щюя");
    for (auto _ : state) {
        const CCellID found = FindInGrid(w.view()->grid(), find);
        benchmark::DoNotOptimize(found);
    }
}

QString exportPath()
{
    return BenchSupport::programFolder(Records) + QStringLiteral("/vzdb.txt");
}

void BM_Export(benchmark::State &state)
{
    Window w;
    for (auto _ : state)
        if (!w.view()->grid().SaveAsText(exportPath(), QStringLiteral(",")))
            state.SkipWithError("the export failed");
}

// The floor: the same bytes written at once.
void BM_ExportFloor(benchmark::State &state)
{
    QByteArray bytes;
    {
        Window w;
        w.view()->grid().SaveAsText(exportPath(), QStringLiteral(","));
        QFile f(exportPath());
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    const QByteArray path = QFile::encodeName(BenchSupport::programFolder(Records) + QStringLiteral("/floor.txt"));
    for (auto _ : state) {
        FILE *out = std::fopen(path.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        std::fclose(out);
    }
}

} // namespace

BENCHMARK(BM_QuickSearchFloor)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_QuickSearch)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FilterFloor)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FindPass)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ExportFloor)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(15);

static const bool figures = [] {
    BenchSupport::timeFigure("quick_search", "BM_QuickSearch", "BM_QuickSearchFloor");
    BenchSupport::timeFigure("filter", "BM_Filter", "BM_FilterFloor");
    BenchSupport::timeFigure("find_pass", "BM_FindPass");
    BenchSupport::timeFigure("export", "BM_Export", "BM_ExportFloor");
    return true;
}();

VZ_BENCH_MAIN()
