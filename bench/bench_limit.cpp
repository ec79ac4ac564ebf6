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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = programCopy(here + QStringLiteral("/../vantorZARNE"), Records, QStringLiteral("prog"));
    if (program.isEmpty()) {
        failed("limit_check", "the program is not built");
        return finish();
    }
    const QString floorProgram = here + QStringLiteral("/floor_limit");
    const QStringList floorArgs{database(Records)};
    const QProcessEnvironment env = processEnvironment(QStringLiteral("box"));

    bool ok = true;
    bool limitShown = true;
    const auto [ours, floor] = measurePair(
        [&] {
            bool done = false;
            const QByteArray out = runProcess(program, {}, env, &done);
            ok = ok && done;
            limitShown = limitShown && out.contains("box_text Достигнут предел числа записей!\n")
                         && out.contains("peak_rss_kb ");
        },
        [&] {
            bool done = false;
            ok = ok && runProcess(floorProgram, floorArgs, env, &done).contains("peak_rss_kb ") && done;
        });
    if (!ok || !limitShown)
        failed("limit_check", "a program did not end after painting the limit box");
    timeFigure("limit_check", ours, &floor);
    return finish();
}
