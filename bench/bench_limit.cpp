// A directory over the record limit, as the user meets it: the real executable,
// started from nothing on a directory of 40000 records, until its limit box has
// been painted; against a minimal Qt program that counts the records and shows
// the same box. Both measured from outside, as whole processes. (Until the figure
// was taken inside one process, with the box answered before it was ever
// painted.)

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace BenchSupport;

namespace {

constexpr int Records = 40000;

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratchFolder() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratchFolder() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratchFolder() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratchFolder() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("VZ_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("box"));
    return env;
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    for (const char *d : {"/config", "/cache", "/data", "/runtime"})
        QDir().mkpath(scratchFolder() + QLatin1String(d));
    QFile::setPermissions(scratchFolder() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString folder = scratchFolder() + QStringLiteral("/prog");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/vantorZARNE");
    if (!QFile::copy(here + QStringLiteral("/../vantorZARNE"), program)
        || !QFile::copy(database(Records), folder + QStringLiteral("/vzdb.mdb"))) {
        failed("limit_check", "the program is not built");
        return finish();
    }
    const QString floorProgram = here + QStringLiteral("/floor_limit");
    const QStringList floorArgs{database(Records)};
    const QProcessEnvironment env = environment();

    bool ok = true;
    bool limitShown = true;
    const auto [ours, floor] = measurePair(
        [&] {
            bool done = false;
            const QByteArray out = run(program, {}, env, &done);
            ok = ok && done;
            limitShown = limitShown && out.contains("box_text Достигнут предел числа записей!\n")
                         && out.contains("peak_rss_kb ");
        },
        [&] {
            bool done = false;
            ok = ok && run(floorProgram, floorArgs, env, &done).contains("peak_rss_kb ") && done;
        });
    if (!ok || !limitShown)
        failed("limit_check", "a program did not end after painting the limit box");
    timeFigure("limit_check", ours, &floor);
    return finish();
}
