#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CvantorZARNEDoc;
class CvantorZARNEView;
class ProgramSession;
class QApplication;
struct sqlite3;
struct sqlite3_stmt;

// Shared pieces of the benchmark programs. Each program measures its figures with
// measure() and ends with finish(), which prints one line per figure on stdout:
//   NAME OURS FLOOR RATIO
// times in milliseconds, each the median of its repetitions (after one warm-up
// run that is not counted), '-' where a figure has no floor; and one line per
// figure on stderr with the spread: NAME ours MEDIAN [MIN..MAX] floor MEDIAN
// [MIN..MAX] (n REPETITIONS). bench/run.sh runs every bench_* program and
// collects those lines.
namespace BenchSupport {

inline constexpr int Repetitions = 9;

// The QApplication of the process, on the offscreen platform unless one is set.
QApplication &app();

// A generated directory database of `records` records, made once per count in a
// temporary folder that lives as long as the process.
QString database(int records);
// A folder of the process's own that lives as long as the process.
QString scratchFolder();

// --- whole processes, measured from outside ---
// The environment a started program runs in: offscreen, with the settings, cache,
// data and runtime folders of this process's own (made on first use), ending
// after its first paint as `exitMode` says (VZ_EXIT_AFTER_FIRST_PAINT).
QProcessEnvironment processEnvironment(const QString &exitMode);
// Runs a program to its end: its standard output; *ok when it ended normally with 0.
QByteArray runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env, bool *ok);
// A copy of the built executable `built` in a folder of its own (named `name`)
// beside the directory of `records` records; empty when either cannot be copied.
QString programCopy(const QString &built, int records, const QString &name);

// A program folder of the process's own (made once) with a copy of the database
// of `records` records and its own settings; message boxes are answered.
QString programFolder(int records);

// The real main window on the program folder's database, 1280 x 800, past the
// start-up ticks (no splash, no reminder, no update check).
struct MainWindow
{
    explicit MainWindow(int records);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;
    CvantorZARNEView *view() const;
    // Runs a command through its action, as the menu and the keys do.
    void command(int id);
    // Paints what the last command changed, as the event loop does next.
    void settle();

    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<CvantorZARNEDoc> doc;
    CMainFrame *frame = nullptr;
};

// Steps a prepared statement to its end, touching every text of every row;
// finalizes it and returns the bytes touched.
size_t stepAll(sqlite3_stmt *statement);
// A read-only connection with the program's LIKE and collation.
sqlite3 *openReadOnly(const QString &path);

// Resident memory of the process in MB, after returning freed heap to the system.
double residentMb();

// Keeps a value alive so that the work that made it is not optimised away.
void keep(size_t value);

struct Samples
{
    std::vector<double> ms;
    double median() const;
    double min() const;
    double max() const;
};

// Runs `body` once untimed (the warm-up), then `repetitions` times timed; `setup`
// runs untimed before each of them.
Samples measure(const std::function<void()> &body, const std::function<void()> &setup = {},
                int repetitions = Repetitions);
// Two measurements taken in turn, one repetition of each at a time, so that both
// see the same moments of a noisy machine.
std::pair<Samples, Samples> measurePair(const std::function<void()> &ours, const std::function<void()> &floor,
                                        const std::function<void()> &oursSetup = {},
                                        const std::function<void()> &floorSetup = {}, int repetitions = Repetitions);

// False for a figure that VZ_BENCH_ONLY (a comma-separated list of names, for
// profiling) leaves out.
bool wanted(const char *name);

void timeFigure(const std::string &name, const Samples &ours, const Samples *floor = nullptr);
void valueFigure(const std::string &name, double value);
// A figure that could not be measured: printed on stderr, the program fails.
void failed(const std::string &name, const std::string &why);

// Prints the figures; the program's exit code.
int finish();

} // namespace BenchSupport
