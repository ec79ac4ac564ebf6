// Start-up as a user waits for it, measured from outside: the real executable,
// started from nothing, until its grid has first been painted with all 32766
// records; against a bare Qt program of the same shape doing the least work for
// the same screen. And the program's peak memory after start-up and a show all.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

QProcessEnvironment environment(const QString &mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratchFolder() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratchFolder() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratchFolder() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratchFolder() + QStringLiteral("/runtime"));
    if (!mode.isEmpty())
        env.insert(QStringLiteral("VZ_EXIT_AFTER_FIRST_PAINT"), mode);
    return env;
}

// Runs a program to its end; its standard output.
QByteArray run(const QString &program, const QStringList &args, const QProcessEnvironment &env, bool *ok)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

double peakMb(const QByteArray &out)
{
    const qsizetype at = out.indexOf("peak_rss_kb ");
    return at < 0 ? 0 : out.mid(at + 12).trimmed().toDouble() / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    // The program in a folder of its own, beside its directory of 32766 records.
    const QString folder = scratchFolder() + QStringLiteral("/prog");
    QDir().mkpath(folder);
    for (const char *d : {"/config", "/cache", "/data", "/runtime"})
        QDir().mkpath(scratchFolder() + QLatin1String(d));
    QFile::setPermissions(scratchFolder() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = folder + QStringLiteral("/vantorZARNE");
    if (!QFile::copy(here + QStringLiteral("/../vantorZARNE"), program)) {
        failed("startup", "the program is not built");
        return finish();
    }
    QFile::copy(database(Records), folder + QStringLiteral("/vzdb.mdb"));
    const QString floorProgram = here + QStringLiteral("/floor_startup");
    const QStringList floorArgs{database(Records)};

    bool ok = true;
    const QProcessEnvironment first = environment(QStringLiteral("1"));
    const auto [ours, floor] = measurePair(
        [&] {
            bool done = false;
            run(program, {}, first, &done);
            ok = ok && done;
        },
        [&] {
            bool done = false;
            run(floorProgram, floorArgs, first, &done);
            ok = ok && done;
        });
    if (!ok)
        failed("startup", "a program did not end after its first paint");
    timeFigure("startup", ours, &floor);

    bool done = false;
    const double peak = peakMb(run(program, {}, environment(QStringLiteral("showall")), &done));
    if (!done || peak <= 0)
        failed("peak_rss_mb", "no report");
    valueFigure("peak_rss_mb", peak);
    return finish();
}
