/*
 * Checks the program's grid against answers that SQLite itself gives, over a table large enough to
 * fill many pages and seeded with awkward names. open() builds the database, copies it and records
 * the full order of IDs; the tests then drive the window by keystrokes, commands or grid signals
 * and compare gridIds() with ids(). While the program holds the file, expectations come from the
 * copy, which stays as it was built. A test that changes data therefore asks the real file, and
 * only after closeDatabase().
 */
#include "SearchFixture.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include "data/SqlFunctions.h"
#include "search/RecordFilter.h"
#include "search/SearchController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <sqlite3.h>

using namespace ViewFixture;

namespace {

// The total, special rows included. open() generates only the remainder: 18 tricky names and 3
// without a name leave 32766 - 21 = 32745 ordinary rows.
constexpr int Records = 32766;

// Names that put the ordering to the test: the same name several times, names
// equal but for letter case, Ё beside Е, Latin beside Cyrillic, empty and NULL.
const char *const TrickyNames[] = {"Иванов Иван Иванович",
                                   "Иванов Иван Иванович",
                                   "иванов иван иванович",
                                   "ИВАНОВ ИВАН ИВАНОВИЧ",
                                   "Иванов Иван Иванович",
                                   "Ёлкин Пётр",
                                   "Елкин Пётр",
                                   "ёлкин пётр",
                                   "Ivanov Ivan",
                                   "ivanov ivan",
                                   "Ив",
                                   "ив",
                                   "Ива",
                                   "",
                                   "Яковлев",
                                   "Abramov",
                                   "100% Иванов",
                                   "Ив_анов"};
constexpr int NullNames = 3;

// IDs of the rows a statement gives, in its order, asked with the program's LIKE
// and collation on a connection of the test's own.
QStringList ids(const QString &path, const QString &where, const QStringList &params = {})
{
    QStringList out;
    sqlite3 *db = nullptr;
    // SQLite can hand back a handle even when opening fails, so it is closed here too. The marker
    // text is no number, so a failure here cannot pass for an empty result or match the grid's
    // IDs.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    // Must come before the prepare: SQLite looks up the collation while compiling the statement
    // and rejects an unknown one.
    SqlFunctions::install(db);
    // There is no second sort key, so rows with equal names come in whatever order SQLite yields
    // them. The grid is held to that order as well.
    const QByteArray sql = (QStringLiteral("SELECT ID FROM ZARNE ") + where + QStringLiteral(" ORDER BY NAME COLLATE ")
                            + QLatin1String(SqlFunctions::CollationName))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot prepare>")};
    }
    // Keeps the UTF-8 bytes alive until the statement is finalized. SQLITE_STATIC tells SQLite not
    // to copy them, so binding a temporary would leave a dangling pointer.
    std::vector<QByteArray> bound;
    for (const QString &p : params)
        bound.push_back(p.toUtf8());
    // SQLite numbers its parameters from 1, the vector from 0.
    for (size_t i = 0; i < bound.size(); ++i)
        sqlite3_bind_text(st, int(i) + 1, bound[i].constData(), int(bound[i].size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::number(sqlite3_column_int(st, 0));
    // Finalize first: sqlite3_close refuses a connection that still has a statement open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Row 0 is the header and column 1 holds the ID. List index i therefore stands for grid row i + 1,
// and a grid with only its header gives an empty list.
QStringList gridIds(const Window &w)
{
    QStringList out;
    for (int r = 1; r < w.grid().RowCount(); ++r)
        out << w.grid().CellText(r, 1);
    return out;
}

// The whole grid's texts of one row, as a fresh read shows them.
QStringList rowTexts(const Window &w, int row)
{
    // Column 0 is left out, so index i is grid column i + 1: index 1 is the name in column 2,
    // index 4 the department in column 5.
    QStringList out;
    for (int c = 1; c < w.grid().ColumnCount(); ++c)
        out << w.grid().CellText(row, c);
    return out;
}

QString countText(int shown, int total)
{
    return QStringLiteral("Показано записей: %1  (из %2)").arg(shown).arg(total);
}

} // namespace

// The grid after every loading holds exactly the rows, in exactly the order, that
// the loading's statement gives on a fresh read of the file, also when the rows
// come from the copy the program keeps in memory.
class TestDirectory : public QObject
{
    Q_OBJECT

    QString m_path;
    QString m_copy;
    // Taken without a WHERE, so it includes the rows whose name is empty or NULL.
    QStringList m_all;

    std::unique_ptr<Window> open()
    {
        auto w = std::make_unique<Window>(-1, [this](const QString &path) {
            const int tricky = int(std::size(TrickyNames)) + NullNames;
            TestSupport::makeDatabase(path, Records - tricky);
            // Each name is pasted into a quoted SQL literal, which works because none contains an
            // apostrophe; a new one that does needs it doubled. The percent sign in a name does no
            // harm, as only one arg() is applied.
            for (const char *n : TrickyNames)
                QVERIFY(TestSupport::exec(
                    path,
                    QStringLiteral("INSERT INTO ZARNE (NAME, FAK) VALUES ('%1', 'ФИТ')").arg(QString::fromUtf8(n))));
            for (int i = 0; i < NullNames; ++i)
                QVERIFY(TestSupport::exec(path, QStringLiteral("INSERT INTO ZARNE (FAK) VALUES ('ФИТ')")));
            m_path = path;
            // Asked of a copy while the program holds the file.
            m_copy = path + QStringLiteral(".copy");
            // QFile::copy does not overwrite, so a copy left by an earlier test would make the
            // next line fail.
            QFile::remove(m_copy);
            QVERIFY(QFile::copy(path, m_copy));
            m_all = ids(path, QString());
        });
        return w;
    }

private slots:
    // Qt Test runs this before each test function and each of its data rows, so boxes and settings
    // left by one case do not reach the next.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void showAllGivesTheOrderOfTheStatement()
    {
        auto w = open();
        // Makes sure the expectation itself is whole: an error marker from ids() would have size
        // 1.
        QCOMPARE(m_all.size(), Records);
        QCOMPARE(gridIds(*w), m_all);
        QCOMPARE(w->view()->countLabel()->text(), countText(Records, Records));
        // Again, now from memory.
        w->command(Cmd::ShowAll);
        QCOMPARE(gridIds(*w), m_all);
        QCOMPARE(w->statusLine(), countText(Records, Records));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void quickSearchGivesTheRowsOfTheStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Ив") << QStringLiteral("Ив");
        QTest::newRow("ив, lower case") << QStringLiteral("ив");
        QTest::newRow("ИВАНОВ ИВАН") << QStringLiteral("ИВАНОВ ИВАН");
        QTest::newRow("Ё") << QStringLiteral("Ё");
        QTest::newRow("е") << QStringLiteral("е");
        QTest::newRow("Latin i") << QStringLiteral("i");
        // Typed wildcards are expected to act as wildcards. "%ов" becomes the pattern "%ов%" and
        // finds "ов" anywhere, while "_в" becomes "_в%" and finds names whose second letter is
        // "в".
        QTest::newRow("wildcard %") << QStringLiteral("%ов");
        QTest::newRow("wildcard _") << QStringLiteral("_в");
        QTest::newRow("nothing") << QStringLiteral("Щщщ");
        QTest::newRow("a space") << QStringLiteral(" ");
    }
    void quickSearchGivesTheRowsOfTheStatement()
    {
        QFETCH(QString, text);
        auto w = open();
        w->view()->quickSearchBox()->setFocus();
        // Typed, one keystroke at a time: every step a loading of its own.
        for (int i = 1; i <= text.size(); ++i) {
            SearchFixture::type(w->view()->quickSearchBox(), text.mid(i - 1, 1));
            const QString typed = text.left(i);
            const QStringList expected = ids(m_copy, QStringLiteral("WHERE NAME LIKE ?"), {typed + QLatin1Char('%')});
            // The box must hold just what was typed; text added by a completion would show up
            // here.
            QCOMPARE(w->view()->quickSearchBox()->currentText(), typed);
            QCOMPARE(gridIds(*w), expected);
            QCOMPARE(w->view()->countLabel()->text(), countText(int(expected.size()), Records));
        }
        // Backspace to an empty box: everything again.
        for (int i = 0; i < text.size(); ++i)
            QTest::keyClick(w->view()->quickSearchBox(), Qt::Key_Backspace);
        QCOMPARE(gridIds(*w), m_all);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void filterGivesTheRowsOfTheStatement_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        // -1 means that no second field is set.
        QTest::addColumn<int>("field2");
        QTest::addColumn<QString>("text2");
        QTest::newRow("name") << 0 << QStringLiteral("ив") << -1 << QString();
        QTest::newRow("kafedra and degree") << 1 << QStringLiteral("ики") << 4 << QStringLiteral("т.н.");
        QTest::newRow("subject, a space") << 7 << QStringLiteral(" ") << -1 << QString();
        QTest::newRow("faculty and name wildcard") << 2 << QStringLiteral("ФИТ") << 0 << QStringLiteral("_в");
        QTest::newRow("comment, nothing") << 6 << QStringLiteral("Щщщщ") << -1 << QString();
    }
    void filterGivesTheRowsOfTheStatement()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, field2);
        QFETCH(QString, text2);
        auto w = open();
        // A reference to the controller's own fields, so what is written here is what the
        // FilterShow command works with. They are emptied first so that only the fields of this
        // data row count.
        FilterFields &fields = w->frame()->searchController()->filterFields();
        fields = FilterFields();
        fields[size_t(field)] = text;
        if (field2 >= 0)
            fields[size_t(field2)] = text2;
        const auto [where, bound] = SearchFixture::filterQuery(fields);
        const QStringList expected = ids(m_copy, where, bound);
        w->frame()->OnCommand(Cmd::FilterShow);
        QCOMPARE(gridIds(*w), expected);
        QCOMPARE(w->view()->countLabel()->text(), countText(int(expected.size()), Records));
        fields = FilterFields();
    }

