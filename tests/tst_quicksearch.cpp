/*
 * Drives the quick-search box of the real main view with keys, the clipboard and the mouse, and
 * checks what the grid, the count label, the status line and the command states then show. open()
 * builds a database, reads its records into m_all and opens a window on it. Expected results come
 * from startingWith() over those records, not from the program's own query. The loaded signal is
 * counted to tell whether an action ran a search. Later tests cover odd input, focus changes,
 * show-all, a missing database and an empty table.
 */
#include "SearchFixture.h"
#include "TestSupport.h"
#include "ViewFixture.h"
#include "resources/Texts.h"

#include "components/CMyEdit.h"
#include "core/CvantorZARNEDoc.h"
#include "data/SqlFunctions.h"
#include "search/SearchController.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

using namespace ViewFixture;
using namespace SearchFixture;

namespace {
// A generated directory with a few names added that the cases below look for.
const char *const ExtraNames[] = {"Иванов Пётр Сергеевич", "Пет ров Иван Ильич", "Ив Ан Тест",
                                  "Длиннофамильный-Оченьдлинный Константин Константинович"};

// Builds the expected text of the count label, which some tests also expect in the status line.
// The first number is the rows shown, the second the number of records.
QString countText(int shown, int total)
{
    return QStringLiteral("Показано записей: %1  (из %2)").arg(shown).arg(total);
}

// Names of the file's records that begin with prefix, letter case ignored.
QSet<int> startingWith(const QList<Record> &all, const QString &prefix)
{
    // This is worked out in C++, apart from the program's SQL, so a mistake in the query cannot
    // hide. A set of ids ignores order but keeps records with equal names apart, and an empty
    // prefix matches all records.
    QSet<int> s;
    for (const Record &r : all)
        if (r["NAME"].startsWith(prefix, Qt::CaseInsensitive))
            s.insert(r.id());
    return s;
}
} // namespace

// The quick-search box over the real main view: every change of its text narrows
// the grid to the names that begin with it.
class TestQuickSearch : public QObject
{
    Q_OBJECT

    QList<Record> m_all;

