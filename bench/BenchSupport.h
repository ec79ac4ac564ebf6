#pragma once

#include <QString>
#include <memory>
#include <string>

class CMainFrame;
class CvantorZARNEDoc;
class CvantorZARNEView;
class ProgramSession;
class QApplication;
struct sqlite3_stmt;

// Shared pieces of the benchmark programs. Each program registers Google Benchmark
// functions, names its figures, and ends with VZ_BENCH_MAIN(); the program then runs
// its benchmarks (progress on stderr) and prints one line per figure on stdout:
//   NAME OURS FLOOR RATIO
// times in milliseconds as medians over the repetitions, '-' where a figure has no
// floor. bench/run.sh runs every bench_* program and collects those lines.
namespace BenchSupport {

// The QApplication of the process, on the offscreen platform unless one is set.
QApplication &app();

// A generated directory database of `records` records, made once per count in a
// temporary folder that lives as long as the process.
QString database(int records);

// The real main window on the document, 1280 x 800, past the start-up ticks (no
// splash, no reminder, no update check waiting for a benchmark).
CMainFrame *openMainWindow(ProgramSession &session, CvantorZARNEDoc *doc);

// Steps a prepared statement to its end, touching every text of every row, as the
// floors of the loading figures do; finalizes it and returns the bytes touched.
size_t stepAll(sqlite3_stmt *statement);

// A program folder of the process's own (made once) with a copy of the database
// of `records` records and its own settings; message boxes are answered.
QString programFolder(int records);

// The main window on the program folder's database, for as long as it lives.
struct MainWindow
{
    explicit MainWindow(int records);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;
    CvantorZARNEView *view() const;

    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<CvantorZARNEDoc> doc;
    CMainFrame *frame = nullptr;
};

// Resident memory of the process in MB (/proc/self/statm), after returning freed
// heap to the system so that the figure reflects what is in use.
double residentMb();

// A time figure: the median of benchmark `ours` against the median of benchmark
// `floor` (empty: none).
void timeFigure(const std::string &name, const std::string &ours, const std::string &floor = std::string());
// A figure measured directly (e.g. memory); printed with '-' for floor and ratio.
void valueFigure(const std::string &name, double value);

// Runs the registered benchmarks with medians over repetitions and prints the figures.
int main(int argc, char **argv);

} // namespace BenchSupport

#define VZ_BENCH_MAIN()                                                                                              \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        return BenchSupport::main(argc, argv);                                                                       \
    }
