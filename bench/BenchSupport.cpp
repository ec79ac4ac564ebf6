#include "BenchSupport.h"

#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "view/CvantorZARNEView.h"

#include "SampleGenerator.h"

#include <QApplication>
#include <QFile>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace BenchSupport {
namespace {

struct Figure
{
    std::string name, ours, floor;
    bool isValue = false;
    double value = 0;
};

std::vector<Figure> &figures()
{
    static std::vector<Figure> f;
    return f;
}

std::map<std::string, double> &medians()
{
    static std::map<std::string, double> m;
    return m;
}

double toMs(double value, benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond: return value / 1e6;
    case benchmark::kMicrosecond: return value / 1e3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
    }
    return value;
}

// Shows the usual console table on stderr and keeps the medians.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter() : ConsoleReporter(OO_Tabular) // plain text: it goes to a log
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians()[name] = toMs(run.GetAdjustedRealTime(), run.time_unit);
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1 && !medians().count(name))
                medians()[name] = toMs(run.GetAdjustedRealTime(), run.time_unit);
        }
    }
};

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return buf;
}

} // namespace

QApplication &app()
{
    static QApplication *instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

QString database(int records)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    auto it = made.find(records);
    if (it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("vzdb-%1.mdb").arg(records));
    SampleOptions options;
    options.records = records;
    QString error;
    if (!generateSampleDatabase(path, options, &error)) {
        std::cerr << "cannot make the database: " << error.toStdString() << std::endl;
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
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void timeFigure(const std::string &name, const std::string &ours, const std::string &floor)
{
    figures().push_back({name, ours, floor});
}

void valueFigure(const std::string &name, double value)
{
    for (Figure &f : figures()) {
        if (f.name == name) {
            f.isValue = true;
            f.value = value;
            return;
        }
    }
    figures().push_back({name, std::string(), std::string(), true, value});
}

int main(int argc, char **argv)
{
    app();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const Figure &f : figures()) {
        if (f.isValue) {
            std::cout << f.name << ' ' << number(f.value) << " - -\n";
            continue;
        }
        const auto ours = medians().find(f.ours);
        if (ours == medians().end())
            continue; // filtered out
        const auto floor = f.floor.empty() ? medians().end() : medians().find(f.floor);
        if (floor == medians().end() || floor->second <= 0)
            std::cout << f.name << ' ' << number(ours->second) << " - -\n";
        else
            std::cout << f.name << ' ' << number(ours->second) << ' ' << number(floor->second) << ' '
                      << number(ours->second / floor->second) << '\n';
    }
    std::cout.flush();
    return 0;
}

} // namespace BenchSupport

CMainFrame *BenchSupport::openMainWindow(ProgramSession &session, CvantorZARNEDoc *doc)
{
    auto *frame = new CMainFrame(session, doc);
    frame->resize(1280, 800);
    frame->createView();
    frame->view()->timerTicks = 5;
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

QString BenchSupport::programFolder(int records)
{
    static QTemporaryDir *dir = [records] {
        app();
        auto *d = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(d->path() + QStringLiteral("/config")));
        ProgramFolder::setOverride(d->path());
        QFile::copy(database(records), d->path() + QStringLiteral("/vzdb.mdb"));
        MessageBoxes::setAnswerMode(true);
        return d;
    }();
    return dir->path();
}

BenchSupport::MainWindow::MainWindow(int records)
{
    programFolder(records);
    session = std::make_unique<ProgramSession>();
    doc = std::make_unique<CvantorZARNEDoc>();
    frame = openMainWindow(*session, doc.get());
}

BenchSupport::MainWindow::~MainWindow()
{
    delete frame;
}

CvantorZARNEView *BenchSupport::MainWindow::view() const
{
    return frame->view();
}

size_t BenchSupport::stepAll(sqlite3_stmt *st)
{
    size_t bytes = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            bytes += size_t(sqlite3_column_bytes(st, c));
        }
    sqlite3_finalize(st);
    return bytes;
}
