// A directory over the record limit: 40000 records to the limit message, against
// counting them through the SQLite C API.

#include "BenchSupport.h"

#include "platform/MessageBoxes.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <sqlite3.h>

using namespace BenchSupport;

namespace {
constexpr int Records = 40000;
}

int main()
{
    app();
    MainWindow w(Records);
    // Boxes shown while the window started must not count among those checked after the
    // measurement.
    MessageBoxes::clear();
    sqlite3 *db = openReadOnly(database(Records));
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM ZARNE", -1, &count, nullptr);
    int counted = 0;
    const auto [ours, floor] = measurePair(
        [&] {
            w.command(Cmd::ShowAll);
            w.settle();
        },
        [&] {
            // A count gives a single row, so one step is enough. The value is read before the
            // reset, which readies the statement for the next repetition.
            sqlite3_step(count);
            counted = sqlite3_column_int(count, 0);
            sqlite3_reset(count);
        });
    const QList<MessageBoxes::Shown> boxes = MessageBoxes::takeShown();
    // The warm-up run shows the message too, so 9 repetitions must leave 10 boxes: one run without
    // its message, or with two, fails the figure.
    if (counted != Records || !w.view()->lastLoadingOverLimit() || boxes.size() != Repetitions + 1
        || boxes.last().text != QStringLiteral("Достигнут предел числа записей!"))
        failed("limit_check", "no limit message");
    timeFigure("limit_check", ours, &floor);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return finish();
}
