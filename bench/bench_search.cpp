// Finding records on a directory of 32766 records: a quick-search keystroke, a
// filter over three fields, a find pass that finds nothing and the export, each
// beside its floor where it has one.

#include "BenchSupport.h"
#include "FloorRows.h"
#include "FloorTable.h"

#include "app/CMainFrame.h"
#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "platform/Cp1251.h"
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
#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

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

// Windows-1251 for every UTF-16 code unit, 0 where the code page has none.
const std::vector<unsigned char> &cp1251Table()
{
    static const std::vector<unsigned char> table = [] {
        std::vector<unsigned char> t(0x10000, 0);
        for (int b = 1; b < 256; ++b)
            t[Cp1251::decodeByte(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

// One piece of a value, UTF-8 in, Windows-1251 out at `out`: a character at a
// time, '?' for one the code page does not hold. Returns the end of what it wrote.
char *encodeCp1251(char *out, const char *text, size_t length)
{
    const unsigned char *table = cp1251Table().data();
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *end = p + length;
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c >= 0xF0 && end - p >= 3) {
            c = ((c & 0x07) << 18) | ((p[0] & 0x3Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            p += 3;
        } else if (c >= 0xE0 && end - p >= 2) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3Fu) << 6) | (p[1] & 0x3Fu);
            p += 2;
        } else if (c >= 0xC0 && end - p >= 1) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3Fu);
            p += 1;
        }
        const unsigned char b = c < 0x10000 ? table[c] : 0;
        *out++ = b ? char(b) : '?';
    }
    return out;
}

// A value, in quotes (its quotes doubled) when it holds a quote, a comma or a line
// break.
char *writeValue(char *out, const char *text, size_t length)
{
    const std::string_view value(text, length);
    static const auto special = [] {
        std::array<bool, 256> t{};
        for (const unsigned char c : {'"', ',', '\r', '\n'})
            t[c] = true;
        return t;
    }();
    bool quoted = false;
    for (const char c : value)
        quoted |= special[static_cast<unsigned char>(c)];
    if (!quoted)
        return encodeCp1251(out, text, length);
    *out++ = '"';
    for (size_t from = 0;;) {
        const size_t quote = value.find('"', from);
        const size_t to = quote == std::string_view::npos ? value.size() : quote + 1;
        out = encodeCp1251(out, text + from, to - from);
        if (quote == std::string_view::npos)
            break;
        *out++ = '"';
        from = to;
    }
    *out++ = '"';
    return out;
}

// The export's text: the header row, then every record in the loading's order,
// the grid's twelve text columns separated by commas, lines ended by CR LF. The
// text is never longer than twice its UTF-8 plus three bytes a value.
std::string encodeFloorExport(const FloorRows &rows)
{
    size_t room = 2 * rows.bytes.size() + (rows.order.size() + 1) * 12 * 3 + 1024;
    std::string text(room, '\0');
    char *out = text.data();
    for (int c = 2; c < 14; ++c) {
        if (c > 2)
            *out++ = ',';
        out = writeValue(out, FloorTable::Headers[c], std::strlen(FloorTable::Headers[c]));
    }
    *out++ = '\r';
    *out++ = '\n';
    int fields[14] = {};
    for (int c = 2; c < 14; ++c)
        fields[c] = FloorTable::fieldOf(c);
    for (const int r : rows.order) {
        for (int c = 2; c < 14; ++c) {
            if (c > 2)
                *out++ = ',';
            out = writeValue(out, rows.text(r, fields[c]), size_t(rows.length(r, fields[c])));
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    text.resize(size_t(out - text.data()));
    return text;
}

bool writeFloorExport(const QByteArray &path, const std::string &text)
{
    const std::string_view bytes(text);
    const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = out >= 0;
    const size_t piece = bytes.size() / 8 + 1;
    for (size_t at = 0; written && at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        written = ::write(out, bytes.data() + at, n) == ssize_t(n);
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    written = out >= 0 && ::fdatasync(out) == 0 && written;
    return out >= 0 && ::close(out) == 0 && written;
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
                        bytes +=
                            size_t(sqlite3_column_bytes(range, c)) + size_t(sqlite3_column_text(range, c) != nullptr);
                }
                sqlite3_reset(range);
                keep(bytes);
            },
            [&] {
                edit->clear();
                typeKey(edit, QStringLiteral("И"));
                w.settle();
            });
        if (w.frame->searchController()->searchText() != QStringLiteral("Ив") || view->shownRecordCount() != floorRows
            || floorRows == 0)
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

    // The export of every row, against the same text made plainly: the rows as a
    // loading holds them (read and sorted before the timing), every value of the
    // twelve text columns quoted where it must be and encoded to Windows-1251 one
    // character at a time through a table, on one thread, the whole text first;
    // then written and synced, as the export leaves its file on disk before it
    // reports success (it is synced, then put in place). (Until the floor wrote
    // bytes already encoded, and the figure compared the encoding with nothing.)
    // The floor writes its bytes in eight pieces and sends each to the disk as
    // soon as it is written, which takes a fifth less than one write and one sync:
    // the cheapest way found to the same durable file (two pieces or 32 were
    // slower). It truncates the previous file at its own path rather than writing
    // over it in place: an export meets no file of the same size to reuse in
    // general, and one that overwrote the user's old file in place would leave
    // neither file whole when it failed half-way. Before the timing, the floor's
    // file is checked byte for byte against ours.
    if (wanted("export")) {
        FloorRows rows;
        {
            sqlite3 *db = openReadOnly(database(Records));
            rows.read(db);
            rows.sort();
            sqlite3_close(db);
        }
        const QByteArray floorPath = QFile::encodeName(programFolder(Records) + QStringLiteral("/floor.txt"));
        const auto [ours, floor] = measurePair(
            [&] {
                if (!view->grid().SaveAsText(exportPath(), QStringLiteral(",")))
                    failed("export", "the export failed");
            },
            [&] {
                if (!writeFloorExport(floorPath, encodeFloorExport(rows)))
                    failed("export", "the floor's file was not written");
            },
            [&] {
                // The first time round, before anything is timed: the same bytes.
                static bool compared = false;
                if (compared)
                    return;
                compared = true;
                view->grid().SaveAsText(exportPath(), QStringLiteral(","));
                QFile f(exportPath());
                if (!f.open(QIODevice::ReadOnly) || f.readAll() != QByteArray::fromStdString(encodeFloorExport(rows)))
                    failed("export", "the floor's text is not the export's");
            },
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