    // Edits change what the copy in memory must say: the next loadings show what
    // the file holds.
    void loadingsAfterEditsShowTheFile()
    {
        auto w = open();
        CGridCtrl &g = w->grid();
        // A name that moves its row to the top, and a department.
        const int row = 100;
        // The ID is noted before the edit because the new name moves the row, after which its
        // number no longer identifies it.
        const QString id = g.CellText(row, 1);
        bool refuse = false;
        // Signals and text stand in for a user's edit. The order matters: at editStarting the cell
        // still holds the old text, at editFinished the new one.
        emit g.editStarting(row, 2, &refuse);
        g.SetCellText(row, 2, QStringLiteral("Аааа Новое Имя"));
        emit g.editFinished(row, 2);
        emit g.editStarting(row, 5, &refuse);
        g.SetCellText(row, 5, QStringLiteral("кафедра правки"));
        emit g.editFinished(row, 5);
        QCOMPARE(w->statusLine(), QStringLiteral("Запись в БД обновлена"));

        w->command(Cmd::ShowAll);
        const QStringList shown = gridIds(*w);
        const int at = int(shown.indexOf(id));
        QVERIFY(at >= 0);
        const QStringList texts = rowTexts(*w, at + 1);
        QCOMPARE(texts.value(1), QStringLiteral("Аааа Новое Имя"));
        QCOMPARE(texts.value(4), QStringLiteral("кафедра правки"));

        // Lower case on purpose: it has to find "Аааа Новое Имя" regardless of case.
        w->frame()->searchController()->QuickSearch(QStringLiteral("аааа"));
        const QStringList found = gridIds(*w);
        QVERIFY(found.contains(id));

        FilterFields &fields = w->frame()->searchController()->filterFields();
        fields = FilterFields();
        fields[1] = QStringLiteral("правки");
        w->frame()->OnCommand(Cmd::FilterShow);
        const QStringList filtered = gridIds(*w);
        fields = FilterFields();

        // The three lists were collected first and are compared only now, since m_copy lacks the
        // edits and the real file is asked once the program has released it.
        w->closeDatabase();
        QCOMPARE(shown, ids(m_path, QString()));
        QCOMPARE(found, ids(m_path, QStringLiteral("WHERE NAME LIKE ?"), {QStringLiteral("аааа%")}));
        QCOMPARE(filtered, ids(m_path, QStringLiteral("WHERE KAFEDRA LIKE ?"), {QStringLiteral("%правки%")}));
        QCOMPARE(filtered, QStringList{id});
    }

