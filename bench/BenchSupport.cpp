/*
 * Times work against a bare reference, gathers the results of one benchmark process and supplies
 * the fixtures the work needs. Timing calls return samples; timeFigure and valueFigure queue them
 * in a shared list, failed raises a flag beside it, and finish prints the list and turns the flag
 * into the exit code, so it comes last. The application, scratch folder and databases are made on
 * first use and held in function-local statics that later calls share. MainWindow rests on
 * programFolder, which itself draws on app, scratchFolder and database.
 */
#include "BenchSupport.h"

#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/SqlFunctions.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "view/CvantorZARNEView.h"

#include "SampleGenerator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace BenchSupport {
namespace {

// Holds either timings or one plain number: with isValue set only value counts, otherwise ours
// does, and floor only when hasFloor is set.
struct Figure
{
    std::string name;
    Samples ours, floor;
    bool hasFloor = false;
    bool isValue = false;
    double value = 0;
};

std::vector<Figure> &figures()
{
    static std::vector<Figure> f;
    return f;
}

bool &anyFailed()
{
    static bool f = false;
    return f;
}

// The format is picked before rounding: 0.5 gives "0.50", 12.34 gives "12.3", 250 gives "250", and
// 9.996 still takes two decimals and gives "10.00".
std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return buf;
}

std::string spread(const Samples &s)
{
    return number(s.median()) + " [" + number(s.min()) + ".." + number(s.max()) + "]";
}

// Volatile makes each write observable, so the compiler cannot drop the computation that fed
// keep().
volatile size_t sink = 0;

