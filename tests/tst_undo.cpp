/*
 * Exercises cut, copy, paste, undo and redo through whole program windows and compares the grid,
 * the two history lists, the command flags and the stored records. A test makes its own Window
 * with a given number of records, saves the texts it is about to change, sends commands or keys,
 * and compares the cells with what it saved. One user action is one group in the history: a run of
 * entries whose last has groupEnd set, which Undo and Redo move as a unit. Later tests disturb
 * that flow with deleted records, a read-only file, an open editor and a long random session.
 */
#include "EditingHelpers.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QRandomGenerator>

using namespace ViewFixture;
using namespace EditingHelpers;

namespace {
// Both ends are included: rows(w, 4, 5) gives two lists, with row 4 at index 0. Within a list,
// index 0 is grid column 2, so column c is found at c - 2.
QList<QStringList> rows(Window &w, int from, int to)
{
    QList<QStringList> out;
    for (int r = from; r <= to; ++r)
        out << gridRow(w, r);
    return out;
}

// Gives the flags oldest first, since new entries go to the back. A paste of six cells reads as
// five false and one true; two single edits read as true, true.
QList<bool> groupEnds(const std::deque<UndoEntry> &history)
{
    QList<bool> out;
    for (const UndoEntry &e : history)
        out << e.groupEnd;
    return out;
}
} // namespace

