/*
 * Drives the program's window as a user would and compares its grid with rows that a separate
 * SQLite connection reads from the database file. freshRows and gridLines bring both sides to the
 * same line form, and Session compares them after the steps supplied by the scenario table or by
 * the random run; the remaining tests set up special files. A failed check returns just from the
 * helper or lambda it stands in, so the step loops ask QTest::currentTestFailed() before going on.
 * Answers to message boxes are queued before the command that asks, and the boxes shown are taken
 * after it.
 */
#include "EditingHelpers.h"
#include "SearchFixture.h"
#include "UpdateTestSupport.h"

#include "data/SqlFunctions.h"
#include "resources/EditTexts.h"
#include "search/RecordFilter.h"
#include "search/SearchController.h"
#include "update/UpdateCheck.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QUrl>
#include <sqlite3.h>

using namespace EditingHelpers;
using ViewFixture::Window;

namespace {

// Names that put the order and the prefix answers to the test: the same name in
// several cases, Ё beside Е, names that begin others, Latin, wildcards, empty
// and NULL.
const char *const TrickyNames[] = {"Иванов Иван Иванович",
                                   "иванов иван иванович",
                                   "ИВАНОВ ИВАН ИВАНОВИЧ",
                                   "Иванов Иван Иванович",
                                   "Ёлкин Пётр",
                                   "Елкин Пётр",
                                   "ёлкин пётр",
                                   "елкин пётр",
                                   "Ив",
                                   "ив",
                                   "Ива",
                                   "Иванов",
                                   "Ivanov Ivan",
                                   "ivanov",
                                   "",
                                   "100% Иванов",
                                   "Ив_анов",
                                   "Яковлев"};
// Records without a NAME sort before the empty name, so after opening they are rows 1 and 2 and
// the empty name is row 3. The scenario on empty and NULL names addresses them by these numbers
// and must change along with this count.
constexpr int NullNames = 2;
// With the 18 tricky names, the two NULL ones and "Запретов" the directory opens with 120 + 18 + 2
// + 1 = 141 records. Scenarios address rows by number up to 60, so a much smaller value would
// leave some of them outside the grid.
constexpr int Generated = 120;

// What the quick search is asked for after every command: each prefix typed
// one character at a time.
const char *const Prefixes[] = {"Ив", "ИВАНОВ И", "ё", "Е", "iv", "%", "Ааа"};

// The text columns in grid order (2 to 13).
QString selectColumns()
{
    QStringList parts{QStringLiteral("ID")};
    // In SQL a NULL joined with || makes the whole result NULL, so a single unset field would wipe
    // out the line. An empty text in its place is also what the grid is expected to show for such
    // a field.
    for (const QString &c : gridColumnNames())
        parts << QStringLiteral("ifnull(%1, '')").arg(c);
    // The row becomes one text value, which lets freshRows read column 0 alone whatever the number
    // of fields. The separator is turned into '|' there, to match the lines of gridLines.
    return parts.join(QStringLiteral(" || char(31) || "));
}

// Rows of a statement on ZARNE, "ID, texts of grid columns 2 to 13", in the order
// of NAME under the program's collation, read by a connection of the test's own
// straight from the file. The program holds the file exclusively, so the file is
// opened as one that cannot change under the reader, without locks: what it
// reads is what the program has committed.
QStringList freshRows(const QString &file, const QString &where = QString(), const QStringList &params = {})
{
    QStringList out;
    sqlite3 *db = nullptr;
    // The path becomes part of a URI, so it has to be encoded: a '?', '#' or '%' in a directory
    // name would otherwise be read as URI syntax and cut or change the path before the immutable
    // parameter is reached.
    const QByteArray uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and that has to be closed
        // too. The marker line returned next cannot equal a grid row, so the comparison fails with
        // a readable text instead of matching an empty grid.
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    // The collation named in ORDER BY has to be registered on each connection that uses it.
    // Without this call before sqlite3_prepare_v2 the statement could not be prepared.
    SqlFunctions::install(db);
    // The condition is pasted into the statement as it stands, and its values come in through "?"
    // marks. The caller therefore passes the whole clause with its WHERE, or nothing for all
    // records.
    const QByteArray sql = (QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ZARNE ") + where
                            + QStringLiteral(" ORDER BY NAME COLLATE ") + QLatin1String(SqlFunctions::CollationName))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << QStringLiteral("<cannot prepare: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return out;
    }
    // SQLITE_STATIC leaves the bytes in the caller's hands, so the UTF-8 copies are kept here
    // until the statement is finalized. Binding the bytes of a temporary instead would leave
    // SQLite reading freed memory during the steps.
    std::vector<QByteArray> bound;
    for (const QString &p : params)
        bound.push_back(p.toUtf8());
    // Parameters of a statement are numbered from 1 and the list from 0, hence the + 1.
    for (size_t i = 0; i < bound.size(); ++i)
        sqlite3_bind_text(st, int(i) + 1, bound[i].constData(), int(bound[i].size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                   .replace(QChar(31), QLatin1Char('|'));
    // A read that breaks off adds its error as a last line. Otherwise the shorter list would look
    // like a file with fewer records, and the message would point at the wrong cause.
    if (rc != SQLITE_DONE)
        out << QStringLiteral("<step: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The grid's rows as a user reads them: ID, then the texts of columns 2 to 13.
QStringList gridLines(Window &w)
{
    QStringList out;
    CGridCtrl &g = w.grid();
    // Row 0 is the heading and is counted by RowCount(), so an empty grid has a RowCount() of 1
    // and gives an empty list. Blank rows do get a line here; checkContents sorts them out by
    // their ID.
    for (int r = 1; r < g.RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < 14; ++c)
            cells << g.CellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString countText(int shown, int total)
{
    // countText(3, 141) gives "Показано записей: 3  (из 141)", with two spaces before the bracket.
    // The label and the status line are compared with this character by character.
    return QStringLiteral("Показано записей: %1  (из %2)").arg(shown).arg(total);
}

QString currentFile(Window &w)
{
    // Asked from the store every time, because a scenario may open another file. w.dbPath() does
    // not serve here: after such a step it still names the first file, which is how the scenario
    // finds its way back.
    return fileStore(w.view()->store()).connectedFile();
}

// Where the two lists first differ, for a failure that says something.
QString firstDifference(const QStringList &shown, const QStringList &expected)
{
    // The common part is searched first. If one list is just the beginning of the other, no row
    // differs and the two counts are reported: two rows against three give "grid 2 rows, file 3".
    const qsizetype n = std::min(shown.size(), expected.size());
    for (qsizetype i = 0; i < n; ++i)
        if (shown[i] != expected[i])
            return QStringLiteral("row %1: grid \"%2\", file \"%3\" (grid %4 rows, file %5)")
                .arg(i + 1)
                .arg(shown[i], expected[i])
                .arg(shown.size())
                .arg(expected.size());
    return QStringLiteral("grid %1 rows, file %2").arg(shown.size()).arg(expected.size());
}

// A macro and not a function, because QFAIL has to return from the test code that uses it; for the
// same reason it fits just functions and lambdas returning void. Both lists are copied first, so
// an argument that reads the file is evaluated once, and the text in "what" is built on a failure
// alone.
#define COMPARE_ROWS(shown, expected, what)                                                                            \
    do {                                                                                                               \
        const QStringList s_ = (shown), e_ = (expected);                                                               \
        if (s_ != e_)                                                                                                  \
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(what, firstDifference(s_, e_))));                            \
    } while (0)

// A file whose table refuses one value, so that a paste can fail in its fifth cell.
void refuseValue(const QString &path)
{
    // The trigger watches updates of WORK, so an INSERT carrying the same value still passes.
    // ABORT takes back the failing statement and leaves an open transaction open, so the cells a
    // paste wrote before the refused one are not undone by SQLite itself.
    QVERIFY(
        TestSupport::exec(path, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF WORK ON ZARNE "
                                               "WHEN NEW.WORK = 'запрет' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
}

// Fills a new database with the generated records, the tricky names, the nameless records and the
// one with the refused value. The mark goes into KAFEDRA of the tricky names: the same names in
// two directories then differ in their rows, and a grid still showing the former file does not
// pass for the new one.
void makeDirectory(const QString &path, int generated, const QString &mark = QString())
{
    TestSupport::makeDatabase(path, generated);
    for (const char *n : TrickyNames)
        QVERIFY(
            TestSupport::exec(path, QStringLiteral("INSERT INTO ZARNE (NAME, FAK, KAFEDRA) VALUES ('%1', 'ФИТ', '%2')")
                                        .arg(QString::fromUtf8(n), mark)));
    for (int i = 0; i < NullNames; ++i)
        QVERIFY(TestSupport::exec(path, QStringLiteral("INSERT INTO ZARNE (FAK) VALUES ('ФИТ')")));
    // This record holds the refused value from the start, by an INSERT the trigger does not watch.
    // Changing its WORK succeeds, but an undo has to write "запрет" back and is refused; the
    // failed undo in the scenarios is built on this.
    QVERIFY(TestSupport::exec(path, QStringLiteral("INSERT INTO ZARNE (NAME, WORK) VALUES ('Запретов', 'запрет')")));
    refuseValue(path);
}

// The filters asked after every command: field positions of the filter dialog.
struct FilterCase
{
    int field;
    const char *text;
    // -1 stands for a filter of one field; text2 is then null and is not read.
    int field2;
    const char *text2;
};
const FilterCase Filters[] = {
    {0, "ив", -1, nullptr}, {1, "ики", 4, "т.н."}, {2, "ФИТ", 0, "_в"}, {1, "правка", -1, nullptr}};

// Holds the window by reference, so the window must outlive it. checkContents just reads and can
// follow any step, with blank rows in the grid as well. checkLoadings gives commands itself and
// leaves the full list in name order with the focus on cell (1, 2), so row numbers used by a step
// before it may mean other records afterwards.
class Session
{
public:
    explicit Session(Window &w) : m_w(w) {}

    // After any command: every record row shows its record exactly, every
    // record of the file is shown once, blank rows are empty, and the counts say
    // so. The grid's order is the one it had: edits do not move rows.
    void checkContents(const QString &step)
    {
        const QStringList stored = freshRows(currentFile(m_w));
        QStringList records;
        int blank = 0;
        for (const QString &line : gridLines(m_w)) {
            // A stored record has an ID above 0. A row added but not yet stored shows 0 and has no
            // counterpart in the file, so it is counted apart.
            if (line.section(QLatin1Char('|'), 0, 0).toInt() > 0)
                records << line;
            else {
                // The expected line is "0" and twelve separators: ID 0 followed by twelve empty
                // texts.
                QCOMPARE(line, QStringLiteral("0") + QString(12, QLatin1Char('|')));
                ++blank;
            }
        }
        // Both sides are sorted because the file is read in name order while an edited row stays
        // where it was. Duplicates survive the sorting, so a record shown twice or lost still
        // makes the lists differ.
        COMPARE_ROWS(ViewFixture::sorted(records), ViewFixture::sorted(stored), step + QStringLiteral(": contents"));
        QCOMPARE(m_w.session().blankRowCount(), blank);
        QCOMPARE(m_w.session().totalRecordCount(), int(stored.size()));
        QCOMPARE(m_w.view()->shownRecordCount(), int(records.size()));
        QCOMPARE(m_w.view()->countLabel()->text(), countText(int(records.size()), int(stored.size())));
    }

    // Every loading answers as the file does now: show all, the quick search
    // typed key by key and back, the filter; then everything again.
    void checkLoadings(const QString &step)
    {
        const QString file = currentFile(m_w);
        // Read once and used for all comparisons below. That holds because loadings do not write;
        // a command that changed the file here would show up as a difference in one of the later
        // full lists.
        const QStringList all = freshRows(file);
        m_w.command(Cmd::ShowAll);
        COMPARE_ROWS(gridLines(m_w), all, step + QStringLiteral(": show all"));
        QCOMPARE(m_w.view()->countLabel()->text(), countText(int(all.size()), int(all.size())));

        QComboBox *box = m_w.view()->quickSearchBox();
        box->setFocus();
        for (const char *prefix : Prefixes) {
            const QString text = QString::fromUtf8(prefix);
            // Each key adds one character and each answer is checked, not just the last: "ИВАНОВ
            // И" gives eight queries, from "И" to the whole text. An answer wrongly derived from
            // the one before it is thereby caught at the key where it goes wrong.
            for (int i = 1; i <= text.size(); ++i) {
                SearchFixture::type(box, text.mid(i - 1, 1));
                const QString typed = text.left(i);
                // The box must hold exactly the keys typed. A completion added by the box would
                // change the prefix searched for, and the rows expected below would belong to
                // another text.
                QCOMPARE(box->currentText(), typed);
                // The typed text is used as a pattern, wildcards included: the prefix "%" becomes
                // "%%" and is not looked for as a percent sign, so the quick search has to read it
                // the same way.
                const QStringList expected =
                    freshRows(file, QStringLiteral("WHERE NAME LIKE ?"), {typed + QLatin1Char('%')});
                COMPARE_ROWS(gridLines(m_w), expected, step + QStringLiteral(": quick search \"%1\"").arg(typed));
                QCOMPARE(m_w.view()->countLabel()->text(), countText(int(expected.size()), int(all.size())));
            }
            // One key for each character typed, so the box is empty again before the next prefix.
            // The full list must come back with it, in its order.
            for (int i = 0; i < text.size(); ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->currentText(), QString());
            COMPARE_ROWS(gridLines(m_w), all, step + QStringLiteral(": quick search emptied"));
        }

        // A reference to the controller's own fields, so the assignments below are what the filter
        // command works with, without the dialog being opened.
        FilterFields &fields = m_w.frame()->searchController()->filterFields();
        for (const FilterCase &f : Filters) {
            // Cleared for every case; a second field left from the case before would narrow this
            // answer as well.
            fields = FilterFields();
            fields[size_t(f.field)] = QString::fromUtf8(f.text);
            if (f.field2 >= 0)
                fields[size_t(f.field2)] = QString::fromUtf8(f.text2);
            const auto [where, bound] = SearchFixture::filterQuery(fields);
            const QStringList expected = freshRows(file, where, bound);
            m_w.frame()->OnCommand(Cmd::FilterShow);
            COMPARE_ROWS(gridLines(m_w), expected, step + QStringLiteral(": filter %1").arg(where));
            QCOMPARE(m_w.view()->countLabel()->text(), countText(int(expected.size()), int(all.size())));
        }
        // Left filled, the fields would carry the last filter over into later steps.
        fields = FilterFields();

        m_w.command(Cmd::ShowAll);
        COMPARE_ROWS(gridLines(m_w), all, step + QStringLiteral(": show all at the end"));
        QCOMPARE(m_w.statusLine(), countText(int(all.size()), int(all.size())));
        // None of the loadings may show a box. Taking the list also empties it, so nothing shown
        // here is counted against the next command.
        QVERIFY2(TestSupport::takeBoxes().isEmpty(), qPrintable(step));
        m_w.click(1, 2); // the grid has the focus again, as after any click
    }

private:
    Window &m_w;
};

// --- the commands, as a user gives them ---

// Row of the grid showing the record with this name (the first such), or -1.
int rowOfName(Window &w, const QString &name)
{
    // Blank rows have an empty name too, so without the ID test a search for "" could stop at one
    // of them. Steps pass the result straight on as a row number, so the name they ask for must be
    // in the grid at that moment.
    for (int r = 1; r < w.grid().RowCount(); ++r)
        if (w.grid().CellText(r, 1).toInt() > 0 && w.grid().CellText(r, 2) == name)
            return r;
    return -1;
}

// True does not mean that the text was stored: the step with 300 characters verifies this result
// and still expects the box that reports the failure. Whether the file took the text is for
// checkContents to find out.
bool edit(Window &w, int row, int col, const QString &text)
{
    return typeIntoCell(w, row, col, text);
}

void selectRows(Window &w, const QList<int> &rows)
{
    bool first = true;
    for (int r : rows) {
        // The first click starts a new selection and the later ones, with Ctrl, add to it. Callers
        // name each row once.
        w.clickRowNumber(r, first ? Qt::NoModifier : Qt::ControlModifier);
        first = false;
    }
}

// The question is answered yes; it comes only when a record is among the rows.
void deleteRows(Window &w, const QList<int> &rows)
{
    selectRows(w, rows);
    bool records = false;
    for (int r : rows)
        records = records || w.grid().CellText(r, 1).toInt() > 0;
    // The answer has to wait in the queue before the command runs, since the box is answered while
    // it is shown. With blank rows alone no question comes, and a queued Yes would be left over
    // for some later box.
    if (records)
        MessageBoxes::pushAnswer(QMessageBox::Yes);
    w.command(Cmd::DeleteRows);
    // The question is taken and checked here, so the loops that count boxes after a step find
    // none. That is why the deletion steps in the table expect 0.
    const QStringList boxes = TestSupport::takeBoxes();
    QCOMPARE(boxes.size(), records ? 1 : 0);
    if (records)
        QVERIFY2(boxes[0].startsWith(EditTexts::DeleteCaption + QLatin1Char('|')), qPrintable(boxes[0]));
}

// The clicked cell is the upper left corner of the block; tabs part the columns and line ends the
// rows. "Ааа Один\tФ1\nЯяя Два\tФ2" pasted at 20, 2 covers rows 20 and 21 in columns 2 and 3.
void paste(Window &w, int row, int col, const QString &block)
{
    w.click(row, col);
    QApplication::clipboard()->setText(block);
    w.command(Cmd::Paste);
}

// The click on the row number selects the whole row, so the cut covers all its cells. Unlike a
// deletion it asks nothing: the steps using it expect no box and queue no answer.
void cutRow(Window &w, int row)
{
    w.clickRowNumber(row);
    w.command(Cmd::Cut);
}

// "Удалить строку" from the row's context menu, answered yes.
void deleteThroughMenu(Window &w, int row)
{
    w.click(row, 2);
    w.rightClick(row, 3);
    // The right click opens the menu as a user would see it. The popup is then closed and the
    // entry triggered directly, so the test depends on "Удалить строку" being the second action
    // and not on its place on the screen.
    w.view()->contextMenu()->hide();
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    w.view()->contextMenu()->actions().at(1)->trigger();
    const QStringList boxes = TestSupport::takeBoxes();
    // The question comes here for a blank row as well, as the scenario that deletes one through
    // its menu shows. deleteRows, which uses the command, expects no question in that case.
    QCOMPARE(boxes.size(), 1);
}

// Adds blank rows at the end and stores the first of them as a new record
// through the cell `col`.
bool addAndStore(Window &w, int blank, int col, const QString &text)
{
    // Taken before the rows are added: the count includes the heading, so it is also the number of
    // the next row. With 141 records RowCount() is 142, and the first blank row becomes row 142.
    const int first = w.grid().RowCount();
    if (!addRowsThroughDialog(w, QString::number(blank)))
        return false;
    return edit(w, first, col, text);
}

// A copy of another directory, to be opened in place of the current one.
QString otherDirectory(const QString &name, int generated)
{
    const QString path = TestSupport::root() + QLatin1Char('/') + name;
    // A copy left by an earlier run or step has to go first, so that the tables are created in a
    // new file. Removing a file that does not exist does no harm.
    QFile::remove(path);
    makeDirectory(path, generated, QStringLiteral("другая"));
    return path;
}

QString boxesText(const QStringList &boxes)
{
    return boxes.join(QStringLiteral(" / "));
}

// Typed into the quick-search box one character at a time; each answer must be
// the file's.
void typeAndCompare(Window &w, const QString &typed, const QString &before)
{
    // The parameter "before" is what the box already holds; it is not typed again but is part of
    // the expected prefix. Typing "а" after "Ив" is compared with the names LIKE "Ива%".
    QComboBox *box = w.view()->quickSearchBox();
    box->setFocus();
    for (int i = 0; i < typed.size(); ++i) {
        SearchFixture::type(box, typed.mid(i, 1));
        const QString text = before + typed.left(i + 1);
        COMPARE_ROWS(gridLines(w),
                     freshRows(currentFile(w), QStringLiteral("WHERE NAME LIKE ?"), {text + QLatin1Char('%')}),
                     QStringLiteral("quick search \"%1\"").arg(text));
    }
}

void backspaceAndCompare(Window &w, int times)
{
    QComboBox *box = w.view()->quickSearchBox();
    box->setFocus();
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(box, Qt::Key_Backspace);
        // The text is read back from the box after the key, so this works for any starting text.
        // An emptied box means the whole list, NULL names included, and is therefore compared
        // without a condition.
        const QString text = box->currentText();
        COMPARE_ROWS(gridLines(w),
                     text.isEmpty()
                         ? freshRows(currentFile(w))
                         : freshRows(currentFile(w), QStringLiteral("WHERE NAME LIKE ?"), {text + QLatin1Char('%')}),
                     QStringLiteral("quick search back to \"%1\"").arg(text));
    }
}

// Replaces the database file under the open connection, as a copy made by
// another program would.
void replaceFile(Window &w, int generated)
{
    const QString other = otherDirectory(QStringLiteral("replacement.mdb"), generated);
    // ::rename puts the new file in place of an existing one, which QFile::rename refuses to do.
    // On POSIX systems a connection opened earlier keeps the old file, so path and connection no
    // longer mean the same data. The step must run while the window works on dbPath().
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(w.dbPath()).constData()) == 0);
}

using Step = std::function<void(Window &)>;
// One entry of a scenario. An empty run marks a round of checkLoadings. The number of boxes is
// what is left when run returns; those a helper has already taken, such as the question in
// deleteRows, do not count.
struct Named
{
    const char *name;
    Step run;
    int boxes = 0; // boxes the command must show
};

// The code of a step, statements parted by semicolons, becomes the body of a lambda with the
// window as "w". The lambda captures nothing, so a step can use just its own variables and those
// of the namespace. A failed QVERIFY leaves the lambda alone, and the loop has to ask afterwards.
#define STEP(name, boxes, ...)                                                                                         \
    Named                                                                                                              \
    {                                                                                                                  \
        name, [](Window &w) { __VA_ARGS__; }, boxes                                                                    \
    }
// An empty std::function tests as false, and by this the loop tells a round of loadings from a
// command.
#define LOADINGS                                                                                                       \
    Named                                                                                                              \
    {                                                                                                                  \
        "loadings", {}, 0                                                                                              \
    }

// 300 characters, clearly above the 255 named in the steps. It stands at namespace scope because
// the lambdas of STEP capture nothing.
const QString LongText = QString(300, QChar(u'ж'));

// The table: sequences of commands. After each command the grid shows the file;
// after each LOADINGS every loading answers as the file.
const std::vector<std::pair<const char *, std::vector<Named>>> &scenarios()
{
    // Each scenario starts on a new window and a new directory, but its steps build on each other.
    // Edits leave rows in place, so plain row numbers hold until the next LOADINGS or show all
    // sorts the grid anew; rowOfName is used where a step means a certain record. Inserting a
    // LOADINGS between two steps can thus change which records the later row numbers hit. The
    // table is built on the first call and then kept, so an index taken in the data function stays
    // valid in the test.
    static const std::vector<std::pair<const char *, std::vector<Named>>> table = {
        {"nothing done", {LOADINGS}},
        {"name edits move rows and change prefix answers",
         {STEP("a name to the top", 0, QVERIFY(edit(w, 50, 2, QStringLiteral("Аааа Первый")))),
          STEP("a name to a prefix of others", 0, QVERIFY(edit(w, 60, 2, QStringLiteral("Ива")))), LOADINGS,
          STEP("a name to another's in other case", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Яковлев")), 2, QStringLiteral("иВАНОВ иван ИВАНОВИЧ")))),
          STEP("Ё to Е", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Ёлкин Пётр")), 2, QStringLiteral("Елкин Пётр")))),
          STEP("е to ё", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("елкин пётр")), 2, QStringLiteral("ёЛКИН пётр")))),
          LOADINGS}},
        {"the same name twice, then apart",
         {STEP("byte-identical to another", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Ива")), 2, QStringLiteral("Иванов Иван Иванович")))),
          LOADINGS,
          STEP("and apart again", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Иванов Иван Иванович")), 2, QStringLiteral("Ив")))),
          LOADINGS}},
        {"empty and NULL names",
         {// Rows 1 and 2 are the NULL names, row 3 the empty one.
          STEP("a NULL name made empty, then given a value", 0, QVERIFY(edit(w, 1, 2, QStringLiteral("Бета")));
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Бета")), 2, QString()))),
          STEP("a name emptied by spaces", 0, QVERIFY(edit(w, 40, 2, QStringLiteral("   ")))), LOADINGS,
          STEP("an empty name given one", 0, QVERIFY(edit(w, 3, 2, QStringLiteral("ив")))), LOADINGS}},
        {"other columns and the filter",
         {STEP("a department", 0, QVERIFY(edit(w, 10, 5, QStringLiteral("кафедра правка")))),
          STEP("a subject", 0, QVERIFY(edit(w, 11, 4, QStringLiteral("Правка")))),
          STEP("a department made NULL-like", 0, QVERIFY(edit(w, 12, 5, QString()))), LOADINGS}},
        {"blank rows stored as new records",
         {STEP("two blank rows, the first stored by its name", 0,
               QVERIFY(addAndStore(w, 2, 2, QStringLiteral("Ивашов Новый")))),
          STEP("the second by its department", 0,
               QVERIFY(edit(w, w.grid().RowCount() - 1, 5, QStringLiteral("кафедра правка")))),
          STEP("the new record renamed", 0,
               QVERIFY(edit(w, rowOfName(w, QStringLiteral("Ивашов Новый")), 2, QStringLiteral("Ааа Новый")))),
          LOADINGS}},
        {"deletions",
         {STEP("two rows", 0, deleteRows(w, {5, 9})), LOADINGS,
          STEP("a name-prefix row after a name edit", 0, QVERIFY(edit(w, 30, 2, QStringLiteral("Ивв")));
               deleteRows(w, {rowOfName(w, QStringLiteral("Ив"))})),
          LOADINGS,
          STEP("a blank row and a record together", 0, QVERIFY(addRowsThroughDialog(w, QStringLiteral("1")));
               deleteRows(w, {2, w.grid().RowCount() - 1})),
          LOADINGS}},
        {"paste, cut, undo and redo",
         {STEP("a block over names and faculties", 0,
               paste(w, 20, 2, QStringLiteral("Ааа Один\tФ1\nЯяя Два\tФ2\nИва\tФ3"))),
          LOADINGS,
          STEP("a block, then its undo", 0, paste(w, 20, 2, QStringLiteral("Ёжиков\tФ4\nЕжиков\tФ5"));
               w.command(Cmd::Undo)),
          LOADINGS,
          STEP("a block, undo, redo", 0, paste(w, 25, 2, QStringLiteral("Ёжиков\tФ4\nЕжиков\tФ5"));
               w.command(Cmd::Undo); w.command(Cmd::Redo)),
          LOADINGS,
          STEP("a cut row, then edits, undo of both", 0, cutRow(w, 33);
               QVERIFY(edit(w, 34, 2, QStringLiteral("иванов"))); w.command(Cmd::Undo); w.command(Cmd::Undo)),
          LOADINGS, STEP("a cut row, undo, redo", 0, cutRow(w, 35); w.command(Cmd::Undo); w.command(Cmd::Redo)),
          LOADINGS,
          STEP("a paste over a blank row and records", 0, QVERIFY(addRowsThroughDialog(w, QStringLiteral("1")));
               paste(w, w.grid().RowCount() - 2, 2, QStringLiteral("Ива Вставка\tФ6\nИва Пустая\tФ7"))),
          LOADINGS}},
        {"failed writes",
         {STEP("a text over 255 characters", 1, QVERIFY(edit(w, 15, 2, LongText))),
          STEP("a paste whose fifth cell is refused", 1,
               paste(w, 16, 2, QStringLiteral("Ааа Раз\tдва\tтри\tчетыре\tзапрет\tшесть\nАаа Семь\tвосемь"))),
          LOADINGS,
          STEP("a paste whose fifth cell is too long", 1,
               paste(w, 16, 2, QStringLiteral("Ааа Раз\tдва\tтри\tчетыре\t%1").arg(LongText))),
          STEP("a paste into a blank row whose fifth cell is refused", 1,
               QVERIFY(addRowsThroughDialog(w, QStringLiteral("1")));
               paste(w, w.grid().RowCount() - 1, 2, QStringLiteral("Аааа Новый\tдва\tтри\tчетыре\tзапрет"))),
          LOADINGS,
          // The one record whose post was stored before the table refused it.
          STEP("an undo whose fifth cell is refused", 1,
               paste(w, rowOfName(w, QStringLiteral("Запретов")), 2,
                     QStringLiteral("Запретов Второй\tдва\tтри\tчетыре\tпятое"));
               QCOMPARE(TestSupport::takeBoxes(), QStringList()); w.command(Cmd::Undo)),
          LOADINGS}},
        {"another file opened",
         {STEP("an edit first", 0, QVERIFY(edit(w, 8, 2, QStringLiteral("Аааа Здесь")))), LOADINGS,
          STEP("open another file", 0, MessageBoxes::pushFileName(otherDirectory(QStringLiteral("other.mdb"), 40));
               w.command(Cmd::FileOpen)),
          LOADINGS, STEP("an edit there", 0, QVERIFY(edit(w, 8, 2, QStringLiteral("Аааа Там")))), LOADINGS,
          STEP("back to the first", 0, MessageBoxes::pushFileName(w.dbPath()); w.command(Cmd::FileOpen)), LOADINGS}},
        {"the file replaced under the program",
         {STEP("an edit first", 0, QVERIFY(edit(w, 8, 2, QStringLiteral("Аааа Старый")))), LOADINGS,
          STEP("another file put in its place, then show all", 0, replaceFile(w, 60); w.command(Cmd::ShowAll)),
          LOADINGS, STEP("an edit in the new file", 0, QVERIFY(edit(w, 9, 2, QStringLiteral("Аааа Новый")))), LOADINGS,
          // After a write, with the connection's journal open, a write cannot
          // reach the file now in place either: it is refused and said.
          STEP("replaced again, an edit and a paste refused, then show all", 2, replaceFile(w, 70);
               const QStringList before = gridLines(w); QVERIFY(edit(w, 9, 2, QStringLiteral("Аааа Потерян")));
               paste(w, 10, 2, QStringLiteral("Аааа Вставка\tпотеряна")); QCOMPARE(gridLines(w), before);
               w.command(Cmd::ShowAll)),
          LOADINGS}},
        {"unusual texts and the context menu",
         {STEP("letters outside Russian and Latin", 0, QVERIFY(edit(w, 20, 2, QStringLiteral("İvanov")));
               QVERIFY(edit(w, 21, 2, QStringLiteral("ǅivanov"))); QVERIFY(edit(w, 22, 2, QStringLiteral("ẞИванов")));
               QVERIFY(edit(w, 23, 2, QStringLiteral("𝔸Иванов"))); QVERIFY(edit(w, 24, 2, QStringLiteral("Σίσυφος")))),
          STEP("a leading space and a no-break space", 0, QVERIFY(edit(w, 25, 2, QStringLiteral(" Иванов")));
               QVERIFY(edit(w, 26, 2, QStringLiteral("Иванов\u00a0Иван")))),
          LOADINGS,
          STEP("prefixes of them", 0, typeAndCompare(w, QStringLiteral("ivan"), QString()); backspaceAndCompare(w, 4);
               typeAndCompare(w, QStringLiteral("ǆ"), QString()); backspaceAndCompare(w, 1);
               typeAndCompare(w, QStringLiteral("ß"), QString()); backspaceAndCompare(w, 1);
               typeAndCompare(w, QStringLiteral("σί"), QString()); backspaceAndCompare(w, 2);
               typeAndCompare(w, QStringLiteral(" и"), QString()); backspaceAndCompare(w, 2)),
          STEP("a record deleted through the row's menu", 0, deleteThroughMenu(w, 30)),
          STEP("a blank row deleted through its menu", 0, QVERIFY(addRowsThroughDialog(w, QStringLiteral("2")));
               deleteThroughMenu(w, w.grid().RowCount() - 1)),
          LOADINGS}},
        {"edits inside a quick search answer",
         {STEP("a name leaves the answer, another changes case", 0, typeAndCompare(w, QStringLiteral("Ив"), QString());
               QVERIFY(edit(w, 1, 2, QStringLiteral("Ибис"))); QVERIFY(edit(w, 2, 2, QStringLiteral("ивАнов")));
               typeAndCompare(w, QStringLiteral("а"), QStringLiteral("Ив")); backspaceAndCompare(w, 3)),
          STEP("a filter answer edited, then the quick search", 0,
               w.frame()->searchController()->filterFields() = FilterFields();
               w.frame()->searchController()->filterFields()[0] = QStringLiteral("ёлкин");
               w.frame()->OnCommand(Cmd::FilterShow); w.frame()->searchController()->filterFields() = FilterFields();
               QVERIFY(w.grid().RowCount() > 1); QVERIFY(edit(w, 1, 2, QStringLiteral("Ёлкина")));
               typeAndCompare(w, QStringLiteral("ЁЛ"), QString()); backspaceAndCompare(w, 2)),
          LOADINGS}},
    };
    return table;
}

// A cheap stand-in for a user who does many things in any order.
struct Random
{
    // Seeded with a fixed number, so the same seed gives the same numbers and a failing run can be
    // repeated.
    QRandomGenerator gen;
    explicit Random(quint32 seed) : gen(seed) {}
    // A value from 0 to n - 1, and 0 when n is not positive, because bounded() needs a range to
    // draw from. In an empty grid 1 + below(0) thus gives row 1.
    int below(int n) { return n > 0 ? int(gen.bounded(n)) : 0; }
    QString text()
    {
        // Besides names that begin one another or differ in case, the list has empty texts,
        // wildcards and words the Filters ask for, such as "ики" and "т.н.". Random edits can so
        // move records into and out of the prefix and filter answers.
        static const char *const texts[] = {"Иванов Иван Иванович",
                                            "иванов",
                                            "ИВАНОВ",
                                            "Ёлкин",
                                            "елкин",
                                            "Ив",
                                            "Ива",
                                            "",
                                            "  ",
                                            "Аааа",
                                            "Яковлев",
                                            "ivanov",
                                            "Ivanov",
                                            "Ив_ан",
                                            "100% Ив",
                                            "кафедра правка",
                                            "ики",
                                            "т.н.",
                                            "Ё",
                                            "е"};
        return QString::fromUtf8(texts[below(int(std::size(texts)))]);
    }
};

// Counts the paints of a widget that showed no record row.
class EmptyPaints : public QObject
{
public:
    EmptyPaints(QWidget *viewport, CGridCtrl &grid) : m_grid(grid) { viewport->installEventFilter(this); }
    int paints = 0;
    int empty = 0;

protected:
    // Counts when the paint event arrives, by the rows the grid has at that moment, and returns
    // false so that the widget still paints. A RowCount() of 1 is the heading alone.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            if (m_grid.RowCount() <= 1)
                ++empty;
        }
        return false;
    }

private:
    CGridCtrl &m_grid;
};

} // namespace

// What the grid shows after any command equals what a fresh read of the file
// shows: the records, their texts, the counts, and for every loading the rows
// and the order of its statement.
class TestCoherence : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> open()
    {
        // The lambda fills the file for the window to open, so the records are in place at the
        // first loading.
        auto w = std::make_unique<Window>(-1, [](const QString &path) { makeDirectory(path, Generated); });
        // Keys and setFocus() take effect in the active window; without this the quick-search
        // checks could type into nothing.
        w->frame()->activateWindow();
        return w;
    }

private slots:
    void init()
    {
        // Qt Test calls this before every test and every data row. Settings, queued answers, boxes
        // not yet taken and the clipboard outlive a window, so what one test leaves, above all a
        // failed one, would otherwise reach the next.
        TestSupport::removeSettings();
        MessageBoxes::clear();
        TestSupport::takeBoxes();
        QApplication::clipboard()->clear();
    }

    void everyCommandLeavesTheGridAsTheFile_data()
    {
        QTest::addColumn<int>("scenario");
        // The row carries just the index into scenarios(); its tag is the scenario's name, so a
        // single scenario can be picked on the command line.
        for (size_t i = 0; i < scenarios().size(); ++i)
            QTest::newRow(scenarios()[i].first) << int(i);
    }
    void everyCommandLeavesTheGridAsTheFile()
    {
        QFETCH(int, scenario);
        auto w = open();
        Session s(*w);
        // Checked before the first command, so that a fault in opening the file is not put down to
        // a step.
        s.checkContents(QStringLiteral("start"));
        if (QTest::currentTestFailed())
            return;
        for (const Named &step : scenarios()[size_t(scenario)].second) {
            const QString name = QString::fromUtf8(step.name);
            if (!step.run) {
                s.checkLoadings(name);
            } else {
                step.run(*w);
                // Asked before the boxes are counted: a step that broke off may have shown fewer
                // of them, and the count would hide the first message under a second one.
                if (QTest::currentTestFailed())
                    return;
                const QStringList boxes = TestSupport::takeBoxes();
                // Just the number of boxes is compared; their texts go into the message to help
                // with a failure.
                QVERIFY2(boxes.size() == step.boxes, qPrintable(name + QStringLiteral(": ") + boxesText(boxes)));
                s.checkContents(name);
            }
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Many commands in a fixed pseudo-random order; the file is asked after each.
    void randomCommandsLeaveTheGridAsTheFile_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << quint32(1);
        QTest::newRow("seed 20261221") << quint32(20261221);
        QTest::newRow("seed 777") << quint32(777);
    }
    void randomCommandsLeaveTheGridAsTheFile()
    {
        QFETCH(quint32, seed);
        auto w = open();
        Session s(*w);
        Random rnd(seed);
        QStringList done;
        for (int i = 0; i < 60; ++i) {
            CGridCtrl &g = w->grid();
            // Records and blank rows without the heading, taken anew in each round because
            // deletions and new rows change it. The valid rows are 1 to this number.
            const int rows = g.RowCount() - 1;
            QString step;
            int expectedBoxes = 0;
            // Nine equally likely numbers, with 0 and 1 both meaning an edit, so two commands in
            // nine are edits.
            switch (rnd.below(9)) {
            case 0:
            case 1: {
                const int row = 1 + rnd.below(rows);
                // In one case of three the column is drawn from 2 to 13, that is 2 + (0 to 11);
                // otherwise it is the name. Names decide the order and the prefix answers, so they
                // are edited most.
                const int col = rnd.below(3) == 0 ? 2 + rnd.below(12) : 2;
                const QString text = rnd.text();
                step = QStringLiteral("edit %1,%2 \"%3\"").arg(row).arg(col).arg(text);
                QVERIFY(edit(*w, row, col, text));
                break;
            }
            case 2: {
                const int a = 1 + rnd.below(rows), b = 1 + rnd.below(rows);
                step = QStringLiteral("delete %1 %2").arg(a).arg(b);
                // With ten rows or fewer nothing is deleted, so that the later commands still find
                // rows to work on. The same row drawn twice is passed once, since selectRows would
                // click it a second time with Ctrl.
                if (rows > 10)
                    deleteRows(*w, a == b ? QList<int>{a} : QList<int>{std::min(a, b), std::max(a, b)});
                break;
            }
            case 3: {
                const int row = 1 + rnd.below(rows);
                const QString block = rnd.text() + QLatin1Char('\t') + rnd.text() + QLatin1Char('\n') + rnd.text();
                step = QStringLiteral("paste %1 \"%2\"").arg(row).arg(block);
                paste(*w, row, 2, block);
                break;
            }
            case 4: {
                const int row = 1 + rnd.below(rows);
                step = QStringLiteral("cut %1").arg(row);
                cutRow(*w, row);
                break;
            }
            case 5:
                step = QStringLiteral("undo");
                // There may be nothing to undo at this point; a command that is not enabled is
                // passed over, and the grid must still equal the file.
                w->commandIfEnabled(Cmd::Undo);
                break;
            case 6:
                step = QStringLiteral("redo");
                w->commandIfEnabled(Cmd::Redo);
                break;
            case 7: {
                const QString text = rnd.text();
                step = QStringLiteral("blank rows, stored \"%1\"").arg(text);
                QVERIFY(addAndStore(*w, 1 + rnd.below(2), 2, text));
                break;
            }
            case 8: {
                const int row = 1 + rnd.below(rows);
                const bool fails = rnd.below(2) == 0;
                step = QStringLiteral("paste %1 failing %2").arg(row).arg(fails);
                // One line of five cells from the name column on, so the fifth lands in column 6,
                // WORK, where the trigger refuses "запрет". Both texts are put in by one arg()
                // call, so a percent sign in the first is not taken for a placeholder of the
                // second.
                paste(*w, row, 2,
                      QStringLiteral("Аааа\t%1\tтри\tчетыре\t%2")
                          .arg(rnd.text(), fails ? QStringLiteral("запрет") : rnd.text()));
                // A paste over the rows' end stops at the last row; a box only
                // when the fifth cell was reached.
                expectedBoxes = fails ? 1 : 0;
                break;
            }
            }
            done << step;
            // All commands so far go into every message. A failure after the fortieth command then
            // names the forty that led to it.
            const QString trail = done.join(QStringLiteral("; "));
            const QStringList boxes = TestSupport::takeBoxes();
            QVERIFY2(boxes.size() == expectedBoxes, qPrintable(trail + QStringLiteral(" => ") + boxesText(boxes)));
            s.checkContents(trail);
            if (QTest::currentTestFailed())
                return;
            // True for i = 9, 19 and so on to 59, so six times in 60 commands. The commands
            // between work on a grid whose order has drifted away from the file's.
            if (i % 10 == 9) {
                s.checkLoadings(trail);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // A table made by another program may store a written value otherwise than
    // given (a numeric column) or change other fields with it (a trigger, a
    // generated column): the next loadings show what the file holds.
    void writesTheFileStoresOtherwise_data()
    {
        // Either the column list for a new table or the word "trigger", which keeps the table and
        // adds a trigger to it.
        QTest::addColumn<QString>("schema");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        const QString numeric = QStringLiteral(
            "NAME TEXT, KAFEDRA TEXT, FAK TEXT, WORK TEXT, ZVANIE TEXT, DATA_BORN DATETIME, ADUCATION TEXT,"
            " TELEPHONE INTEGER, ID INTEGER PRIMARY KEY AUTOINCREMENT, EMAIL TEXT, URL TEXT, COMMENT TEXT, PREDMET "
            "TEXT");
        // A column of type INTEGER turns a text that looks like a number into one, so "007" is
        // stored as 7. A grid that kept the typed text would differ from the file.
        QTest::newRow("integer column") << numeric << 10 << QStringLiteral("007");
        // DATETIME is no type SQLite knows by name and gets numeric affinity: "1.50" is stored as
        // 1.5 and read back without the last zero.
        QTest::newRow("date column of numeric type") << numeric << 9 << QStringLiteral("1.50");
        QTest::newRow("a trigger writing another field")
            << QStringLiteral("trigger") << 2 << QStringLiteral("Аааа Изменённый");
        // The test gives rows 3 and 4 the same name. The second write makes SQLite delete the
        // record that already has it, a deletion the program did not ask for.
        QTest::newRow("a name that replaces another record")
            << QStringLiteral("NAME TEXT UNIQUE ON CONFLICT REPLACE, KAFEDRA TEXT, FAK TEXT, WORK TEXT, ZVANIE TEXT,"
                              " DATA_BORN TEXT, ADUCATION TEXT, TELEPHONE TEXT, ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                              " EMAIL TEXT, URL TEXT, COMMENT TEXT, PREDMET TEXT")
            << 2 << QStringLiteral("Аааа Изменённый");
        // COMMENT is computed from NAME, so renaming a record to "Аааа Изменённый" makes its
        // comment "о Аааа Изменённый" without any write to that column.
        QTest::newRow("a generated column") << QStringLiteral(
            "NAME TEXT, KAFEDRA TEXT, FAK TEXT, WORK TEXT, ZVANIE TEXT, DATA_BORN TEXT, ADUCATION TEXT,"
            " TELEPHONE TEXT, ID INTEGER PRIMARY KEY AUTOINCREMENT, EMAIL TEXT, URL TEXT,"
            " COMMENT TEXT GENERATED ALWAYS AS ('о ' || NAME), PREDMET TEXT")
                                            << 2 << QStringLiteral("Аааа Изменённый");
    }
    void writesTheFileStoresOtherwise()
    {
        QFETCH(QString, schema);
        QFETCH(int, col);
        QFETCH(QString, text);
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 30);
            if (schema == QStringLiteral("trigger")) {
                QVERIFY(TestSupport::exec(
                    path, QStringLiteral("CREATE TRIGGER stamp AFTER UPDATE OF NAME ON ZARNE BEGIN "
                                         "UPDATE ZARNE SET COMMENT = 'изменено' WHERE ID = NEW.ID; END")));
                return;
            }
            // The same records in a table of other column types.
            QStringList columns;
            // A generated column cannot be given a value in an INSERT, so COMMENT is left out of
            // the copied columns when the schema computes it.
            for (const char *c : SearchFixture::Columns)
                if (qstrcmp(c, "COMMENT") != 0 || !schema.contains(QStringLiteral("GENERATED")))
                    columns << QLatin1String(c);
            // %2 stands twice, as the target list and as the source list, and both are filled with
            // the same text. Naming the columns matters because the new table has its own column
            // order.
            QVERIFY(
                TestSupport::exec(path, QStringLiteral("CREATE TABLE Z2 (%1); INSERT INTO Z2 (%2) SELECT %2 FROM ZARNE;"
                                                       " DROP TABLE ZARNE; ALTER TABLE Z2 RENAME TO ZARNE;")
                                            .arg(schema, columns.join(QStringLiteral(", ")))));
        });
        Session s(w);
        s.checkContents(QStringLiteral("start"));
        QVERIFY(edit(w, 3, col, text));
        // The row below is still number 4, since the first edit does not move its row. It gets the
        // same text, which the schema with unique names needs for its conflict.
        QVERIFY(edit(w, 4, col, text));
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        // checkContents is not asked here: until the next loading the grid may show a value as
        // typed, or a record the file has replaced. From the next loading on it has to show what
        // the file holds.
        s.checkLoadings(QStringLiteral("after the edits"));
    }

    // A trigger that adds a record for every changed name takes the table over the
    // record limit: the next show all says so instead of showing 32767 records.
    void aWriteThatAddsRecordsIsCountedAgain()
    {
        Window w(-1, [](const QString &path) {
            // One record below the limit: the file opens normally, and the single record added by
            // the trigger reaches the limit.
            TestSupport::makeDatabase(path, CvantorZARNESet::RecordLimit - 1);
            QVERIFY(TestSupport::exec(path, QStringLiteral("CREATE TRIGGER keep AFTER UPDATE OF NAME ON ZARNE BEGIN "
                                                           "INSERT INTO ZARNE (NAME) VALUES (OLD.NAME); END")));
        });
        QCOMPARE(w.session().totalRecordCount(), CvantorZARNESet::RecordLimit - 1);
        QVERIFY(edit(w, 3, 2, QStringLiteral("Аааа Новое")));
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        // Renaming leaves the number of records as it is and the trigger adds one with the old
        // name, so the file holds RecordLimit - 1 + 1. A total remembered from the opening would
        // still be one too low.
        QCOMPARE(freshRows(currentFile(w)).size(), CvantorZARNESet::RecordLimit);
        w.command(Cmd::ShowAll);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Достигнут предел числа записей!")});
        // The heading alone is left; no part of the records is shown next to the message.
        QCOMPARE(w.grid().RowCount(), 1);
    }

    // The update replaces the file while the program runs: afterwards the grid,
    // every loading and every write are those of the new file.
    void afterAnUpdateTheGridIsTheNewFile()
    {
        using namespace UpdateTest;
        HttpServer server;
        TestSupport::removeSettings();
        SettingsRecord settings;
        settings.setDefaults();
        settings.hideReminder = 1;
        settings.columnWidth.fill(-1); // the columns' own widths: the name column is to be edited
        // The settings and the site have to be in place before the window is created, since its
        // start is what sets off the update.
        QVERIFY(settings.write());
        setSite(server.base());
        const QString newVersion = QStringLiteral("3.1 [30]");
        serveDatabaseUpdate(server, 30, newVersion);

        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::Yes); // the database question
        // These are static and would apply to every later window, so they are put back right after
        // the constructor. The fast period shortens the wait for the timer that carries the update
        // forward.
        Window::startupTicks = true;
        Window::timerPeriodMs = Window::FastTimerPeriodMs;
        Window w(-1, [](const QString &path) { makeDirectory(path, 40); });
        Window::startupTicks = false;
        Window::timerPeriodMs = ViewTimerPeriodMs;
        Session s(w);
        // The old file read from memory until then.
        w.command(Cmd::ShowAll);
        // The macro keeps the event loop running while it waits, which the update needs to go on.
        // The version changes first, and the check is then awaited too, so that it is over before
        // the boxes are counted.
        QTRY_COMPARE_WITH_TIMEOUT(w.session().localBaseVersion(), newVersion, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 20000);
        // The question answered above and one more box.
        QCOMPARE(TestSupport::takeBoxes().size(), 2);
        s.checkContents(QStringLiteral("updated"));
        s.checkLoadings(QStringLiteral("updated"));
        // Writes have to reach the new file as well: one through the cell editor, one through a
        // paste. freshRows then reads them from the path now in place.
        QVERIFY(edit(w, 3, 2, QStringLiteral("Аааа После")));
        paste(w, 5, 2, QStringLiteral("Ив Вставка\tФ9"));
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        s.checkContents(QStringLiteral("edited"));
        s.checkLoadings(QStringLiteral("edited"));
    }

    // A keystroke in the quick-search box never paints an emptied grid between
    // two answers, also when the rows come from the file with the progress bar.
    void noEmptyGridIsPaintedWhileTyping()
    {
        auto w = std::make_unique<Window>(-1, [](const QString &path) { makeDirectory(path, 5000); });
        CGridCtrl &g = w->grid();
        QComboBox *box = w->view()->quickSearchBox();
        // A window not yet exposed gets no paint events, and the count of empty paints would be 0
        // for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(w->frame()));
        EmptyPaints watch(g.viewport(), g);
        box->setFocus();
        const QString text = QStringLiteral("Ива");
        // In both rounds three keys go in and three are taken back. In the first round the
        // database stays open between the keys; in the second it is closed before each one.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < text.size(); ++i) {
                // The second round reads the file again at every keystroke.
                if (round == 1)
                    w->closeDatabase();
                SearchFixture::type(box, text.mid(i, 1));
                QVERIFY(g.RowCount() > 1);
                // update() just asks for a paint, and processEvents() delivers it while the filter
                // is watching. Paints that happen inside the key's own handling, during the
                // loading, are counted too.
                g.viewport()->update();
                QCoreApplication::processEvents();
            }
            for (int i = 0; i < text.size(); ++i) {
                if (round == 1)
                    w->closeDatabase();
                QTest::keyClick(box, Qt::Key_Backspace);
                g.viewport()->update();
                QCoreApplication::processEvents();
            }
        }
        // Guards the next line: with no paint seen at all, an empty count of 0 would prove
        // nothing.
        QVERIFY(watch.paints > 0);
        QCOMPARE(watch.empty, 0);
        // The box is empty again after the last backspace, so the grid must be back at the whole
        // file, in its order.
        QCOMPARE(gridLines(*w), freshRows(currentFile(*w)));
    }
};

VZ_TEST_MAIN(TestCoherence)
#include "tst_coherence.moc"