double timeOnce(const std::function<void()> &body)
{
    QElapsedTimer clock;
    clock.start();
    body();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

void keep(size_t value)
{
    sink = sink + value;
}

double Samples::median() const
{
    if (ms.empty())
        return 0;
    // Sorts a copy, leaving ms in the order the runs were made.
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    // An even count averages the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3. Nine samples
    // give the fifth.
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double Samples::min() const
{
    return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
}

double Samples::max() const
{
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

Samples measure(const std::function<void()> &body, const std::function<void()> &setup, int repetitions)
{
    // The variable can only raise the count: unset or not a number it reads as 0, and the argument
    // wins.
    repetitions = std::max(repetitions, qEnvironmentVariableIntValue("VZ_BENCH_REPETITIONS"));
    Samples s;
    // The <= adds the warm-up pass: 9 repetitions run the body 10 times and store 9 samples.
    for (int i = 0; i <= repetitions; ++i) {
        if (setup)
            setup();
        const double t = timeOnce(body);
        if (i > 0) // the first run warms caches and is not counted
            s.ms.push_back(t);
    }
    return s;
}

std::pair<Samples, Samples> measurePair(const std::function<void()> &ours, const std::function<void()> &floor,
                                        const std::function<void()> &oursSetup, const std::function<void()> &floorSetup,
                                        int repetitions)
{
    // More repetitions on request, e.g. for a profiler.
    repetitions = std::max(repetitions, qEnvironmentVariableIntValue("VZ_BENCH_REPETITIONS"));
    Samples a, b;
    // Each pass times the floor first and ours second, with each setup run outside the clock just
    // before its own body.
    for (int i = 0; i <= repetitions; ++i) {
        if (floorSetup)
            floorSetup();
        const double tf = timeOnce(floor);
        if (oursSetup)
            oursSetup();
        const double to = timeOnce(ours);
        if (i > 0) {
            a.ms.push_back(to);
            b.ms.push_back(tf);
        }
    }
    // Ours comes first in the pair, although the floor ran first.
    return {a, b};
}

QApplication &app()
{
    static QApplication *instance = [] {
        // Must happen before the constructor below, which reads the platform choice.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must live as long as it does;
        // hence the statics.
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

QString scratchFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

QProcessEnvironment processEnvironment(const QString &exitMode)
{
    static const bool made = [] {
        for (const char *d : {"/config", "/cache", "/data", "/runtime"})
            QDir().mkpath(scratchFolder() + QLatin1String(d));
        // The XDG rules want a runtime folder that only its owner can access.
        return QFile::setPermissions(scratchFolder() + QStringLiteral("/runtime"),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }();
    Q_UNUSED(made);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratchFolder() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratchFolder() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratchFolder() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratchFolder() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("VZ_EXIT_AFTER_FIRST_PAINT"), exitMode);
    return env;
}

// A program that cannot start, crashes, exits non-zero or runs past 60 seconds leaves *ok false;
// whatever it printed by then is still returned.
QByteArray runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env, bool *ok)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

QString programCopy(const QString &built, int records, const QString &name)
{
    const QString folder = scratchFolder() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/vantorZARNE");
    // QFile::copy refuses to overwrite, so each name works once per process; a second call with it
    // returns an empty string.
    if (!QFile::copy(built, program) || !QFile::copy(database(records), folder + QStringLiteral("/vzdb.mdb")))
        return {};
    return program;
}

QString database(int records)
{
    static std::map<int, QString> made;
    auto it = made.find(records);
    if (it != made.end())
        return it->second;
    const QString path = scratchFolder() + QStringLiteral("/vzdb-%1.mdb").arg(records);
    SampleOptions options;
    options.records = records;
    QString error;
    if (!generateSampleDatabase(path, options, &error)) {
        std::cerr << "cannot make the database: " << error.toStdString() << std::endl;
        // Ends the process here, so callers get a usable path or never return. Code 2 differs from
        // the 1 that finish() gives for failed figures.
        std::exit(2);
    }
    made[records] = path;
    return path;
}

double residentMb()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        // Both fields count pages; the second is the resident part. With 4096-byte pages, 25600 of
        // them come to 100 MB.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool wanted(const char *name)
{
    const QByteArray only = qgetenv("VZ_BENCH_ONLY");
    // An unset or empty list selects everything. Names must match whole, and spaces around a comma
    // count as part of the name.
    return only.isEmpty() || only.split(',').contains(QByteArray(name));
}

void timeFigure(const std::string &name, const Samples &ours, const Samples *floor)
{
    Figure f;
    f.name = name;
    f.ours = ours;
    if (floor) {
        f.floor = *floor;
        f.hasFloor = true;
    }
    figures().push_back(f);
}

void valueFigure(const std::string &name, double value)
{
    Figure f;
    f.name = name;
    f.isValue = true;
    f.value = value;
    figures().push_back(f);
}

// Only records the failure: the benchmark goes on, and figures queued before or after are still
// printed.
void failed(const std::string &name, const std::string &why)
{
    std::cerr << name << " FAILED: " << why << std::endl;
    anyFailed() = true;
}

int finish()
{
    for (const Figure &f : figures()) {
        if (f.isValue) {
            std::cout << f.name << ' ' << number(f.value) << " - -\n";
            std::cerr << f.name << ' ' << number(f.value) << '\n';
            continue;
        }
        std::cerr << f.name << " ours " << spread(f.ours);
        if (f.hasFloor)
            std::cerr << " floor " << spread(f.floor);
        std::cerr << " (n " << f.ours.ms.size() << ")\n";
        // A floor median of 0 would make the ratio a division by zero, so it prints as if there
        // were no floor. Medians of 30 and 20 print "30.0 20.0 1.50".
        if (!f.hasFloor || f.floor.median() <= 0)
            std::cout << f.name << ' ' << number(f.ours.median()) << " - -\n";
        else
            std::cout << f.name << ' ' << number(f.ours.median()) << ' ' << number(f.floor.median()) << ' '
                      << number(f.ours.median() / f.floor.median()) << '\n';
    }
    std::cout.flush();
    std::cerr.flush();
    return anyFailed() ? 1 : 0;
}

QString programFolder(int records)
{
    // The initializer runs once, so the first call's record count decides the database; later
    // calls get the same folder whatever they pass.
    static QString folder = [records] {
        app();
        const QString d = scratchFolder() + QStringLiteral("/prog");
        QDir().mkpath(d);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratchFolder() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratchFolder() + QStringLiteral("/runtime")));
        ProgramFolder::setOverride(d);
        QFile::copy(database(records), d + QStringLiteral("/vzdb.mdb"));
        MessageBoxes::setAnswerMode(true);
        return d;
    }();
    return folder;
}

MainWindow::MainWindow(int records)
{
    // Has to precede the session and document, so that the folder override and the database are in
    // place when they are built.
    programFolder(records);
    session = std::make_unique<ProgramSession>();
    doc = std::make_unique<CvantorZARNEDoc>();
    frame = new CMainFrame(*session, doc.get());
    frame->resize(1280, 800);
    frame->createView();
    // Set before the window is shown and events run, so no timer event sees the earlier count.
    frame->view()->timerTicks = 5;
    frame->show();
    QCoreApplication::processEvents();
}

MainWindow::~MainWindow()
{
    // The frame was given the session and document by reference and pointer, so it goes first; the
    // unique_ptr members are destroyed after this body.
    delete frame;
}

CvantorZARNEView *MainWindow::view() const
{
    return frame->view();
}

void MainWindow::command(int id)
{
    // trigger() does nothing on a disabled action, so the command must be enabled beforehand. An
    // id without an action goes straight to the frame's handler.
    if (QAction *a = frame->action(id))
        a->trigger();
    else
        frame->OnCommand(id);
}

void MainWindow::settle()
{
    QCoreApplication::processEvents();
}

size_t stepAll(sqlite3_stmt *st)
{
    size_t bytes = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c) {
            // Text is fetched before its length so that the length is that of the UTF-8 form. A
            // NULL gives a null pointer and length 0, which the n > 0 test keeps from being read.
            // "abc" adds 3 + 99 = 102, the last byte's value included.
            const unsigned char *t = sqlite3_column_text(st, c);
            const int n = sqlite3_column_bytes(st, c);
            bytes += size_t(n) + (n > 0 ? t[n - 1] : 0);
        }
    // The statement is gone after this; the caller must not use or finalize it again.
    sqlite3_finalize(st);
    return bytes;
}

sqlite3 *openReadOnly(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite registers functions and collations per connection, so each new one needs this before
    // its queries. The caller closes the connection.
    SqlFunctions::install(db);
    return db;
}

} // namespace BenchSupport
