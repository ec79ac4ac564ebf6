/*
 * Drives edits through a Window's grid, by typing into the cell editor or by pasting, then
 * compares what the grid shows with what the database holds. A typed edit goes from the editor
 * through Return to the commit, and its outcome is read back from the cell, the stored record, the
 * undo history, the status line and the message boxes. Grid row 0 is the header and column 1 holds
 * the record's ID, "0" for a blank row. A stored record is a list of 12 values that starts at grid
 * column 2, so column c is found at index c - 2. Settings and recorded message boxes outlive a
 * single test, which is why they are reset before each one.
 */
#include "EditingHelpers.h"

#include <QMessageBox>

using namespace ViewFixture;
using namespace EditingHelpers;

// Every edited cell is written to its record at once, cleaned as the database
// keeps it; a blank row becomes a record with its first cell; a change that
// cannot be stored is taken back and said so.
class TestCommit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row
    // inherits boxes or settings from the previous one.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    // Takes a snapshot of the stored records before the edit and compares it with one taken
    // afterwards, so a write that touched a wrong row or a second column would show up.
    void anEditIsWrittenToItsRecordAlone()
    {
        Window w(40);
        CGridCtrl &g = w.grid();
        // The ID is read from the grid because the undo entry and the stored record are both
        // looked up by ID, not by row number.
        const int id = g.CellText(7, 1).toInt();
        const QString before = g.CellText(7, 5);
        const QHash<int, QStringList> start = storedRecords(w);

        TYPE_INTO(w, 7, 5, QStringLiteral("Кафедра прикладной математики"));
        QCOMPARE(g.CellText(7, 5), QStringLiteral("Кафедра прикладной математики"));
        QCOMPARE(w.statusLine(), QStringLiteral("Запись в БД обновлена"));
        // The text remembered at the start of the edit has to be empty again once the edit is
        // committed.
        QCOMPARE(w.frame()->editController()->editStartText(), QString());

        const QHash<int, QStringList> now = storedRecords(w);
        QCOMPARE(now.size(), start.size());
        // The equal sizes checked above rule out an added record; this loop rules out a change to
        // a record other than the edited one.
        for (auto it = start.cbegin(); it != start.cend(); ++it)
            if (it.key() != id)
                QCOMPARE(now.value(it.key()), it.value());
        QStringList expected = start.value(id);
        // Grid column 5 is index 3 of the record; the other eleven values must stay as they were.
        expected[5 - 2] = QStringLiteral("Кафедра прикладной математики");
        QCOMPARE(now.value(id), expected);

        const EditController &e = editing(w);
        // A single typed cell makes a group of its own: one entry that holds the old text and is
        // marked as the group's end.
        QCOMPARE(e.history().undoEntries().size(), size_t(1));
        QCOMPARE(e.history().undoEntries().back().ID, id);
        QCOMPARE(e.history().undoEntries().back().column, 5);
        QCOMPARE(e.history().undoEntries().back().text, before);
        QVERIFY(e.history().undoEntries().back().groupEnd);
        QVERIFY(w.flag(CommandStates::Undo));
        QVERIFY(!w.flag(CommandStates::Redo));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        CHECK_STORED(w);
    }

    // Three ways to leave the editor with the text it opened with; the "same" row really changes
    // the editor's content before putting it back.
    void anUnchangedEditWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("enter") << "enter";
        QTest::newRow("escape") << "escape";
        QTest::newRow("same text typed") << "same";
    }

    void anUnchangedEditWritesNothing()
    {
        QFETCH(QString, how);
        Window w(20);
        CGridCtrl &g = w.grid();
        const QHash<int, QStringList> start = storedRecords(w);
        const QString text = g.CellText(4, 2);
        // The placeholder makes the later status check meaningful: the row message must have been
        // written after this point, and no "record updated" message may have replaced it.
        w.view()->SetStatusLine(QStringLiteral("-"));
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner); // any write would fail loudly

        QLineEdit *editor = w.openEditor(4, 2);
        QVERIFY(editor);
        QCOMPARE(editor->text(), text);
        // Ctrl+A selects the old text so that typing replaces it; without the selection the text
        // could be added to what is there. Return then commits a text equal to the start text.
        if (how == QLatin1String("same")) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            typeText(editor, text);
        }
        QTest::keyClick(editor, how == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY(!g.IsCellBeingEdited(4, 2));
        // Write access comes back only after the editor has closed, so a write attempted during
        // the commit would have met the read-only file and left a message box for the check below.
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner | QFile::WriteOwner);

        QCOMPARE(g.CellText(4, 2), text);
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 4"));
        QVERIFY(editing(w).history().undoEntries().empty());
        QVERIFY(!w.flag(CommandStates::Undo));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(storedRecords(w), start);
        CHECK_STORED(w);
    }

    // Each row pairs a typed text with its stored form. An apostrophe, tab or line break inside
    // the text ends up as a space, a pair such as two apostrophes or CR LF gives one space rather
    // than two, and blanks left at either end are dropped: "'кафедра" becomes "кафедра".
    void typedTextIsStoredCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("apostrophe") << "Д'Артаньян"
                                    << "Д Артаньян";
        QTest::newRow("apostrophes") << "О''Нил"
                                     << "О Нил";
        QTest::newRow("tab") << "каб.\t305"
                             << "каб. 305";
        QTest::newRow("line break") << "первая\nвторая"
                                    << "первая вторая";
        QTest::newRow("carriage return and line feed") << "первая\r\nвторая"
                                                       << "первая вторая";
        QTest::newRow("trailing blanks") << "Иванов   "
                                         << "Иванов";
        QTest::newRow("trailing tab and break") << "Иванов\t\n"
                                                << "Иванов";
        QTest::newRow("leading apostrophe") << "'кафедра"
                                            << "кафедра";
    }

    void typedTextIsStoredCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Window w(10);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(3, 1).toInt();
        QLineEdit *editor = w.openEditor(3, 13);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // Tabs and line breaks reach the editor by pasting into it.
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        // The editor still holds the raw text here, so the cleaning checked below happens at the
        // commit and not while pasting into the editor.
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);

        QCOMPARE(g.CellText(3, 13), stored);
        QCOMPARE(storedRecord(w, id).at(13 - 2), stored);
        CHECK_STORED(w);
    }

    // Pasted cells are cleaned as typed ones are: the grid shows what is stored,
    // and undo and redo put back exactly what each cell showed.
    void pastedTextIsShownAndStoredCleaned()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(3, 1).toInt();
        const QString before12 = g.CellText(3, 12), before13 = g.CellText(3, 13);
        // With no editor open, the tab separates cells instead of being part of the text: the
        // first piece goes to column 12 and the second to column 13.
        QApplication::clipboard()->setText(QStringLiteral("Д'Артаньян\t'О''Нил'"));
        w.click(3, 12);
        w.command(Cmd::Paste);
        QCOMPARE(g.CellText(3, 12), QStringLiteral("Д Артаньян"));
        QCOMPARE(g.CellText(3, 13), QStringLiteral("О Нил"));
        // Index 10 and the next one are grid columns 12 and 13.
        QCOMPARE(storedRecord(w, id).mid(12 - 2, 2), QStringList({"Д Артаньян", "О Нил"}));
        CHECK_STORED(w);

        // One Undo must restore both cells, since the paste forms one group; one Redo brings both
        // back in their cleaned form.
        w.command(Cmd::Undo);
        QCOMPARE(g.CellText(3, 12), before12);
        QCOMPARE(g.CellText(3, 13), before13);
        CHECK_STORED(w);
        w.command(Cmd::Redo);
        QCOMPARE(g.CellText(3, 12), QStringLiteral("Д Артаньян"));
        QCOMPARE(g.CellText(3, 13), QStringLiteral("О Нил"));
        CHECK_STORED(w);
    }

    // The typed spaces are cleaned to an empty text, which equals what the blank cell showed
    // before. Unlike an unchanged edit in a stored row, this must still create a record.
    void spacesInABlankRowMakeARecord()
    {
        Window w(30);
        CGridCtrl &g = w.grid();
        w.command(Cmd::AddRow);
        const int row = g.RowCount() - 1;
        QCOMPARE(g.CellText(row, 1), QStringLiteral("0"));
        QVERIFY(w.view()->blankCounter()->isVisible());
        // Read before the edit, so that the new ID can be shown to lie above the IDs already in
        // the table.
        const int highest =
            TestSupport::query(w.dbPath(), QStringLiteral("SELECT max(ID) FROM ZARNE")).value(0).toInt();

        TYPE_INTO(w, row, 3, QStringLiteral("   "));
        const int id = g.CellText(row, 1).toInt();
        QVERIFY(id > highest);
        QCOMPARE(g.CellText(row, 3), QString());
        // An invalid QColor means the cell has no background of its own; columns 0 to 13 must all
        // have lost the blank-row colour.
        for (int c = 0; c < 14; ++c)
            QCOMPARE(g.CellBackground(row, c), QColor());
        QCOMPARE(w.statusLine(), QStringLiteral("Запись добавлена в БД"));
        QCOMPARE(w.session().blankRowCount(), 0);
        QCOMPARE(w.session().totalRecordCount(), 31);
        QCOMPARE(w.view()->shownRecordCount(), 31);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 31  (из 31)"));
        QVERIFY(!w.view()->blankCounter()->isVisible());

        // The count refresh emptied the histories; the one entry left is this cell's.
        const EditController &e = editing(w);
        QCOMPARE(e.history().undoEntries().size(), size_t(1));
        QCOMPARE(e.history().undoEntries().back().ID, id);
        QCOMPARE(e.history().undoEntries().back().column, 3);
        QCOMPARE(e.history().undoEntries().back().text, QString());
        QVERIFY(e.history().undoEntries().back().groupEnd);
        QVERIFY(w.flag(CommandStates::Undo));
        // Twelve empty values: the record exists although nothing visible was typed. Null and
        // empty QStrings compare equal here.
        QCOMPARE(storedRecord(w, id), QStringList(QList<QString>(12)));
        CHECK_STORED(w);
    }

    void theSecondCellOfAFormerBlankRowUpdatesItsRecord()
    {
        Window w(12);
        CGridCtrl &g = w.grid();
        w.command(Cmd::AddRow);
        w.command(Cmd::AddRow);
        // Two blank rows were added, so this is the upper one; the lower one must stay blank and
        // keep the counter at 1.
        const int row = g.RowCount() - 2;
        TYPE_INTO(w, row, 2, QStringLiteral("Новикова Анна Петровна"));
        const int id = g.CellText(row, 1).toInt();
        QVERIFY(id > 0);
        QCOMPARE(w.session().blankRowCount(), 1);
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 1"));

        // The row now carries a real ID, so this edit has to update that record. A second insert
        // would give a new ID and 14 records instead of 13.
        TYPE_INTO(w, row, 6, QStringLiteral("доцент"));
        QCOMPARE(g.CellText(row, 1).toInt(), id);
        QCOMPARE(w.statusLine(), QStringLiteral("Запись в БД обновлена"));
        QCOMPARE(w.session().totalRecordCount(), 13);
        // The insert left one entry in the history and the update adds the second.
        QCOMPARE(editing(w).history().undoEntries().size(), size_t(2));
        const QStringList record = storedRecord(w, id);
        QCOMPARE(record.at(0), QStringLiteral("Новикова Анна Петровна"));
        QCOMPARE(record.at(6 - 2), QStringLiteral("доцент"));
        QCOMPARE(storedRecords(w).size(), 13);
        CHECK_STORED(w);
    }

    void aRecordDeletedBehindTheProgramsBack_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: stored anew") << true;
        QTest::newRow("no: kept in the grid only") << false;
    }

    // Deletes the record directly in the database file while the grid still shows it, then edits
    // the row, so the update finds no record and the user is asked what to do.
    void aRecordDeletedBehindTheProgramsBack()
    {
        QFETCH(bool, yes);
        Window w(25);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(9, 1).toInt();
        w.closeDatabase();
        QVERIFY(TestSupport::exec(w.dbPath(), QStringLiteral("DELETE FROM ZARNE WHERE ID = %1").arg(id)));
        w.view()->SetStatusLine(QStringLiteral("-"));
        // Discards boxes recorded so far, so that the single box counted below belongs to the
        // edit.
        MessageBoxes::takeShown();

        // The answer is queued first because the box comes up while the edit is being committed.
        MessageBoxes::pushAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        TYPE_INTO(w, 9, 10, QStringLiteral("+7 999 000-00-00"));
        const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QStringLiteral("произошла ошибка"));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Возможно, эта запись была удалена из базы данных.\nЗаписать её в БД по-новой?"));
        QCOMPARE(shown[0].icon, QMessageBox::NoIcon);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);

        QCOMPARE(g.CellText(9, 10), QStringLiteral("+7 999 000-00-00"));
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 9"));
        // The count stays at 25 for both answers. With yes, one record was deleted and one added;
        // with no, the table holds 24 but the shown total is not lowered.
        QCOMPARE(w.session().totalRecordCount(), 25);
        QCOMPARE(w.view()->shownRecordCount(), 25);
        const QHash<int, QStringList> stored = storedRecords(w);
        QVERIFY(!stored.contains(id));
        if (yes) {
            const int newId = g.CellText(9, 1).toInt();
            QVERIFY(newId > 25);
            QCOMPARE(stored.size(), 25);
            QStringList only(12);
            // The new record holds the edited column alone, at index 8; the other eleven values
            // are empty.
            only[10 - 2] = QStringLiteral("+7 999 000-00-00");
            QCOMPARE(stored.value(newId), only);
            QCOMPARE(editing(w).history().undoEntries().back().ID, newId);
            // The rest of the row is what the grid shows, so it differs from the
            // record: the user asked for this column alone.
            QVERIFY(gridRow(w, 9) != only);
        } else {
            QCOMPARE(g.CellText(9, 1).toInt(), id);
            QCOMPARE(stored.size(), 24);
            // The row keeps its old ID without a record behind it, so that ID is named to the
            // check.
            CHECK_STORED(w, {id});
        }
    }

    // The table cannot take the change: the box says so, the cell shows what is
    // stored, and nothing is recorded.
    void aChangeThatCannotBeStoredIsTakenBack()
    {
        // The file is made read-only before the test edits anything, so the records can be loaded
        // but each later write is refused.
        Window w(-1, [](const QString &path) {
            TestSupport::makeDatabase(path, 15);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        });
        CGridCtrl &g = w.grid();
        // 15 records and the header row.
        QCOMPARE(g.RowCount(), 16);
        const QString before = g.CellText(5, 4);
        w.view()->SetStatusLine(QStringLiteral("-"));

        TYPE_INTO(w, 5, 4, QStringLiteral("Теоретическая механика"));
        QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\n")),
                 qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("только для чтения")), qPrintable(boxes[0]));
        QCOMPARE(g.CellText(5, 4), before);
        QVERIFY(w.statusLine() != QStringLiteral("Запись в БД обновлена"));
        QVERIFY(editing(w).history().undoEntries().empty());
        QVERIFY(!w.flag(CommandStates::Undo));

        // A blank row stays blank.
        w.command(Cmd::AddRow);
        const int blank = g.RowCount() - 1;
        // Here the refused write is an insert instead of an update. The row must keep ID 0, its
        // colour and its place in the blank count, otherwise it would pass for a stored record.
        TYPE_INTO(w, blank, 2, QStringLiteral("Кто-то"));
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        QCOMPARE(g.CellText(blank, 2), QString());
        QCOMPARE(g.CellText(blank, 1), QStringLiteral("0"));
        QCOMPARE(g.CellBackground(blank, 1), CvantorZARNEView::BlankRowColour());
        QCOMPARE(w.session().blankRowCount(), 1);
        QVERIFY(editing(w).history().undoEntries().empty());

        // A paste is reported once, and every cell of it taken back.
        w.click(2, 3);
        // A block of two rows by two columns from row 2, column 3: "a" lands at (2, 3) and "d" at
        // (3, 4), the two corners checked below. Four refused cells must still give one box.
        QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td"));
        w.command(Cmd::Paste);
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        QVERIFY(editing(w).history().undoEntries().empty());
        QVERIFY(g.CellText(2, 3) != QStringLiteral("a"));
        QVERIFY(g.CellText(3, 4) != QStringLiteral("d"));
        CHECK_STORED(w);
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void aTextOverTheColumnLimitIsRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }

    // A text of 255 characters is stored whole, and one of 256 is refused as a whole with one box,
    // never cut to fit.
    void aTextOverTheColumnLimitIsRefused()
    {
        QFETCH(int, length);
        QFETCH(bool, stored);
        Window w(8);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(2, 1).toInt();
        const QString before = g.CellText(2, 12);
        // For 255 this gives 254 Cyrillic letters and a final "!", which would be missing from a
        // text cut short. In UTF-8 that is 509 bytes, so the limit has to count characters, not
        // bytes.
        const QString text = QString(length - 1, QChar(u'ш')) + QLatin1Char('!');
        QLineEdit *editor = w.openEditor(2, 12);
        QVERIFY(editor);
        editor->selectAll();
        // The editor must accept all 256 characters: if it cut the text to 255, the shortened text
        // would be stored and the refusal would not be reached.
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(g.CellText(2, 12), stored ? text : before);
        QCOMPARE(storedRecord(w, id).at(12 - 2), stored ? text : before);
        QCOMPARE(TestSupport::takeBoxes().size(), stored ? 0 : 1);
        QCOMPARE(editing(w).history().undoEntries().size(), size_t(stored ? 1 : 0));
        CHECK_STORED(w);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc file has to be included here, after the
// class definition.
VZ_TEST_MAIN(TestCommit)
#include "tst_commit.moc"
