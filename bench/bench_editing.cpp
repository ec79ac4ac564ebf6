// Editing as the user waits for it, on the sample directory (2745 records) in the
// real main window: one committed cell, and a 10 x 10 paste with its undo against
// the same single-column UPDATEs by ID stepped through the SQLite C API one by
// one, without a transaction, on a connection set up as the program's.

#include "BenchSupport.h"

#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "data/CvantorZARNESet.h"
#include "editing/EditController.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Records = 2745;
constexpr int PasteSize = 10;
constexpr int PasteRow = 100;

// The program's settings and runtime folders live in a folder of the run, so a
// benchmark never touches the user's.
QTemporaryDir &runFolder()
{
    static QTemporaryDir dir;
    return dir;
}

const bool environment = [] {
    const QByteArray root = QFile::encodeName(runFolder().path());
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    qputenv("XDG_DATA_HOME", root + "/data");
    return true;
}();

struct Program
{
    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<CvantorZARNEDoc> doc;
    CMainFrame *frame = nullptr;
    CvantorZARNEView *view() const { return frame->view(); }
    CGridCtrl &grid() const { return view()->grid(); }
    EditController &editing() const { return *frame->editController(); }
};

// The main window on a fresh copy of the sample directory.
Program &program()
{
    static Program p = [] {
        BenchSupport::app();
        MessageBoxes::setAnswerMode(true);
        const QString folder = runFolder().filePath(QStringLiteral("prog"));
        QDir().mkpath(folder);
        ProgramFolder::setOverride(folder);
        const QString db = folder + QStringLiteral("/vzdb.mdb");
        QFile::remove(db);
        QFile::copy(BenchSupport::database(Records), db);
        Program made;
        made.session = std::make_unique<ProgramSession>();
        made.doc = std::make_unique<CvantorZARNEDoc>();
        made.frame = BenchSupport::openMainWindow(*made.session, made.doc.get());
        return made;
    }();
    return p;
}

QString pasteText(int variant)
{
    QStringList lines;
    for (int r = 0; r < PasteSize; ++r) {
        QStringList cells;
        for (int c = 0; c < PasteSize; ++c)
            cells << QStringLiteral("вставка %1 %2.%3").arg(variant).arg(r).arg(c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void cell_commit(benchmark::State &state)
{
    Program &p = program();
    CGridCtrl &grid = p.grid();
    // Every text new, across repetitions too: SQLite does not write a value that
    // is already there.
    static int row = 1;
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = row % (grid.RowCount() - 1) + 1;
        p.view()->SetStatusLine(QStringLiteral("-"));
        bool refuse = false;
        emit grid.editStarting(row, 11, &refuse);
        grid.SetCellText(row, 11, QStringLiteral("адрес%1@example.org").arg(++variant));
        state.ResumeTiming();
        // The end of the edit: commit, status text, undo entry, and the repaint.
        emit grid.editFinished(row, 11);
        QApplication::processEvents();
        if (p.view()->statusLine() != QStringLiteral("Запись в БД обновлена"))
            state.SkipWithError("the cell was not stored");
    }
}

// Ready for a paste at (PasteRow, 2) with the 10 x 10 block on the clipboard.
void preparePaste(Program &p, int variant)
{
    QApplication::clipboard()->setText(pasteText(variant));
    p.grid().MoveFocusTo(PasteRow, 2);
    p.session->commandStates.set(CommandStates::Paste, true);
}

void paste(Program &p)
{
    p.view()->OnCommand(Cmd::Paste);
    QApplication::processEvents();
}

void undo(Program &p)
{
    p.view()->OnCommand(Cmd::Undo);
    QApplication::processEvents();
}

bool pasted(Program &p, int variant)
{
    return p.grid().CellText(PasteRow + PasteSize - 1, 1 + PasteSize)
           == QStringLiteral("вставка %1 %2.%3").arg(variant).arg(PasteSize - 1).arg(PasteSize - 1);
}

void paste_undo(benchmark::State &state)
{
    Program &p = program();
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        preparePaste(p, ++variant);
        state.ResumeTiming();
        paste(p);
        undo(p);
        state.PauseTiming();
        if (p.editing().redoHistory.size() != size_t(PasteSize * PasteSize))
            state.SkipWithError("the paste was not undone");
        state.ResumeTiming();
    }
}

void paste_100(benchmark::State &state)
{
    Program &p = program();
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        preparePaste(p, ++variant);
        state.ResumeTiming();
        paste(p);
        state.PauseTiming();
        if (!pasted(p, variant))
            state.SkipWithError("the paste did not happen");
        undo(p);
        state.ResumeTiming();
    }
}

void undo_100(benchmark::State &state)
{
    Program &p = program();
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        preparePaste(p, ++variant);
        paste(p);
        state.ResumeTiming();
        undo(p);
        state.PauseTiming();
        if (pasted(p, variant))
            state.SkipWithError("the undo did not happen");
        state.ResumeTiming();
    }
}

// The floor: `passes` times the paste's 100 single-column UPDATEs by ID, each its
// own statement run (no transaction), on an exclusive connection as the
// program's, to a copy of the same directory.
void updates(benchmark::State &state, int passes)
{
    static const QString path = [] {
        const QString copy = runFolder().filePath(QStringLiteral("floor.mdb"));
        QFile::copy(BenchSupport::database(Records), copy);
        return copy;
    }();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    std::vector<int> ids;
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID FROM ZARNE ORDER BY ID", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW && ids.size() < size_t(PasteSize))
            ids.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    std::vector<sqlite3_stmt *> statements;
    for (int c = 2; c < 2 + PasteSize; ++c) {
        const QByteArray sql = QByteArray("UPDATE ZARNE SET ")
                               + CvantorZARNESet::columnName(CvantorZARNESet::Field(CvantorZARNESet::fieldForGridColumn(c)))
                               + " = ?1 WHERE ID = ?2";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        statements.push_back(st);
    }
    static int variant = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            ++variant;
            for (int r = 0; r < PasteSize; ++r) {
                for (int c = 0; c < PasteSize; ++c) {
                    const QByteArray text = QStringLiteral("вставка %1 %2.%3").arg(variant).arg(r).arg(c).toUtf8();
                    sqlite3_stmt *st = statements[size_t(c)];
                    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(st, 2, ids[size_t(r)]);
                    if (sqlite3_step(st) != SQLITE_DONE)
                        state.SkipWithError("update failed");
                    sqlite3_reset(st);
                }
            }
        }
    }
    for (sqlite3_stmt *st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
}

void updates_100(benchmark::State &state)
{
    updates(state, 1);
}

void updates_200(benchmark::State &state)
{
    updates(state, 2);
}

const bool figures = [] {
    BenchSupport::timeFigure("cell_commit", "cell_commit");
    BenchSupport::timeFigure("paste_undo", "paste_undo", "updates_200");
    BenchSupport::timeFigure("paste_100", "paste_100", "updates_100");
    BenchSupport::timeFigure("undo_100", "undo_100", "updates_100");
    return true;
}();

} // namespace

BENCHMARK(cell_commit)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(paste_undo)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(paste_100)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(undo_100)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(updates_200)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(updates_100)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);

VZ_BENCH_MAIN()
