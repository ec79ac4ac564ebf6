// Figures of finding records on a directory of 32766 records: a quick-search
// keystroke, a three-field filter, a find pass that finds nothing and the export.
// Prints one line per figure, "NAME OURS FLOOR RATIO", times in ms as medians.
#include "SampleGenerator.h"

#include "app/CMainFrame.h"
#include "app/CvantorZARNEDoc.h"
#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "search/CMyEdit.h"
#include "search/FindInTable.h"
#include "search/SearchController.h"
#include "view/CvantorZARNEView.h"
#include "view/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Records = 32766;

double medianMs(int repetitions, const std::function<void()> &prepare, const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        if (prepare)
            prepare();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void figure(const char *name, double ours, double floor)
{
    if (floor > 0)
        std::printf("%s %.2f %.2f %.2f\n", name, ours, floor, ours / floor);
    else
        std::printf("%s %.2f - -\n", name, ours);
    std::fflush(stdout);
}

// The statement through the C API with the program's LIKE and collation, every
// text of every row touched; returns the number of rows.
int stepQuery(sqlite3 *db, const char *sql, const std::vector<QByteArray> &params)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("prepare: %s", sqlite3_errmsg(db));
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, int(i) + 1, params[i].constData(), int(params[i].size()), SQLITE_STATIC);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 13; ++c) {
            sqlite3_column_text(st, c);
            bytes += size_t(sqlite3_column_bytes(st, c));
        }
        ++rows;
    }
    sqlite3_finalize(st);
    if (bytes == 0 && rows > 0)
        qFatal("no texts");
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vzbench-XXXXXX"));
    const QByteArray r = QFile::encodeName(root.path());
    qputenv("XDG_CONFIG_HOME", r + "/config");
    qputenv("XDG_RUNTIME_DIR", r + "/runtime");
    QDir().mkpath(root.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString folder = root.path() + QStringLiteral("/prog/");
    QDir().mkpath(folder);
    ProgramFolder::setOverride(folder);
    MessageBoxes::setAnswerMode(true);
    SampleOptions options;
    options.records = Records;
    const QString dbFile = folder + QStringLiteral("vzdb.mdb");
    if (!generateSampleDatabase(dbFile, options))
        qFatal("no sample database");

    CvantorZARNEDoc doc;
    auto *frame = new CMainFrame(&doc);
    frame->resize(1280, 800);
    frame->createView();
    frame->show();
    QCoreApplication::processEvents();
    CvantorZARNEView *view = frame->view();
    CGridCtrl &grid = view->grid();
    if (grid.RowCount() != Records + 1)
        qFatal("the directory did not load");

    sqlite3 *db = nullptr;
    auto openFloor = [&] {
        view->recordset().CloseConnection();
        sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        SqlFunctions::install(db);
    };
    auto closeFloor = [&] {
        sqlite3_close(db);
        db = nullptr;
    };

    // A keystroke: «И» in the box, then «в», until the grid and the count label
    // show the result and the window has painted it.
    {
        auto *box = static_cast<CMyEdit *>(view->quickSearchBox());
        box->setFocus();
        const double ours = medianMs(
            15, [&] { box->lineEdit()->setText(QStringLiteral("И")); },
            [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("в"));
                QApplication::sendEvent(box, &press);
                QCoreApplication::processEvents();
            });
        const int shown = grid.RowCount() - 1;
        openFloor();
        int rows = 0;
        const double floor = medianMs(15, {}, [&] {
            rows = stepQuery(db, "SELECT * FROM ZARNE WHERE name LIKE ? ORDER BY NAME COLLATE VZRU",
                             {QByteArray("Ив%")});
        });
        closeFloor();
        if (rows != shown)
            qFatal("quick search: %d rows shown, %d in the floor", shown, rows);
        std::fprintf(stderr, "quick search: %d rows\n", rows);
        figure("quick_search", ours, floor);
    }

    // A filter over three fields.
    {
        view->OnCommand(32811);
        FilterFields &fields = view->searchController()->filterFields();
        fields = FilterFields();
        fields[1] = QStringLiteral("ики");  // KAFEDRA
        fields[4] = QStringLiteral("т.н."); // ZVANIE
        fields[7] = QStringLiteral("ия");   // PREDMET
        const double ours = medianMs(15, {}, [&] {
            view->OnCommand(32816);
            QCoreApplication::processEvents();
        });
        const int shown = grid.RowCount() - 1;
        openFloor();
        int rows = 0;
        const double floor = medianMs(15, {}, [&] {
            rows = stepQuery(db,
                             "SELECT * FROM ZARNE WHERE KAFEDRA LIKE ? AND ZVANIE LIKE ? AND PREDMET LIKE ?"
                             " ORDER BY NAME COLLATE VZRU",
                             {QByteArray("%ики%"), QByteArray("%т.н.%"), QByteArray("%ия%")});
        });
        closeFloor();
        if (rows != shown)
            qFatal("filter: %d rows shown, %d in the floor", shown, rows);
        std::fprintf(stderr, "filter: %d rows\n", rows);
        figure("filter", ours, floor);
    }

    // A find that finds nothing: every one of the 32766 x 12 cells tested once.
    {
        view->OnCommand(32811);
        FindOptions find;
        find.text = QStringLiteral("Щюя");
        const double ours = medianMs(15, {}, [&] {
            if (FindInGrid(grid, find).IsValid())
                qFatal("found");
        });
        figure("find_pass", ours, 0);
    }

    // The export of every row, against writing the same bytes at once.
    {
        const QString file = root.path() + QStringLiteral("/export.txt");
        const double ours = medianMs(9, {}, [&] {
            if (!grid.SaveAsText(file, QStringLiteral(",")))
                qFatal("export failed");
        });
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        f.close();
        const QByteArray other = QFile::encodeName(root.path() + QStringLiteral("/floor.txt"));
        const double floor = medianMs(9, {}, [&] {
            FILE *out = std::fopen(other.constData(), "wb");
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
            std::fclose(out);
        });
        std::fprintf(stderr, "export: %lld bytes\n", static_cast<long long>(bytes.size()));
        figure("export", ours, floor);
    }

    delete frame;
    return 0;
}