    // A change made while the program had let the file go is seen by the next
    // loading: the copy in memory lives only as long as the exclusive connection.
    void changesBehindAClosedConnectionAreSeen()
    {
        auto w = open();
        w->closeDatabase();
        // The last row is renamed to sort near the top and the first is deleted, so stale rows
        // would differ in both order and number.
        QVERIFY(TestSupport::exec(
            m_path, QStringLiteral("UPDATE ZARNE SET NAME = 'Аааа Снаружи' WHERE ID = %1").arg(m_all.last())));
        QVERIFY(TestSupport::exec(m_path, QStringLiteral("DELETE FROM ZARNE WHERE ID = %1").arg(m_all.first())));
        const QStringList expected = ids(m_path, QString());
        w->command(Cmd::ShowAll);
        QCOMPARE(gridIds(*w), expected);
        const int row = int(expected.indexOf(m_all.last())) + 1;
        QCOMPARE(w->grid().CellText(row, 2), QStringLiteral("Аааа Снаружи"));
    }

    // Between two results of the quick search the grid is never painted empty.
    void aKeystrokeNeverPaintsAnEmptyGrid()
    {
        auto w = open();
        // Notes how many rows the grid has at each paint. Returning false lets the event go on to
        // the grid, so painting itself is unchanged.
        struct PaintWatch : QObject
        {
            CGridCtrl *grid;
            QList<int> rows;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    rows << grid->RowCount();
                return false;
            }
        } watch;
        watch.grid = &w->grid();
        w->grid().viewport()->installEventFilter(&watch);
        w->view()->quickSearchBox()->setFocus();
        const QString text = QStringLiteral("Ива");
        for (const QChar c : text) {
            SearchFixture::type(w->view()->quickSearchBox(), QString(c));
            // repaint() paints at once, so each keystroke yields a sample; processEvents() then
            // delivers paints that were only queued.
            w->grid().viewport()->repaint();
            QCoreApplication::processEvents();
        }
        QTest::keyClick(w->view()->quickSearchBox(), Qt::Key_Backspace);
        QTest::keyClick(w->view()->quickSearchBox(), Qt::Key_Backspace);
        QTest::keyClick(w->view()->quickSearchBox(), Qt::Key_Backspace);
        w->grid().viewport()->repaint();
        w->grid().viewport()->removeEventFilter(&watch);
        // Without a single recorded paint the next check would pass having seen nothing.
        QVERIFY(!watch.rows.isEmpty());
        // One row means the header alone. "И", "Ив" and "Ива" each match at least the name "Ива",
        // so no step here has a legitimately empty result.
        QVERIFY2(!watch.rows.contains(1), qPrintable(QStringLiteral("painted rows: %1").arg(watch.rows.size())));
    }
};

VZ_TEST_MAIN(TestDirectory)
#include "tst_directory.moc"