    // A test must call this before it reads m_all, because the list is filled from the new
    // database each time.
    std::unique_ptr<Window> open()
    {
        // The function passed to the window prepares the database file at the path it is given.
        auto w = std::make_unique<Window>(-1, [this](const QString &path) {
            TestSupport::makeDatabase(path, 2745);
            // The names are put straight into the statement, so a name added to the list must not
            // contain an apostrophe.
            for (const char *n : ExtraNames)
                TestSupport::exec(
                    path,
                    QStringLiteral("INSERT INTO ZARNE (NAME, FAK) VALUES ('%1', 'ФИТ')").arg(QString::fromUtf8(n)));
            // The records are read only after the extra names are in, so the expected results
            // include them.
            m_all = records(path);
        });
        // The focus goes to the box, as if the user had clicked into it, since Cut, Copy and Paste
        // and the help context depend on it.
        box(*w)->setFocus();
        return w;
    }
    // The cast is not checked at run time; it holds as long as the view's box is a CMyEdit.
    static CMyEdit *box(const Window &w) { return static_cast<CMyEdit *>(w.view()->quickSearchBox()); }
    static QString label(const Window &w) { return w.view()->countLabel()->text(); }
    static void paste(const Window &w, const QString &text)
    {
        // The text takes the user's way, through the clipboard and Ctrl+V, so the box's own
        // cleaning of pasted text takes part. The clipboard's former content is replaced.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box(w), Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test and each data row. Settings and message boxes left
        // by the one before would otherwise change the result of the next.
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void eachKeystrokeReplacesTheGrid()
    {
        auto w = open();
        const int total = m_all.size();
        QVERIFY(box(*w)->isEnabled());
        // The spy is created after the window has opened, so the first loading is not counted.
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);

        // One key must give exactly one loading, so that a search run twice for one change is
        // noticed.
        type(box(*w), QStringLiteral("И"));
        QCOMPARE(loadings.size(), 1);
        QCOMPARE(shownIds(w->grid()), startingWith(m_all, QStringLiteral("И")));
        QCOMPARE(label(*w), countText(startingWith(m_all, QStringLiteral("И")).size(), total));

        type(box(*w), QStringLiteral("в"));
        QCOMPARE(loadings.size(), 2);
        const QSet<int> iv = startingWith(m_all, QStringLiteral("Ив"));
        // With only a few rows the check of the order below would say little.
        QVERIFY(iv.size() > 3);
        QCOMPARE(shownIds(w->grid()), iv);
        QCOMPARE(label(*w), countText(iv.size(), total));
        // The controller must know the text that the grid was filtered with.
        QCOMPARE(w->frame()->searchController()->searchText(), QStringLiteral("Ив"));
        // Sorted by name, as every loading is.
        for (int r = 2; r < w->grid().RowCount(); ++r)
            QVERIFY(SqlFunctions::collate(w->grid().CellUtf8(r - 1, 2), w->grid().CellUtf8(r, 2)) <= 0);
        // The total stays the number of records in the database, not of those found.
        QCOMPARE(w->session().totalRecordCount(), total);
        // A new query leaves nothing to undo and no row commands.
        QVERIFY(!w->flag(CommandStates::Undo) && !w->flag(CommandStates::NextRow));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    // A keystroke works the command states out afresh, but the commands hear of it
    // once, and only when one of them changes: a state cleared and set again on
    // every keystroke would lay out and repaint the whole toolbar for nothing.
    void aKeystrokeChangesTheCommandsAtMostOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("announced");
        QTest::addColumn<bool>("printable");
        // After "И" the first key gives "Ив", which has matches, so no state changes. The second
        // gives "Ищ", which has none, and Print and Export must go off together in one signal.
        QTest::newRow("still finds records") << QStringLiteral("в") << 0 << true;
        QTest::newRow("finds nothing") << QStringLiteral("щ") << 1 << false;
    }
    void aKeystrokeChangesTheCommandsAtMostOnce()
    {
        QFETCH(QString, key);
        QFETCH(int, announced);
        QFETCH(bool, printable);
        auto w = open();
        type(box(*w), QStringLiteral("И"));
        QVERIFY(w->flag(CommandStates::Print));
        // The spy starts after the first letter, so only the second key's changes are counted.
        QSignalSpy changes(&w->session().commandStates, &CommandStates::changed);
        type(box(*w), key);
        QCOMPARE(changes.size(), announced);
        QCOMPARE(w->flag(CommandStates::Print), printable);
        QCOMPARE(w->flag(CommandStates::Export), printable);
        // Filter must stay available even when nothing is found, unlike Print and Export.
        QVERIFY(w->flag(CommandStates::Filter));
    }

