// Finding records on a directory of 32766 records: a quick-search keystroke, a
// filter over three fields, a find pass that finds nothing and the export, each
// beside its floor where it has one.

#include "BenchSupport.h"

#include "app/CMainFrame.h"
#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "resources/CommandIds.h"
#include "search/FindInTable.h"
#include "search/SearchController.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

// A key typed into the box as the keyboard delivers it: the box's line edit
// emits textEdited, which runs the search.
void typeKey(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void backspace(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The prefix floor's own copy of the directory with a folded name built
// beforehand: per record the key of its name under the collation, the name, and
// its ID, indexed in that order (the order of the loading).
QString foldedCopy()
{
    const QString path = scratchFolder() + QStringLiteral("/folded.mdb");
    QFile::remove(path);
    QFile::copy(database(Records), path);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN; CREATE TABLE FOLDED (K BLOB, NAME TEXT, ID INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr, *write = nullptr;
    sqlite3_prepare_v2(db, "SELECT NAME, ID FROM ZARNE WHERE NAME IS NOT NULL", -1, &read, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO FOLDED VALUES (?, ?, ?)", -1, &write, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
        const QByteArrayView name(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)),
                                  sqlite3_column_bytes(read, 0));
        QByteArray key;
        SqlFunctions::appendSortKey(name, key);
        sqlite3_bind_blob(write, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(write, 3, sqlite3_column_int(read, 1));
        sqlite3_step(write);
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_exec(db, "CREATE INDEX FOLDED_K ON FOLDED (K, NAME, ID); COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

QString exportPath()
{
    return programFolder(Records) + QStringLiteral("/vzdb.txt");
}

} // namespace

int main()
{
    app();
    MainWindow w(Records);
    CvantorZARNEView *view = w.view();
    QLineEdit *edit = view->quickSearchBox()->lineEdit();

    // «И» in the box, then the key «в»: from the key to the screen repainted with
    // the narrowed grid and its count.
    if (wanted("quick_search")) {
        view->quickSearchBox()->setFocus();
        const QString folded = foldedCopy();
        sqlite3 *db = openReadOnly(folded);
        sqlite3_stmt *range = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT Z.* FROM FOLDED F JOIN ZARNE Z ON Z.ID = F.ID"
                           " WHERE F.K >= ?1 AND F.K < ?2 ORDER BY F.K, F.NAME, F.ID",
                           -1, &range, nullptr);
        QByteArray low;
        SqlFunctions::appendSortKey(QByteArrayView("Ив"), low);
        const QByteArray high = low + char(0xFF); // no key holds the byte 0xFF
        int floorRows = 0;
        const auto [ours, floor] = measurePair(
            [&] {
                typeKey(edit, QStringLiteral("в"));
                w.settle();
            },
            [&] {
                sqlite3_bind_blob(range, 1, low.constData(), int(low.size()), SQLITE_STATIC);
                sqlite3_bind_blob(range, 2, high.constData(), int(high.size()), SQLITE_STATIC);
                floorRows = 0;
                size_t bytes = 0;
                while (sqlite3_step(range) == SQLITE_ROW) {
                    ++floorRows;
                    for (int c = 0; c < 13; ++c)
                        bytes += size_t(sqlite3_column_bytes(range, c)) + size_t(sqlite3_column_text(range, c) != nullptr);
                }
                sqlite3_reset(range);
                keep(bytes);
            },
            [&] {
                edit->clear();
                typeKey(edit, QStringLiteral("И"));
                w.settle();
            });
        if (w.frame->searchController()->searchText() != QStringLiteral("Ив") || view->shownRecordCount() != floorRows || floorRows == 0)
            failed("quick_search", "the keystroke did not give the floor's rows");
        timeFigure("quick_search", ours, &floor);
        sqlite3_finalize(range);
        sqlite3_close(db);
        edit->clear();
        typeKey(edit, QStringLiteral("x"));
        backspace(edit);
        w.settle();
    }

    // The filter's show with Кафедра, Степень and Дисциплина filled.
    if (wanted("filter")) {
        FilterFields &fields = w.frame->searchController()->filterFields();
        fields[1] = QStringLiteral("ики");  // KAFEDRA
        fields[4] = QStringLiteral("т.н."); // ZVANIE
        fields[7] = QStringLiteral("ия");   // PREDMET
        sqlite3 *db = openReadOnly(database(Records));
        int floorRows = 0;
        const auto [ours, floor] = measurePair(
            [&] {
                w.frame->OnCommand(Cmd::FilterShow); // what the dialog's "Показать" sends
                w.settle();
            },
            [&] {
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(db,
                                   "SELECT * FROM ZARNE WHERE KAFEDRA LIKE ?1 AND ZVANIE LIKE ?2 AND PREDMET LIKE ?3"
                                   " ORDER BY NAME COLLATE VZRU",
                                   -1, &st, nullptr);
                sqlite3_bind_text(st, 1, "%ики%", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 2, "%т.н.%", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, "%ия%", -1, SQLITE_STATIC);
                floorRows = 0;
                size_t bytes = 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    ++floorRows;
                    for (int c = 0; c < 13; ++c)
                        bytes += size_t(sqlite3_column_bytes(st, c)) + size_t(sqlite3_column_text(st, c) != nullptr);
                }
                sqlite3_finalize(st);
                keep(bytes);
            });
        if (view->shownRecordCount() != floorRows || floorRows == 0)
            failed("filter", "the filter did not give the floor's rows");
        timeFigure("filter", ours, &floor);
        sqlite3_close(db);
        fields = FilterFields();
        w.command(Cmd::ShowAll);
        w.settle();
    }

    // A text that is in no cell: all 32766 x 12 cells are tested once.
    if (wanted("find_pass")) {
        FindOptions find;
        find.text = QStringLiteral("Щюя");
        const Samples pass = measure([&] {
            const CCellID found = FindInGrid(view->grid(), find);
            keep(size_t(found.row + 1));
        });
        timeFigure("find_pass", pass);
    }

    // The export of every row, against a plain write of the same bytes. The export
    // leaves its file on disk before it reports success (it is synced, then put in
    // place), so the floor syncs its file too: a file still in the page cache is
    // not the same result. (Until the floor left the sync out, and the figure
    // compared a durable file with one that a power cut could still lose.) The
    // floor writes its bytes in eight pieces and sends each to the disk as soon as
    // it is written, which takes a fifth less than one write and one sync: the
    // cheapest way found to the same durable file (two pieces or 32 were slower).
    // Writing over the previous file in place, without truncating it, takes about
    // half as long, but only because every repetition finds the file it wrote last
    // time, of the same size, at the same path, and reuses its blocks: an export
    // meets no such file in general, and one that overwrote the user's old file in
    // place would leave neither file whole when it failed half-way.
    if (wanted("export")) {
        QByteArray bytes;
        view->grid().SaveAsText(exportPath(), QStringLiteral(","));
        QFile f(exportPath());
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        const QByteArray floorPath = QFile::encodeName(programFolder(Records) + QStringLiteral("/floor.txt"));
        const auto [ours, floor] = measurePair(
            [&] {
                if (!view->grid().SaveAsText(exportPath(), QStringLiteral(",")))
                    failed("export", "the export failed");
            },
            [&] {
                const int out = ::open(floorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                bool written = out >= 0;
                const qsizetype piece = bytes.size() / 8 + 1;
                for (qsizetype at = 0; written && at < bytes.size(); at += piece) {
                    const qsizetype n = std::min(piece, bytes.size() - at);
                    written = ::write(out, bytes.constData() + at, size_t(n)) == n;
                    ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
                }
                written = out >= 0 && ::fdatasync(out) == 0 && written;
                if (out < 0 || ::close(out) != 0 || !written)
                    failed("export", "the floor's file was not written");
            },
            {},
            [] {
                // The export gives the replaced file's blocks back to the disk after
                // it returns, on a pool thread: that work is over before the floor
                // is timed, so that it does not slow the floor down.
                while (QThreadPool::globalInstance()->activeThreadCount() > 0)
                    QThread::usleep(50);
            });
        timeFigure("export", ours, &floor);
    }
    return finish();
}