// Cut, copy and paste on the grid and on the quick-search box, and undo and redo
// of whole pastes and cuts, with the database following every step.
class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    // Settings, queued message box answers and the clipboard outlast the Window of a test, so
    // leftovers would change the next one.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        QApplication::clipboard()->clear();
    }

    void undoAndRedoOfAPaste()
    {
        Window w(20);
        CGridCtrl &g = w.grid();
        const QList<QStringList> before = rows(w, 4, 5);
        // Two lines of three fields, pasted at row 4, column 3, fill rows 4 and 5 in columns 3 to
        // 5. The newline at the end must not count as a third line, which the six history entries
        // below confirm.
        QApplication::clipboard()->setText(QStringLiteral("а1\tб1\tв1\nа2\tб2\tв2\n"));
        w.click(4, 3);
        QVERIFY(w.flag(CommandStates::Paste));
        w.command(Cmd::Paste);
        QCOMPARE(g.CellText(4, 3), QStringLiteral("а1"));
        QCOMPARE(g.CellText(5, 5), QStringLiteral("в2"));
        // The first column beyond the block keeps its text; 6 - 2 is its index in the saved row.
        QCOMPARE(g.CellText(4, 6), before[0][6 - 2]);
        const QList<QStringList> pasted = rows(w, 4, 5);
        const EditController &e = editing(w);
        QCOMPARE(groupEnds(e.history().undoEntries()), QList<bool>({false, false, false, false, false, true}));
        QVERIFY(w.flag(CommandStates::Undo));
        QVERIFY(!w.flag(CommandStates::Redo));
        CHECK_STORED(w);

        w.command(Cmd::Undo);
        QCOMPARE(rows(w, 4, 5), before);
        QCOMPARE(w.statusLine(), QStringLiteral("к работе готов"));
        QVERIFY(e.history().undoEntries().empty());
        QCOMPARE(e.history().redoEntries().size(), size_t(6));
        QVERIFY(!w.flag(CommandStates::Undo));
        QVERIFY(w.flag(CommandStates::Redo));
        // The bar must not be left showing once the command has finished.
        QVERIFY(!w.view()->progressBar()->isVisible());
        CHECK_STORED(w);

        w.command(Cmd::Redo);
        QCOMPARE(rows(w, 4, 5), pasted);
        // Undo takes the entries from newest to oldest, so the mark that closes the group could
        // easily end up on the wrong one. After the redo it must again be on the newest.
        QCOMPARE(groupEnds(e.history().undoEntries()), QList<bool>({false, false, false, false, false, true}));
        QVERIFY(e.history().redoEntries().empty());
        QVERIFY(w.flag(CommandStates::Undo));
        QVERIFY(!w.flag(CommandStates::Redo));
        QCOMPARE(w.statusLine(), QStringLiteral("к работе готов"));
        CHECK_STORED(w);

        // And back once more: the group survived the round trip.
        w.command(Cmd::Undo);
        QCOMPARE(rows(w, 4, 5), before);
        CHECK_STORED(w);
    }

    void anEditThenAPasteThenTwoUndos()
    {
        Window w(15);
        CGridCtrl &g = w.grid();
        const QString name = g.CellText(2, 2);
        const QList<QStringList> before = rows(w, 6, 6);
        TYPE_INTO(w, 2, 2, QStringLiteral("Петров Пётр Петрович"));
        // With no tab in the text the comma separates the fields, and the space after it is
        // dropped: x goes to column 3 and y to column 4.
        QApplication::clipboard()->setText(QStringLiteral("x, y"));
        w.click(6, 3);
        w.command(Cmd::Paste);
        QCOMPARE(g.CellText(6, 3), QStringLiteral("x"));
        QCOMPARE(g.CellText(6, 4), QStringLiteral("y"));

        // Takes back the two pasted cells and stops at the typed edit, which is a group of its
        // own.
        w.command(Cmd::Undo);
        QCOMPARE(rows(w, 6, 6), before);
        QCOMPARE(g.CellText(2, 2), QStringLiteral("Петров Пётр Петрович"));
        QVERIFY(w.flag(CommandStates::Undo));
        CHECK_STORED(w);
        w.command(Cmd::Undo);
        QCOMPARE(g.CellText(2, 2), name);
        QVERIFY(!w.flag(CommandStates::Undo));
        CHECK_STORED(w);

        // Redo replays in the original order, so the typed edit returns first and the paste needs
        // a second command.
        w.command(Cmd::Redo);
        QCOMPARE(g.CellText(2, 2), QStringLiteral("Петров Пётр Петрович"));
        QCOMPARE(rows(w, 6, 6), before);
        w.command(Cmd::Redo);
        QCOMPARE(g.CellText(6, 4), QStringLiteral("y"));
        QVERIFY(!w.flag(CommandStates::Redo));
        CHECK_STORED(w);
    }

    void aNewEditAfterAnUndoDisablesRedo()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        TYPE_INTO(w, 3, 7, QStringLiteral("профессор"));
        w.command(Cmd::Undo);
        QVERIFY(w.flag(CommandStates::Redo));
        QVERIFY(w.frame()->action(Cmd::Redo)->isEnabled());
        TYPE_INTO(w, 4, 7, QStringLiteral("доцент"));
        QVERIFY(!w.flag(CommandStates::Redo));
        QVERIFY(!w.frame()->action(Cmd::Redo)->isEnabled());
        QVERIFY(editing(w).history().redoEntries().empty());
        // Calling the handler directly goes past the disabled action, so the handler itself has to
        // refuse the command.
        w.frame()->OnCommand(Cmd::Redo); // as the accelerator would reach it
        QVERIFY(g.CellText(3, 7) != QStringLiteral("профессор"));
        CHECK_STORED(w);
    }

    void cutEmptiesTheCellsAsOneStep()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        const QStringList row = gridRow(w, 3);
        w.clickRowNumber(3);
        w.command(Cmd::Cut);
        // The copied text has a tab after each cell, the last included, which is why one more is
        // added to the joined row.
        QCOMPARE(QApplication::clipboard()->text(), row.join(QLatin1Char('\t')) + QLatin1Char('\t'));
        QCOMPARE(gridRow(w, 3).join(QString()), QString());
        QVERIFY(w.flag(CommandStates::Paste));
        // Cells that were already empty leave no entry. A row with nine filled cells, for example,
        // gives nine entries, the last of them closing the group.
        const int filled = int(std::count_if(row.cbegin(), row.cend(), [](const QString &t) { return !t.isEmpty(); }));
        QCOMPARE(int(editing(w).history().undoEntries().size()), filled);
        QVERIFY(editing(w).history().undoEntries().back().groupEnd);
        CHECK_STORED(w);
        w.command(Cmd::Undo);
        QCOMPARE(gridRow(w, 3), row);
        QVERIFY(!w.flag(CommandStates::Undo));
        CHECK_STORED(w);

        // Pasted back elsewhere, the cut row lands in the same columns.
        w.click(7, 2);
        // The clipboard still holds the cut text, as undo doesn't touch it. Pasting from column 2
        // leaves the number in column 1 alone, so the two rows keep different IDs.
        w.command(Cmd::Paste);
        QCOMPARE(gridRow(w, 7), row);
        QCOMPARE(g.CellText(7, 1).toInt() == g.CellText(3, 1).toInt(), false);
        CHECK_STORED(w);
    }

    void cutOnEmptyCellsRecordsNothing()
    {
        Window w(10);
        // Has to come before the edits, because adding a row empties both histories.
        w.command(Cmd::AddRow);
        TYPE_INTO(w, 2, 3, QStringLiteral("первое"));
        TYPE_INTO(w, 5, 3, QStringLiteral("второе"));
        w.command(Cmd::Undo);
        const EditController &e = editing(w);
        QCOMPARE(e.history().undoEntries().size(), size_t(1));
        QCOMPARE(e.history().redoEntries().size(), size_t(1));
        // Taken as a copy, so it can be compared after the cut, whatever happens to the list
        // meanwhile.
        const UndoEntry newest = e.history().undoEntries().back();

        w.clickRowNumber(11); // the blank row: every cell empty
        w.command(Cmd::Cut);
        QCOMPARE(e.history().undoEntries().size(), size_t(1));
        QCOMPARE(e.history().undoEntries().back().ID, newest.ID);
        QCOMPARE(e.history().undoEntries().back().text, newest.text);
        QVERIFY(e.history().undoEntries().back().groupEnd);
        // The cut recorded nothing, yet it still counts as a new action and discards what could
        // have been redone.
        QVERIFY(e.history().redoEntries().empty());
        QVERIFY(!w.flag(CommandStates::Redo));
        QVERIFY(w.flag(CommandStates::Undo));
        // Cutting empty cells must not turn the blank row into a record.
        QCOMPARE(w.session().blankRowCount(), 1);
        CHECK_STORED(w);
    }

    // The block starts on the last record and runs on into the blank row 11, which has to become a
    // record half way through the paste.
    void aPasteThatMakesARecordOfABlankRow()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        w.command(Cmd::AddRow);
        TYPE_INTO(w, 5, 2, QStringLiteral("раньше"));
        QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td"));
        w.click(10, 2);
        w.command(Cmd::Paste);
        const int id = g.CellText(11, 1).toInt();
        // The ten records come first, so the new ID must be higher. A cell without a number would
        // convert to 0 and fail here.
        QVERIFY(id > 10);
        QCOMPARE(gridRow(w, 11).mid(0, 2), QStringList({"c", "d"}));
        QCOMPARE(gridRow(w, 10).mid(0, 2), QStringList({"a", "b"}));
        QCOMPARE(w.session().blankRowCount(), 0);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 11  (из 11)"));
        // The record's creation emptied the histories: what is left is the rest of
        // the paste, from that moment on.
        const EditController &e = editing(w);
        // Four cells were pasted but two entries remain, both belonging to the new record. The
        // ones for row 10 and the earlier edit in row 5 were lost when the record was created.
        QCOMPARE(e.history().undoEntries().size(), size_t(2));
        QCOMPARE(e.history().undoEntries().front().ID, id);
        QCOMPARE(groupEnds(e.history().undoEntries()), QList<bool>({false, true}));
        QVERIFY(w.flag(CommandStates::Undo));
        CHECK_STORED(w);

        w.command(Cmd::Undo);
        QCOMPARE(gridRow(w, 11).join(QString()), QString());
        // Undo empties the cells of the new record but doesn't take the record away; its ID stays
        // in the grid.
        QCOMPARE(g.CellText(11, 1).toInt(), id);
        QCOMPARE(gridRow(w, 10).mid(0, 2), QStringList({"a", "b"}));
        QCOMPARE(g.CellText(5, 2), QStringLiteral("раньше"));
        QVERIFY(!w.flag(CommandStates::Undo));
        CHECK_STORED(w);
    }

    void theQuickSearchBoxTakesTheClipboardWhileFocused()
    {
        Window w(10);
        QComboBox *box = w.view()->quickSearchBox();
        QVERIFY(box->isEnabled());
        QApplication::clipboard()->setText(QStringLiteral("Ив"));
        w.click(3, 3);
        QVERIFY(w.flag(CommandStates::Paste));
        const QHash<int, QStringList> start = storedRecords(w);
        w.frame()->activateWindow();
        // A line edit gets the keyboard focus only in an active window, so the test waits for that
        // before setting it.
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        box->lineEdit()->setFocus();
        w.view()->setQuickSearchFocused(true);

        QTest::keyClick(box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        // One copy of the text shows that the key was handled once. Had both the box and the
        // window's command acted on it, the box would already hold the text twice.
        QCOMPARE(box->currentText(), QStringLiteral("Ив"));
        w.command(Cmd::Paste);
        QCOMPARE(box->currentText(), QStringLiteral("ИвИв"));
        box->lineEdit()->selectAll();
        w.command(Cmd::Cut);
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ИвИв"));
        // Editing in the box is no change to the grid: nothing is recorded, and the stored records
        // equal the snapshot taken at the start.
        QVERIFY(editing(w).history().undoEntries().empty());
        QVERIFY(!w.flag(CommandStates::Undo));
        QCOMPARE(storedRecords(w), start);
        w.view()->setQuickSearchFocused(false);
        CHECK_STORED(w);
    }

    void copyTakesTheSelectedCells()
    {
        Window w(6);
        w.clickRowNumber(2);
        w.clickRowNumber(4, Qt::ControlModifier);
        w.command(Cmd::Copy);
        // Rows 2 and 4 are selected without row 3, and the text simply joins them. Cells end in a
        // tab and a newline stands between the rows, with none after the last: cells a, b and c, d
        // would give a, tab, b, tab, newline, c, tab, d, tab.
        QCOMPARE(QApplication::clipboard()->text(), gridRow(w, 2).join(QLatin1Char('\t')) + QStringLiteral("\t\n")
                                                        + gridRow(w, 4).join(QLatin1Char('\t')) + QLatin1Char('\t'));
        QVERIFY(w.flag(CommandStates::Paste));
        QVERIFY(editing(w).history().undoEntries().empty());
    }

    // The record of an entry no longer exists: that entry is dropped, the rest of
    // its group is undone, and nothing is written anywhere else.
    void undoSkipsChangesWhoseRecordIsGone_data()
    {
        QTest::addColumn<int>("goneRow");
        QTest::newRow("the group's oldest") << 3;
        QTest::newRow("the group's end") << 4;
    }

    void undoSkipsChangesWhoseRecordIsGone()
    {
        QFETCH(int, goneRow);
        Window w(10);
        CGridCtrl &g = w.grid();
        const QList<QStringList> before = rows(w, 3, 4);
        // Two lines of one field give two entries, row 3 first and row 4 closing the group.
        // Deleting the record of row 4 therefore removes the very entry that carries the end mark.
        QApplication::clipboard()->setText(QStringLiteral("x\ny"));
        w.click(3, 4);
        w.command(Cmd::Paste);
        const QList<QStringList> pasted = rows(w, 3, 4);
        const int gone = g.CellText(goneRow, 1).toInt();
        // The other row of the pair: 3 gives 4 and 4 gives 3.
        const int kept = 7 - goneRow;
        // Lets go of the database before the record is deleted behind the window's back; the undo
        // that follows has to reach the file again.
        w.closeDatabase();
        QVERIFY(TestSupport::exec(w.dbPath(), QStringLiteral("DELETE FROM ZARNE WHERE ID = %1").arg(gone)));

        w.command(Cmd::Undo);
        QCOMPARE(w.statusLine(), QStringLiteral("Не отменено изменений: 1 (их записей больше нет в БД)"));
        QCOMPARE(gridRow(w, kept), before[kept - 3]);
        // The gone record's row keeps the pasted text, since its entry was dropped and not
        // applied.
        QCOMPARE(gridRow(w, goneRow), pasted[goneRow - 3]);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        const EditController &e = editing(w);
        QVERIFY(e.history().undoEntries().empty());
        // The surviving entry forms a complete group by itself, even when the dropped one was the
        // group's end; without the mark, redo would have no boundary to stop at.
        QCOMPARE(groupEnds(e.history().redoEntries()), QList<bool>{true});
        // The grid still shows a row that the table no longer has, so its ID is passed along with
        // the check.
        CHECK_STORED(w, {gone});
        QCOMPARE(storedRecords(w).size(), 9);

        w.command(Cmd::Redo);
        QCOMPARE(w.statusLine(), QStringLiteral("к работе готов"));
        QCOMPARE(gridRow(w, kept), pasted[kept - 3]);
        QCOMPARE(groupEnds(e.history().undoEntries()), QList<bool>{true});
        CHECK_STORED(w, {gone});
    }

    void undoAfterDecliningToStoreAGoneRecord()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(6, 1).toInt();
        w.closeDatabase();
        QVERIFY(TestSupport::exec(w.dbPath(), QStringLiteral("DELETE FROM ZARNE WHERE ID = %1").arg(id)));
        // Queued in advance, because the question comes up while TYPE_INTO is still running.
        MessageBoxes::pushAnswer(QMessageBox::No);
        TYPE_INTO(w, 6, 2, QStringLiteral("Сидоров"));
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        // The typed text stays in the grid after the refusal and is recorded like another edit,
        // although its record is missing.
        QVERIFY(w.flag(CommandStates::Undo));
        w.command(Cmd::Undo);
        QCOMPARE(w.statusLine(), QStringLiteral("Не отменено изменений: 1 (их записей больше нет в БД)"));
        QCOMPARE(g.CellText(6, 2), QStringLiteral("Сидоров"));
        QVERIFY(!w.flag(CommandStates::Undo));
        // The dropped entry doesn't move to the redo list either, so both commands end up grey.
        QVERIFY(!w.flag(CommandStates::Redo));
        // Nine of ten records: neither the declined edit nor the undo has put the deleted one
        // back.
        QCOMPARE(storedRecords(w).size(), 9);
        CHECK_STORED(w, {id});
    }

    // A write the database refuses leaves the cell and its entry as they were.
    void anUndoTheDatabaseRefuses()
    {
        Window w(8);
        CGridCtrl &g = w.grid();
        const QString old = g.CellText(2, 8);
        TYPE_INTO(w, 2, 8, QStringLiteral("МГУ"));
        // Closed before the permissions change, because a file that is already open for writing
        // would stay writable through its handle.
        w.closeDatabase();
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner);
        w.command(Cmd::Undo);
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("только для чтения")), qPrintable(boxes[0]));
        QCOMPARE(g.CellText(2, 8), QStringLiteral("МГУ"));
        QCOMPARE(editing(w).history().undoEntries().size(), size_t(1));
        QVERIFY(editing(w).history().redoEntries().empty());
        QVERIFY(w.flag(CommandStates::Undo));
        QVERIFY(!w.view()->progressBar()->isVisible());
        CHECK_STORED(w);

        // With write access back, the same entry is tried again, which works only because the
        // failed undo left it in the list.
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner | QFile::WriteOwner);
        w.command(Cmd::Undo);
        QCOMPARE(g.CellText(2, 8), old);
        CHECK_STORED(w);
    }

    void theKeysOnTheGrid()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        const QString text = g.CellText(4, 2);
        TYPE_INTO(w, 4, 2, QStringLiteral("Новое имя"));
        QVERIFY(g.hasFocus());
        // The keys go to the viewport, the child widget that covers the cells of the grid.
        QTest::keyClick(g.viewport(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(g.CellText(4, 2), text);
        QTest::keyClick(g.viewport(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(g.CellText(4, 2), QStringLiteral("Новое имя"));
        CHECK_STORED(w);

        QApplication::clipboard()->setText(QStringLiteral("один\tдва"));
        w.click(6, 5);
        QTest::keyClick(g.viewport(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(g.CellText(6, 6), QStringLiteral("два"));
        QCOMPARE(groupEnds(editing(w).history().undoEntries()).last(), true);
        // The list now reads true, false, true: the edit that was undone and redone, then the two
        // pasted cells as one group.
        QCOMPARE(groupEnds(editing(w).history().undoEntries()).count(true), 2);
        CHECK_STORED(w);

        // While the command is grey the key does nothing, not even in the grid.
        w.command(Cmd::ShowAll);
        QVERIFY(!w.flag(CommandStates::Paste));
        g.setFocus();
        g.MoveFocusTo(6, 5);
        const QStringList row = gridRow(w, 6);
        // The clipboard still holds the two words from before, so a paste that slipped through
        // would change the row.
        QTest::keyClick(g.viewport(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(gridRow(w, 6), row);
        QVERIFY(editing(w).history().undoEntries().empty());
        CHECK_STORED(w);
    }

    void nothingIsLeftToUndoAfterRowsOrReloadsChange_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("add a row") << int(Cmd::AddRow);
        QTest::newRow("add rows") << int(Cmd::AddRows);
        QTest::newRow("delete rows") << int(Cmd::DeleteRows);
        QTest::newRow("show all") << int(Cmd::ShowAll);
    }

    void nothingIsLeftToUndoAfterRowsOrReloadsChange()
    {
        QFETCH(int, command);
        Window w(10);
        TYPE_INTO(w, 2, 2, QStringLiteral("первое"));
        TYPE_INTO(w, 3, 2, QStringLiteral("второе"));
        w.command(Cmd::Undo);
        // Both lists must have something in them first, or finding them empty after the command
        // would prove nothing.
        QVERIFY(w.flag(CommandStates::Undo) && w.flag(CommandStates::Redo));
        w.clickRowNumber(9);
        // Meant for the confirmation of the row deletion. The commands that ask nothing leave the
        // answer queued, and init clears it before the next row.
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        if (command == Cmd::AddRows)
            QVERIFY(addRowsThroughDialog(w, QStringLiteral("2")));
        else
            w.command(command);
        QVERIFY(editing(w).history().undoEntries().empty());
        QVERIFY(editing(w).history().redoEntries().empty());
        QVERIFY(!w.flag(CommandStates::Undo));
        QVERIFY(!w.flag(CommandStates::Redo));
        CHECK_STORED(w);
    }

    // An editor still open when undo is chosen from the command bar: what was
    // typed is taken as an edit first, and that edit is what is undone.
    void undoWhileACellIsBeingEdited()
    {
        Window w(6);
        CGridCtrl &g = w.grid();
        const QString text = g.CellText(2, 3);
        // An earlier edit in another cell: if the open editor were ignored, undo would take this
        // one back instead, and the check on row 3 would fail.
        TYPE_INTO(w, 3, 3, QStringLiteral("другое"));
        QLineEdit *editor = w.openEditor(2, 3);
        QVERIFY(editor);
        // Moves to the end and drops a selection, so the exclamation mark is added to the text and
        // doesn't replace it.
        QTest::keyClick(editor, Qt::Key_End);
        typeText(editor, QStringLiteral("!"));
        w.command(Cmd::Undo);
        QVERIFY(!g.IsCellBeingEdited(2, 3));
        QCOMPARE(g.CellText(2, 3), text);
        QCOMPARE(g.CellText(3, 3), QStringLiteral("другое"));
        CHECK_STORED(w);
        w.command(Cmd::Redo);
        QCOMPARE(g.CellText(2, 3), text + QLatin1Char('!'));
        CHECK_STORED(w);
    }

    // A long, mixed session: after every step the table holds exactly what the
    // grid shows.
    void aLongSessionLosesNothing()
    {
        Window w(25);
        CGridCtrl &g = w.grid();
        // A fixed seed makes the same build repeat the same steps, so a failure can be reproduced
        // from the step number it prints.
        QRandomGenerator random(20240611);
        // Values that careless quoting, trimming or splitting would damage: an apostrophe, outer
        // spaces, a tab, an empty text and a comma.
        const QStringList words = {"Иванов", "д'Артаньян", "  доцент  ", "каб.\t12", "", "кафедра ИВТ", "x,y"};
        // Counts the rows at the moment of the call, since the session adds and deletes them. With
        // a RowCount of 26 it gives 1 to 25, so row 0 is not picked; someColumn gives 2 to 13 and
        // so leaves the ID column alone.
        auto someRow = [&] { return 1 + int(random.bounded(g.RowCount() - 1)); };
        auto someColumn = [&] { return 2 + int(random.bounded(12)); };
        for (int step = 0; step < 80; ++step) {
            const int action = int(random.bounded(9));
            switch (action) {
            case 0:
            case 1: {
                const QString word = words[int(random.bounded(int(words.size())))];
                QLineEdit *editor = w.openEditor(someRow(), someColumn());
                QVERIFY(editor);
                editor->selectAll();
                editor->insert(word);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            }
            case 2: {
                // The lines have two and three fields, so the block is uneven, and it may start
                // close to the edge of the grid. The step number goes into each field: step 7
                // pastes п7 and q7 over r7, s7 and t7, which tells one paste from another.
                QApplication::clipboard()->setText(QStringLiteral("п%1\tq%1\nr%1\ts%1\tt%1").arg(step));
                w.click(someRow(), someColumn());
                w.commandIfEnabled(Cmd::Paste);
                break;
            }
            case 3:
                w.clickRowNumber(someRow());
                w.commandIfEnabled(Cmd::Cut);
                break;
            case 4:
            case 5: w.commandIfEnabled(Cmd::Undo); break;
            case 6: w.commandIfEnabled(Cmd::Redo); break;
            case 7: w.commandIfEnabled(Cmd::AddRow); break;
            case 8:
                // Reloading comes up in about one step in 36, a ninth times a quarter; the other
                // three quarters of this case delete a row.
                if (random.bounded(4) == 0) {
                    w.commandIfEnabled(Cmd::ShowAll);
                } else {
                    w.clickRowNumber(someRow());
                    MessageBoxes::pushAnswer(QMessageBox::Yes);
                    w.commandIfEnabled(Cmd::DeleteRows);
                    // The command may have been disabled and the answer not used; left in the
                    // queue, it would be given to a later, unrelated question.
                    MessageBoxes::clear();
                }
                break;
            }
            QVERIFY2(TestSupport::takeBoxes().isEmpty(), qPrintable(QString::number(step)));
            checkStored(w);
            // A failed check inside a helper function returns from the helper alone, so the loop
            // has to ask for the result itself. It stops at the first bad step and names it,
            // instead of going on from a state that is already wrong.
            if (QTest::currentTestFailed()) {
                qWarning("after step %d (action %d)", step, action);
                return;
            }
        }
    }
};

VZ_TEST_MAIN(TestUndo)
#include "tst_undo.moc"