    // After every keystroke the screen shows what a repaint of the whole grid
    // shows: rows that kept their cells keep their pixels, and nothing else is left
    // over from the answer before (rows that went, a count that grew or shrank).
    void theScreenIsTheWholeGridRepainted_data()
    {
        // The first text is typed before anything is compared. Each entry of "then" is a key or a
        // few, with "\b" standing for Backspace, and the screen is checked after each entry.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("then");
        QTest::newRow("narrowing that keeps the screen") << QStringLiteral("И") << QStringList{QStringLiteral("в")};
        QTest::newRow("narrowing below a screenful")
            << QStringLiteral("Ив") << QStringList{QStringLiteral("ан"), QStringLiteral("о")};
        // Three times Backspace takes "Ивано" back to "Ив", so rows have to come back into a grid
        // that had few.
        QTest::newRow("widening again") << QStringLiteral(
            "Ивано") << QStringList{QStringLiteral("\b"), QStringLiteral("\b"), QStringLiteral("\b")};
        QTest::newRow("another letter") << QStringLiteral("Б")
                                        << QStringList{QStringLiteral("\b"), QStringLiteral("К")};
        QTest::newRow("nothing found") << QStringLiteral("Ив") << QStringList{QStringLiteral("щ")};
    }
    void theScreenIsTheWholeGridRepainted()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, then);
        auto w = open();
        // The picture is taken from the screen, so the window must really be showing first.
        QVERIFY(QTest::qWaitForWindowExposed(w->frame()));
        QWidget *cells = w->grid().viewport();
        QScreen *screen = w->frame()->screen();
        const auto shown = [&] {
            // A layout may ask for another paint once it has run.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::processEvents();
            // The whole window is grabbed and cut down to the cells, so their place within the
            // frame has to be worked out.
            const QRect area(cells->mapTo(w->frame(), QPoint(0, 0)), cells->size());
            return screen->grabWindow(w->frame()->winId()).copy(area).toImage();
        };
        type(box(*w), first);
        // This lets the painting for the first text finish, so that it does not mix with what the
        // next key causes.
        shown();
        for (const QString &key : then) {
            if (key == QStringLiteral("\b"))
                QTest::keyClick(box(*w), Qt::Key_Backspace);
            else
                type(box(*w), key);
            // The first picture is what the key left on the screen. The second follows a full
            // repaint, and a difference means that stale pixels had remained.
            const QImage afterKey = shown();
            cells->update();
            const QImage whole = shown();
            QVERIFY(!whole.isNull());
            QCOMPARE(afterKey, whole);
            // The vertical bar is there exactly when the rows do not fit.
            const QScrollBar *bar = w->grid().verticalScrollBar();
            // The bar must be visible if and only if there is something to scroll.
            QCOMPARE(bar->isVisible(), bar->maximum() > bar->minimum());
        }
    }

    void lettersAreMatchedWhateverTheirCase()
    {
        auto w = open();
        type(box(*w), QStringLiteral("ив"));
        const QSet<int> shown = shownIds(w->grid());
        QCOMPARE(shown, startingWith(m_all, QStringLiteral("Ив")));
        bool found = false;
        // Row 0 holds the headings, so records start at row 1. Column 2 is the name.
        for (int r = 1; r < w->grid().RowCount(); ++r)
            found = found || w->grid().CellText(r, 2) == QStringLiteral("Иванов Пётр Сергеевич");
        QVERIFY(found);
    }

    void theApostropheKeyIsRefused()
    {
        auto w = open();
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
        type(box(*w), QStringLiteral("Ив'а"));
        QCOMPARE(box(*w)->currentText(), QStringLiteral("Ива"));
        // Four keys were typed, but only three changed the text, so the refused apostrophe must
        // not run a search.
        QCOMPARE(loadings.size(), 3);
        // Also when the key is sent to the edit field itself.
        type(box(*w)->lineEdit(), QStringLiteral("'"));
        QCOMPARE(box(*w)->currentText(), QStringLiteral("Ива"));
    }

    void pastedTextIsCleaned_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        // An apostrophe becomes a space and does not vanish, so "Пет'ров" finds the extra name
        // "Пет ров Иван Ильич".
        QTest::newRow("apostrophe") << "Пет'ров"
                                    << "Пет ров";
        // Two tabs at the end leave one space while a single one leaves nothing, as the next row
        // shows. The space matters: "Ив " finds "Ив Ан Тест" but not "Иванов".
        QTest::newRow("two tabs at the end") << "Ив\t\t"
                                             << "Ив ";
        QTest::newRow("one tab at the end") << "Ив\t"
                                            << "Ив";
        // A carriage return and line feed together become one space, not two.
        QTest::newRow("line breaks inside") << "Ив\r\nАн"
                                            << "Ив Ан";
    }
    void pastedTextIsCleaned()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        auto w = open();
        paste(*w, pasted);
        QCOMPARE(box(*w)->currentText(), shown);
        QCOMPARE(w->frame()->searchController()->searchText(), shown);
        // The cleaned text is the pattern, a trailing space included.
        QCOMPARE(shownIds(w->grid()), startingWith(m_all, shown));
        // Two empty sets would be equal as well, so this makes sure the pattern really found
        // something.
        QVERIFY(!shownIds(w->grid()).isEmpty());
    }

    void deletingTheTextShowsAll()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Ив"));
        QVERIFY(w->grid().RowCount() - 1 < m_all.size());
        // What the quick search finds never becomes the number of records.
        w->session().setTotalRecordCount(5000);
        // Two letters were typed, so it takes two keys to empty the box.
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QCOMPARE(box(*w)->currentText(), QString());
        QCOMPARE(w->grid().RowCount() - 1, m_all.size());
        QCOMPARE(w->session().totalRecordCount(), 5000);
        QCOMPARE(label(*w), countText(m_all.size(), 5000));
    }

    void escEmptiesTheBoxAndShowsAll()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Ив"));
        QVERIFY(w->grid().RowCount() - 1 < m_all.size());
        // A single Esc clears the whole text, however long it is.
        QTest::keyClick(box(*w), Qt::Key_Escape);
        QCOMPARE(box(*w)->currentText(), QString());
        QCOMPARE(w->grid().RowCount() - 1, m_all.size());
        QCOMPARE(label(*w), countText(m_all.size(), m_all.size()));
        QVERIFY(box(*w)->hasFocus());
        // Esc in an empty box runs no search.
        QSignalSpy loads(w->view(), &CvantorZARNEView::loaded);
        QTest::keyClick(box(*w), Qt::Key_Escape);
        QCOMPARE(loads.count(), 0);
    }

    void aSearchFindingNothingSaysSo()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Щщщ"));
        // Only the heading row is left.
        QCOMPARE(w->grid().RowCount(), 1);
        QCOMPARE(w->statusLine(), QStringLiteral("Нет фамилий, начинающихся с «Щщщ»"));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        // Three keys empty the box and the fourth meets an empty text. The status line must then
        // be back at its resting message.
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QTest::keyClick(box(*w), Qt::Key_Backspace);
        QCOMPARE(w->statusLine(), QStringLiteral("к работе готов"));
    }

    void enterKeepsAHistoryWithoutDuplicates()
    {
        auto w = open();
        CMyEdit *b = box(*w);
        // The list starts with one empty item, so remembered texts begin at index 1.
        QCOMPARE(b->count(), 1);
        QCOMPARE(b->itemText(0), QString());
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(b->count(), 1); // an empty text is not remembered

        type(b, QStringLiteral("Си"));
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
        // Enter runs the search again although the text has not changed since the last letter.
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(loadings.size(), 1);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(loadings.size(), 2);
        // The text was entered twice but is kept once, next to the empty item.
        QCOMPARE(b->count(), 2);

        // With the old text selected, the first typed letter replaces it, so the new text is not
        // added to "Си".
        b->lineEdit()->selectAll();
        type(b, QStringLiteral("Ав"));
        QTest::keyClick(b, Qt::Key_Return);
        // At the end, not at its sorted place; case matters when comparing.
        b->lineEdit()->selectAll();
        type(b, QStringLiteral("си"));
        QTest::keyClick(b, Qt::Key_Return);
        QStringList items;
        for (int i = 0; i < b->count(); ++i)
            items << b->itemText(i);
        QCOMPARE(items, QStringList({QString(), "Си", "Ав", "си"}));
    }

    void leavingTheBoxRunsNoSearch()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Ив"));
        QTest::keyClick(box(*w), Qt::Key_Return);
        // The spy comes after Enter, so only loadings caused by the focus changes would be
        // counted.
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
        // The focus leaves the box twice, with one return in between, so both directions are
        // covered.
        w->grid().setFocus();
        QCoreApplication::processEvents();
        box(*w)->setFocus();
        w->grid().setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(loadings.size(), 0);
        QCOMPARE(box(*w)->currentText(), QStringLiteral("Ив"));
    }

    void pickingAnItemSearchesWithIt()
    {
        auto w = open();
        CMyEdit *b = box(*w);
        type(b, QStringLiteral("Ив"));
        // Enter puts "Ив" into the list at index 1, which the click below relies on.
        QTest::keyClick(b, Qt::Key_Return);
        b->lineEdit()->selectAll();
        type(b, QStringLiteral("Пет"));
        QCOMPARE(shownIds(w->grid()), startingWith(m_all, QStringLiteral("Пет")));

        // The list: a click on its item, as the user picks it.
        b->showPopup();
        QAbstractItemView *list = b->view();
        // The list may open and close with a delay, so the test waits for it and does not check
        // once.
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(shownIds(w->grid()), startingWith(m_all, QStringLiteral("Ив")));
        QCOMPARE(w->frame()->searchController()->searchText(), QStringLiteral("Пет")); // the pick does not read the box

        // The empty first item brings back every record.
        b->showPopup();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        // This also shows that the empty item is searched for like the others and not ignored.
        QCOMPARE(w->grid().RowCount() - 1, m_all.size());
        QCOMPARE(label(*w), countText(m_all.size(), m_all.size()));
    }

    void aTextOverTheLimitIsReportedAndUsed()
    {
        auto w = open();
        const QString longName = QString::fromUtf8(ExtraNames[3]);
        const QString text = longName.left(46);
        // Exactly 45 characters are still allowed and must bring no message. The next line types
        // the 46th, which does.
        paste(*w, text.left(45));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        type(box(*w), text.mid(45));
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes, QStringList{QStringLiteral("vantor ZARNE|Введите не более 45 символов.")});
        QCOMPARE(MessageBoxes::takeShown().size(), 0); // read above
        // The message does not shorten the text: all 46 characters are searched for and find the
        // one long name.
        QCOMPARE(w->frame()->searchController()->searchText(), text);
        QCOMPARE(w->grid().RowCount(), 2);
        QCOMPARE(w->grid().CellText(1, 2), longName);
    }

    void wildcardsAndQuotesStayValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("like"); // the same pattern as SQLite's own LIKE reads it
        // The second column is put into an SQL text literal, so its apostrophes are doubled, and
        // the closing percent sign means "begins with". The first column goes to the program as it
        // is.
        QTest::newRow("or 1=1") << "x' OR 1=1 --"
                                << "x'' OR 1=1 --%";
        QTest::newRow("quote only") << "'"
                                    << "''%";
        QTest::newRow("percent") << "%"
                                 << "%%";
        QTest::newRow("percent inside") << "%ов"
                                        << "%ов%";
        QTest::newRow("underscore") << "_"
                                    << "_%";
        // Each underscore matches one character, so this finds names whose third letter is "а".
        QTest::newRow("underscores") << "__а"
                                     << "__а%";
        QTest::newRow("statement") << "a'; DROP TABLE ZARNE; --"
                                   << "a''; DROP TABLE ZARNE; --%";
    }
    void wildcardsAndQuotesStayValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, like);
        QString before;
        // A row count cannot be -1, so the test fails if the expected number was not worked out.
        int expected = -1;
        auto w = std::make_unique<Window>(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 500);
            before =
                TestSupport::query(path, QStringLiteral("SELECT count(*) || '/' || total(length(NAME)) FROM ZARNE"))
                    .join(QString());
            // The names contain only Cyrillic letters, spaces and hyphens, whose case
            // SQLite's LIKE does not fold; every name begins with a capital.
            expected =
                TestSupport::query(path, QStringLiteral("SELECT count(*) FROM ZARNE WHERE NAME LIKE '%1'").arg(like))
                    .value(0)
                    .toInt();
        });
        // Whatever path brings a text: the list, the box, a future caller.
        w->frame()->searchController()->QuickSearch(text);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(w->grid().RowCount() - 1, expected);
        // The program's connection is closed before the file is queried from outside.
        w->closeDatabase();
        QCOMPARE(
            TestSupport::query(w->dbPath(), QStringLiteral("SELECT count(*) || '/' || total(length(NAME)) FROM ZARNE"))
                .join(QString()),
            before);
    }

    void typedSqlFindsNothingAndChangesNothing()
    {
        auto w = open();
        paste(*w, QStringLiteral("' OR 1=1 --"));
        // The leading apostrophe became a space here, so what is searched for is a text that no
        // name begins with.
        QCOMPARE(box(*w)->currentText(), QStringLiteral(" OR 1=1 --"));
        QCOMPARE(w->grid().RowCount(), 1);
        QCOMPARE(label(*w), countText(0, m_all.size()));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        w->closeDatabase();
        // The table must still hold as many records as were read when the window opened.
        QCOMPARE(TestSupport::query(w->dbPath(), QStringLiteral("SELECT count(*) FROM ZARNE")).value(0).toInt(),
                 m_all.size());
    }

    void focusSetsHelpAndClipboardCommands()
    {
        auto w = open();
        // The grid is focused first so that its help context, 100, can be told from the box's,
        // 101.
        w->grid().setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(int(w->session().helpContext()), 100);
        // Marking a row turns DeleteRows on, so the check after the search can show that it goes
        // off.
        w->clickRowNumber(3);
        QVERIFY(w->flag(CommandStates::DeleteRows));

        // Paste depends on the clipboard holding text, while Cut and Copy are on in both rounds.
        for (const bool withText : {true, false}) {
            if (withText)
                QApplication::clipboard()->setText(QStringLiteral("Ив"));
            else
                QApplication::clipboard()->clear();
            box(*w)->setFocus();
            QCoreApplication::processEvents();
            QCOMPARE(int(w->session().helpContext()), 101);
            QCOMPARE(int(w->view()->quickSearchFocused()), 1);
            QVERIFY(w->flag(CommandStates::Cut) && w->flag(CommandStates::Copy));
            QCOMPARE(w->flag(CommandStates::Paste), withText);
            // A search from the box leaves them to the box, which still has the focus.
            type(box(*w), QStringLiteral("И"));
            QVERIFY(w->flag(CommandStates::Cut) && w->flag(CommandStates::Copy));
            QCOMPARE(w->flag(CommandStates::Paste), withText);
            QVERIFY(!w->flag(CommandStates::DeleteRows));

            w->grid().setFocus();
            QCoreApplication::processEvents();
            QCOMPARE(int(w->session().helpContext()), 100);
            QCOMPARE(int(w->view()->quickSearchFocused()), 0);
            // The clipboard commands go off when the box loses the focus, and no row is marked
            // after the new query, so DeleteRows stays off too.
            for (auto f : {CommandStates::Cut, CommandStates::Copy, CommandStates::Paste, CommandStates::DeleteRows})
                QVERIFY(!w->flag(f));
        }
    }

    void showAllEmptiesTheBoxAndRemembersItsText()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Ив"));
        // The focus is moved out of the box before the command, and it must be in the grid again
        // at the end.
        w->grid().setFocus();
        w->command(Cmd::ShowAll);
        QCOMPARE(w->grid().RowCount() - 1, m_all.size());
        QCOMPARE(w->statusLine(), countText(m_all.size(), m_all.size()));
        QCOMPARE(label(*w), countText(m_all.size(), m_all.size()));
        QCOMPARE(box(*w)->currentText(), QString());
        QCOMPARE(w->frame()->searchController()->searchText(), QString());
        // The text was not confirmed with Enter, yet show-all adds it to the list before emptying
        // the box.
        QCOMPARE(box(*w)->count(), 2);
        QCOMPARE(box(*w)->itemText(1), QStringLiteral("Ив"));
        QTRY_VERIFY(w->grid().hasFocus());
        QCOMPARE(w->session().databaseReady(), 1);
    }

    void showAllWithoutTheDatabase()
    {
        auto w = open();
        type(box(*w), QStringLiteral("Ив"));
        w->closeDatabase();
        // The file can only be taken away once the connection is closed. The answer to the file
        // request is queued before the command runs, because the command asks for it while it is
        // working.
        QFile::remove(w->dbPath());
        MessageBoxes::pushFileName(QString()); // the data source's request for a file, declined
        w->command(Cmd::ShowAll);
        const QFileInfo missing(w->dbPath());
        // The order matters: first the missing file is reported, then the failed connection.
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList({QStringLiteral("vantor ZARNE|")
                                  + Texts::DatabaseFileMissing.arg(missing.fileName(), missing.absolutePath()),
                              QStringLiteral("vantor ZARNE|Не удалось подключиться к БД!")}));
        QCOMPARE(w->frame()->windowTitle(), QStringLiteral("vantor ZARNE - Связь с базой данных не установлена"));
        QCOMPARE(w->session().localBaseVersion(), QStringLiteral("неизвестно"));
        QCOMPARE(w->session().databaseReady(), 0);
        // The number of records is -1 while it is not known, which differs from 0 for an empty
        // table.
        QCOMPARE(w->session().totalRecordCount(), -1);
        QCOMPARE(w->statusLine(), QStringLiteral("Не удалось получить данные"));
        QCOMPARE(label(*w), QStringLiteral("Нет связи с базой данных"));
        QVERIFY(!box(*w)->isEnabled());
        QCOMPARE(w->grid().RowCount(), 1);
        // Until a show-all succeeds, Enter and a pick change nothing.
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
        // The box is disabled and takes no keys or clicks, so the command and the signal are sent
        // directly to reach the code behind them.
        w->view()->OnCommand(Cmd::QuickSearchEnter);
        emit box(*w)->activated(0);
        QCOMPARE(loadings.size(), 0);
        // The text typed before the failure must not have been added to the list.
        QCOMPARE(box(*w)->count(), 1);
    }

    void showAllOnAnEmptyTable()
    {
        Window w(0);
        // The message appears on opening and again after show-all, and takeBoxes() must return
        // exactly one box each time.
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|База данных не содержит записей")});
        QVERIFY(!w.view()->quickSearchBox()->isEnabled());
        // An empty table is still a working database: the ready state is 1, unlike the case of the
        // missing file, although the box is disabled in both.
        QCOMPARE(w.session().databaseReady(), 1);
        QCOMPARE(w.statusLine(), countText(0, 0));
        w.command(Cmd::ShowAll);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|База данных не содержит записей")});
        QVERIFY(!w.view()->quickSearchBox()->isEnabled());
    }
};

// As the class above uses Q_OBJECT inside a .cpp file, the moc output is included at the end,
// where the class is already known.
VZ_TEST_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
