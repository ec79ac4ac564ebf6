// Start-up and quitting as a user waits for them, measured from outside: the real
// executable, started from nothing, until its grid has first been painted with all
// records, at 2745 records (the size most users have) and at 32766, against a bare
// Qt program of the same shape doing the least work for the same screen; the peak
// memory of each of those starts beside the bare program's; and the time from the
// main window closing to the process ended, with the default author site set.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <ctime>

using namespace BenchSupport;

namespace {

double number(const QByteArray &out, const char *name)
{
    const QByteArray key = QByteArray(name) + ' ';
    const qsizetype at = out.indexOf(key);
    if (at < 0)
        return 0;
    const qsizetype end = out.indexOf('\n', at);
    return out.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toDouble();
}

double monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Exec to the first painted grid, ours and the floor in turn, and the peak memory
// each of those starts reached.
void startup(const std::string &suffix, const QString &program, const QString &floorProgram, int records)
{
    const QStringList floorArgs{database(records)};
    const QProcessEnvironment env = processEnvironment(QStringLiteral("1"));
    bool ok = true;
    Samples oursPeak, floorPeak;
    const auto [ours, floor] = measurePair(
        [&] {
            bool done = false;
            oursPeak.ms.push_back(number(runProcess(program, {}, env, &done), "peak_rss_kb") / 1024.0);
            ok = ok && done;
        },
        [&] {
            bool done = false;
            floorPeak.ms.push_back(number(runProcess(floorProgram, floorArgs, env, &done), "peak_rss_kb") / 1024.0);
            ok = ok && done;
        });
    if (!ok)
        failed("startup" + suffix, "a program did not end after its first paint");
    timeFigure("startup" + suffix, ours, &floor);
    // The warm-up's figures are not counted, as for the times.
    oursPeak.ms.erase(oursPeak.ms.begin());
    floorPeak.ms.erase(floorPeak.ms.begin());
    if (oursPeak.min() <= 0 || floorPeak.min() <= 0)
        failed("peak_rss_mb" + suffix, "no report");
    timeFigure("peak_rss_mb" + suffix, oursPeak, &floorPeak);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const QString built = here + QStringLiteral("/../vantorZARNE");
    const QString floorProgram = here + QStringLiteral("/floor_startup");
    const QString small = programCopy(built, 2745, QStringLiteral("prog-2745"));
    const QString large = programCopy(built, 32766, QStringLiteral("prog-32766"));
    if (small.isEmpty() || large.isEmpty()) {
        failed("startup", "the program is not built");
        return finish();
    }

    if (wanted("startup_2745"))
        startup("_2745", small, floorProgram, 2745);
    if (wanted("startup"))
        startup("", large, floorProgram, 32766);

    // Closing the window a second after the automatic update check has begun (on
    // the view timer's fifth tick, some 2.5 s after the start), to the
    // process ended: the author site is the default one, which this machine may or
    // may not reach; where its name cannot be looked up in time, the lookup is
    // still running when the window closes.
    if (wanted("quit_ms")) {
        bool ok = true;
        const QProcessEnvironment env = processEnvironment(QStringLiteral("quit"));
        Samples quit;
        const Samples whole = measure(
            [&] {
                bool done = false;
                const QByteArray out = runProcess(small, {}, env, &done);
                const double ended = monotonicNs();
                const double closed = number(out, "closed_ns");
                ok = ok && done && closed > 0;
                quit.ms.push_back((ended - closed) / 1e6);
            },
            {}, 5);
        quit.ms.erase(quit.ms.begin());
        if (!ok)
            failed("quit_ms", "the program did not close its window and end");
        timeFigure("quit_ms", quit);
        Q_UNUSED(whole);
    }
    return finish();
}
