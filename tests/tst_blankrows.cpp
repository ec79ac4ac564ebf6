/*
 * Tests rows that exist in the grid but not yet in the database: adding them singly or through the
 * dialog, the limit of 100, and deleting them alone or together with stored records. Each test
 * works on a real window and compares the grid, the session's count of blank rows, the status line
 * and the command flags, often against a copy of the stored records taken beforehand. Row 0 is the
 * heading, so a table of n records fills rows 1 to n and blank rows follow. Answers to
 * confirmation boxes are queued before the command that asks, and the boxes are taken from the
 * record afterwards.
 */
#include "EditingHelpers.h"

#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>

#include "components/CPPToolTip.h"

using namespace ViewFixture;
using namespace EditingHelpers;

namespace {
// Finds the item by its position, the second in the menu, so a change in the order of the menu
// entries has to be followed here.
QAction *deleteRowItem(Window &w)
{
    return w.view()->contextMenu()->actions().at(1);
}

// A right click on the row, then "Удалить строку" from its menu.
void deleteThroughMenu(Window &w, int row, int col = 3)
{
    // The right click is what tells the view which row is meant. The menu is then hidden and its
    // item triggered directly, so nothing depends on where the popup appeared.
    w.rightClick(row, col);
    w.view()->contextMenu()->hide();
    deleteRowItem(w)->trigger();
}

// A blank row is marked by a read-only "0" in column 1, image 0 in column 0, and the blank-row
// colour with empty text in the columns after that.
bool isBlankRow(CGridCtrl &g, int row)
{
    if (g.CellText(row, 1) != QStringLiteral("0") || !g.IsCellReadOnly(row, 1) || g.CellImage(row, 0) != 0)
        return false;
    // Column 1 must have the colour but is exempt from the test for emptiness, because it holds
    // the "0" checked above.
    for (int c = 1; c < 14; ++c)
        if (g.CellBackground(row, c) != CvantorZARNEView::BlankRowColour() || (c >= 2 && !g.CellText(row, c).isEmpty()))
            return false;
    return true;
}
} // namespace

// Blank rows at the end of the grid, the add-rows dialog and its limits, and the
// two ways of deleting rows.
class TestBlankRows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        // Whether Paste is enabled depends on the clipboard, so text left by another test would
        // change the expected flags.
        QApplication::clipboard()->clear();
    }

    void addOneBlankRow()
    {
        Window w(20);
        CGridCtrl &g = w.grid();
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        // Text on the clipboard is what puts "Paste" into the list of enabled commands further
        // down; the second half of the test clears it and expects the flag to go.
        QApplication::clipboard()->setText(QStringLiteral("текст"));
        w.click(4, 2);
        w.command(Cmd::AddRow);
        // The heading, 20 records and the new row make 22.
        QCOMPARE(g.RowCount(), 22);
        QVERIFY(isBlankRow(g, 21));
        QVERIFY(g.IsCellEditable(21, 2));
        QVERIFY(!g.IsCellEditable(21, 1));
        QCOMPARE(selectedRows(g), QList<int>{21});
        QCOMPARE(g.GetFocusCell().row, 21);
        QVERIFY(g.hasFocus());
        QCOMPARE(w.session().blankRowCount(), 1);
        QVERIFY(w.view()->blankCounter()->isVisible());
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 1"));
        QCOMPARE(w.view()->tooltip().toolCount(w.view()->blankCounter()), 1);
        QCOMPARE(w.view()->tooltip().toolText(w.view()->blankCounter()),
                 QStringLiteral("Число не внесённых в базу данных строк"));
        QCOMPARE(w.statusLine(), QStringLiteral("Пустая строка добавлена. Введите в неё данные для записи в БД"));
        QCOMPARE(w.enabledFlags(),
                 QStringList({"Paste", "AddRows", "DeleteRows", "Print", "PrintPreview", "Filter", "Find", "Export"}));
        // The blank row is left out of both numbers: they count records, and it is not one until
        // data has been entered.
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 20  (из 20)"));

        QApplication::clipboard()->clear();
        w.command(Cmd::AddRow);
        QVERIFY(isBlankRow(g, 22));
        QCOMPARE(selectedRows(g), QList<int>{22});
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 2"));
        QVERIFY(!w.flag(CommandStates::Paste));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        CHECK_STORED(w);
    }

    void addSeveralToThoseThere()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        for (int i = 0; i < 3; ++i)
            w.command(Cmd::AddRow);
        QVERIFY(addRowsThroughDialog(w, QStringLiteral("5")));
        QCOMPARE(g.RowCount(), 19);
        // The three rows added singly stand at 11 to 13 and the five from the dialog at 14 to 18,
        // all below the ten records.
        for (int r = 11; r <= 18; ++r)
            QVERIFY(isBlankRow(g, r));
        QCOMPARE(w.session().blankRowCount(), 8);
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 8"));
        // The status line gives the five rows just added, while the counter above gives all eight.
        QCOMPARE(w.statusLine(), QStringLiteral("добавлено пустых строк: 5, введите в них данные для записи в БД"));
        QCOMPARE(selectedRows(g), QList<int>{18});
        QVERIFY(w.flag(CommandStates::DeleteRows));
        QVERIFY(w.flag(CommandStates::AddRows));
        CHECK_STORED(w);
    }

    void theDialog()
    {
        Window w(5);
        // A failed comparison inside the handler leaves only the handler, so this flag, set on its
        // last line, proves that the checks ran to the end.
        bool checked = false;
        QVERIFY(runRowsDialog(w, [&](CRowDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("добавление пустых строк"));
            QCOMPARE(ControlId::get(dlg->rowsEdit()), 1017);
            QCOMPARE(dlg->rowsEdit()->text(), QStringLiteral("0"));
            QCOMPARE(dlg->focusWidget(), dlg->rowsEdit());
            auto *add = qobject_cast<QPushButton *>(ControlId::find(dlg, 1));
            auto *cancel = qobject_cast<QPushButton *>(ControlId::find(dlg, 2));
            QVERIFY(add && cancel);
            QCOMPARE(add->text(), QStringLiteral("добавить"));
            QCOMPARE(cancel->text(), QStringLiteral("отмена"));
            QVERIFY(add->isDefault());
            QVERIFY(dlg->findChild<QLabel *>()->text() == QStringLiteral("Число новых строк"));
            // Digits only.
            dlg->rowsEdit()->selectAll();
            // The minus sign, the letter and the space are refused one by one, and the digits
            // around them still go in, which leaves 12.
            QTest::keyClicks(dlg->rowsEdit(), QStringLiteral("-1a2 "));
            QCOMPARE(dlg->rowsEdit()->text(), QStringLiteral("12"));
            // Cancelled with 12 in the field, so the row counts below also show that a declined
            // number is not used.
            QTest::mouseClick(cancel, Qt::LeftButton);
            checked = true;
        }));
        QVERIFY(checked);
        QCOMPARE(w.grid().RowCount(), 6);
        QCOMPARE(w.session().blankRowCount(), 0);
    }

    // The upper end of the range is 100 less the blank rows already there: with 97 of them, 3 is
    // accepted and 4 is refused with a message that names 3.
    void theDialogsRange_data()
    {
        QTest::addColumn<int>("blankBefore");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("added");
        QTest::newRow("empty") << 0 << ""
                               << "Please enter an integer." << 0;
        QTest::newRow("above 100") << 0 << "101"
                                   << "Please enter an integer between 0 and 100." << 0;
        QTest::newRow("100") << 0 << "100"
                             << "" << 100;
        QTest::newRow("zero adds nothing") << 0 << "0"
                                           << "" << 0;
        QTest::newRow("leading zeros") << 0 << "007"
                                       << "" << 7;
        // Too large even for a 64-bit integer, yet it must get the message about the range and not
        // the one for an empty field.
        QTest::newRow("huge") << 0 << "99999999999999999999"
                              << "Please enter an integer between 0 and 100." << 0;
        QTest::newRow("room for 3") << 97 << "4"
                                    << "Please enter an integer between 0 and 3." << 0;
        QTest::newRow("the last 3") << 97 << "3"
                                    << "" << 3;
    }

    void theDialogsRange()
    {
        QFETCH(int, blankBefore);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(int, added);
        Window w(3);
        CGridCtrl &g = w.grid();
        if (blankBefore > 0)
            QVERIFY(addRowsThroughDialog(w, QString::number(blankBefore)));
        // Kept for comparison, because a refused number and an accepted 0 must both leave the
        // status line as it was.
        const QString status = w.statusLine();
        bool stayedOpen = false;
        QVERIFY(runRowsDialog(w, [&](CRowDlg *dlg) {
            enterRows(dlg, value);
            stayedOpen = dlg->isVisible();
        }));
        // A refused value leaves the dialog open so that it can be corrected; an accepted one, 0
        // included, closes it.
        QCOMPARE(stayedOpen, !message.isEmpty());
        const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, message);
            QCOMPARE(shown[0].buttons, QMessageBox::Ok);
        }
        QCOMPARE(w.session().blankRowCount(), blankBefore + added);
        // Three records and the heading make the 4. In the last data row this comes to 4 + 97 + 3
        // = 104.
        QCOMPARE(g.RowCount(), 4 + blankBefore + added);
        if (added == 0)
            QCOMPARE(w.statusLine(), status);
        // Adding stays enabled below 100 and is switched off on reaching it, as with 97 + 3.
        QCOMPARE(w.flag(CommandStates::AddRows), blankBefore + added < 100);
        CHECK_STORED(w);
    }

    void theLimitOfAHundred()
    {
        Window w(6);
        CGridCtrl &g = w.grid();
        // Stops one short of the limit, to show that the commands are still enabled at 99 and are
        // switched off by the single row that follows.
        QVERIFY(addRowsThroughDialog(w, QStringLiteral("99")));
        QVERIFY(w.flag(CommandStates::AddRows));
        w.command(Cmd::AddRow);
        QCOMPARE(w.session().blankRowCount(), 100);
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 100"));
        QVERIFY(!w.flag(CommandStates::AddRows));
        QVERIFY(!w.frame()->action(Cmd::AddRow)->isEnabled());
        QVERIFY(!w.frame()->action(Cmd::AddRows)->isEnabled());
        // A key that reaches the command while it is grey does nothing.
        w.view()->OnCommand(Cmd::AddRow);
        // Heading, 6 records and 100 blank rows: the direct call has added nothing.
        QCOMPARE(g.RowCount(), 107);
        QVERIFY(TestSupport::takeBoxes().isEmpty());

        // The dialog now accepts 0 at most.
        CRowDlg dlg(w.session(), w.view());
        // Shown without exec(), so the test keeps control and can enter one value after another in
        // the same dialog.
        dlg.show();
        enterRows(&dlg, QStringLiteral("1"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(TestSupport::takeBoxes(), QStringList{"vantor ZARNE|Please enter an integer between 0 and 0."});
        enterRows(&dlg, QStringLiteral("0"));
        QVERIFY(!dlg.isVisible());
        // 0 remains a valid entry at the limit. The dialog closes as accepted, and its caller is
        // left to add no rows.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.newRowCount, 0);

        // Deleting a record refreshes the counts, which enables adding again; the
        // commands then say why they add nothing, and turn grey.
        w.click(2, 2);
        // The answer has to be waiting before the deletion asks for it.
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        deleteThroughMenu(w, 2);
        QCOMPARE(w.session().totalRecordCount(), 5);
        QVERIFY(w.flag(CommandStates::AddRows));
        // Discards the confirmation, so that the comparison below sees only the word about the
        // limit.
        MessageBoxes::takeShown();
        w.command(Cmd::AddRow);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{"vantor ZARNE|Достигнут предел числа пустых строк (100)."});
        QVERIFY(!w.flag(CommandStates::AddRows));

        w.click(2, 2);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        deleteThroughMenu(w, 2);
        MessageBoxes::takeShown();
        QVERIFY(w.flag(CommandStates::AddRows));
        // The dialog does not open at all here; the command gives its reason in a box instead, and
        // its wording ends without the full stop used for the single row.
        QVERIFY(!runRowsDialog(w, [](CRowDlg *) {}));
        QCOMPARE(TestSupport::takeBoxes(), QStringList{"vantor ZARNE|Достигнут предел числа пустых строк (100)"});
        QVERIFY(!w.flag(CommandStates::AddRows));
        // Two records were deleted, 107 - 2 = 105, and neither of the attempts to add changed
        // that.
        QCOMPARE(g.RowCount(), 105);
        CHECK_STORED(w);
    }

    void deletingOnlyBlankRowsAsksNothing()
    {
        Window w(10);
        CGridCtrl &g = w.grid();
        QVERIFY(addRowsThroughDialog(w, QStringLiteral("4")));
        // Taken before the file is made read-only, to be compared once the deletion is done.
        const QHash<int, QStringList> start = storedRecords(w);
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner); // the table must not be needed
        w.clickRowNumber(11);
        w.clickRowNumber(12, Qt::ControlModifier);
        w.clickRowNumber(14, Qt::ControlModifier);
        QCOMPARE(selectedRows(g), QList<int>({11, 12, 14}));
        w.command(Cmd::DeleteRows);
        // Write access comes back before the first check, since a failed check would leave the
        // function with the file still read-only.
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(g.RowCount(), 12);
        // The row left out of the selection was number 13; with 11 and 12 gone it has moved up to
        // 11.
        QVERIFY(isBlankRow(g, 11));
        QCOMPARE(w.session().blankRowCount(), 1);
        QCOMPARE(w.view()->blankCounter()->text(), QStringLiteral("пустых строк: 1"));
        QCOMPARE(w.statusLine(), QStringLiteral("Удалено строк: 3"));
        QCOMPARE(storedRecords(w), start);
        CHECK_STORED(w);

        // The last blank row goes, and the counter with it.
        w.clickRowNumber(11);
        w.command(Cmd::DeleteRows);
        QCOMPARE(w.session().blankRowCount(), 0);
        QVERIFY(!w.view()->blankCounter()->isVisible());
        // The tooltip has to be withdrawn together with the counter, not merely hidden along with
        // it.
        QCOMPARE(w.view()->tooltip().toolCount(w.view()->blankCounter()), 0);
        QVERIFY(!w.view()->progressBar()->isVisible());
        CHECK_STORED(w);
    }

    void deletingSelectedRowsBottomUp()
    {
        Window w(12);
        CGridCtrl &g = w.grid();
        // The numbers are read before the deletion, because afterwards other records stand in
        // these rows.
        const int id3 = g.CellText(3, 1).toInt(), id5 = g.CellText(5, 1).toInt(), id9 = g.CellText(9, 1).toInt();
        const QString name4 = g.CellText(4, 2);
        QList<int> removedOrder;
        // The model counts its rows from 0 without the heading, so 1 is added to get the grid's
        // row number: a removal at 8 is grid row 9.
        connect(g.model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [&](const QModelIndex &, int first, int) { removedOrder << first + 1; });
        w.clickRowNumber(3);
        w.clickRowNumber(5, Qt::ControlModifier);
        w.click(9, 6, Qt::ControlModifier); // one cell of the row is enough
        QCOMPARE(selectedRows(g), QList<int>({3, 5, 9}));

        MessageBoxes::pushAnswer(QMessageBox::Yes);
        w.command(Cmd::DeleteRows);
        const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QStringLiteral("Подтверждение удаления строк"));
        QCOMPARE(
            shown[0].text,
            QStringLiteral("Удалить следующее число непустых строк: 3?\n(Отменить эту операцию будет невозможно)"));
        QCOMPARE(shown[0].icon, QMessageBox::Question);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // Going from the bottom up keeps the remaining row numbers valid. If row 3 went first, the
        // record selected in row 5 would already stand in row 4.
        QCOMPARE(removedOrder, QList<int>({9, 5, 3}));
        QCOMPARE(g.RowCount(), 10);
        // The record from row 4 has moved up by one, as only row 3 above it was deleted.
        QCOMPARE(g.CellText(3, 2), name4);
        QCOMPARE(w.statusLine(), QStringLiteral("Удалено строк: 3"));
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 9  (из 9)"));
        QVERIFY(!w.view()->progressBar()->isVisible());
        const QHash<int, QStringList> stored = storedRecords(w);
        QVERIFY(!stored.contains(id3) && !stored.contains(id5) && !stored.contains(id9));
        // Nothing recorded before a deletion can be undone after it.
        QVERIFY(editing(w).history().undoEntries().empty());
        CHECK_STORED(w);
    }

    void theConfirmationCountsRecordRowsOnly_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void theConfirmationCountsRecordRowsOnly()
    {
        QFETCH(bool, yes);
        Window w(8);
        CGridCtrl &g = w.grid();
        w.command(Cmd::AddRow);
        // Gives the undo history one entry, so that the "no" case can show that declining leaves
        // it in place.
        TYPE_INTO(w, 2, 4, QStringLiteral("изменено"));
        const QHash<int, QStringList> start = storedRecords(w);
        w.click(5, 3);
        w.clickRowNumber(2);
        w.clickRowNumber(6, Qt::ControlModifier);
        w.clickRowNumber(7, Qt::ControlModifier);
        // Row 9 is the blank one below the eight records. It is deleted with the others, but the
        // question still speaks of 3 rows.
        w.clickRowNumber(9, Qt::ControlModifier);
        MessageBoxes::pushAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        w.command(Cmd::DeleteRows);
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0], QStringLiteral("Подтверждение удаления строк|Удалить следующее число непустых строк: 3?\n"
                                          "(Отменить эту операцию будет невозможно)"));
        // Ten rows less the four selected leave 6; in the database only three records go, so 5 of
        // 8 remain.
        QCOMPARE(g.RowCount(), yes ? 6 : 10);
        QCOMPARE(w.session().blankRowCount(), yes ? 0 : 1);
        QCOMPARE(storedRecords(w).size(), yes ? 5 : 8);
        if (!yes) {
            QCOMPARE(storedRecords(w), start);
            // Declining leaves the edit undoable.
            QCOMPARE(editing(w).history().undoEntries().size(), size_t(1));
        }
        CHECK_STORED(w);
    }

    void deletingTheRightClickedRow()
    {
        Window w(9);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(4, 1).toInt();
        // The command needs the delete command enabled, that is a selection.
        w.rightClick(4, 3);
        w.view()->contextMenu()->hide();
        // The menu item is enabled even so. It is the handler behind it that declines, which is
        // why triggering it brings up no box and removes no row.
        QVERIFY(deleteRowItem(w)->isEnabled());
        deleteRowItem(w)->trigger();
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(g.RowCount(), 10);

        // Selects a cell in row 7 while the menu is used on row 4, so a deletion that went by the
        // selection would take the wrong row.
        w.click(7, 2);
        MessageBoxes::pushAnswer(QMessageBox::No);
        deleteThroughMenu(w, 4);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{"Подтверждение удаления строк|Удалить строку номер 4?\n"
                                                       "(Отменить эту операцию будет невозможно)"});
        QCOMPARE(g.RowCount(), 10);

        MessageBoxes::pushAnswer(QMessageBox::Yes);
        deleteThroughMenu(w, 4);
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        QCOMPARE(g.RowCount(), 9);
        QVERIFY(!storedRecords(w).contains(id));
        QCOMPARE(w.statusLine(), QStringLiteral("Строка удалена"));
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 8  (из 8)"));
        CHECK_STORED(w);

        // A blank row is asked about too.
        w.command(Cmd::AddRow);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        // Eight records are left, so the blank row is number 9. Unlike the command for selected
        // rows, this one asks even when no record is at stake.
        deleteThroughMenu(w, 9);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{"Подтверждение удаления строк|Удалить строку номер 9?\n"
                                                       "(Отменить эту операцию будет невозможно)"});
        QCOMPARE(g.RowCount(), 9);
        QCOMPARE(w.session().blankRowCount(), 0);
        QVERIFY(!w.view()->blankCounter()->isVisible());
        CHECK_STORED(w);
    }

    void theRightClickedRecordIsAlreadyGone()
    {
        Window w(9);
        CGridCtrl &g = w.grid();
        const int id = g.CellText(5, 1).toInt();
        // The program's connection is closed so that the deletion from outside does not meet a
        // lock.
        w.closeDatabase();
        // Removes the record behind the program's back; the grid still shows its row.
        QVERIFY(TestSupport::exec(w.dbPath(), QStringLiteral("DELETE FROM ZARNE WHERE ID = %1").arg(id)));
        w.click(5, 2);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        deleteThroughMenu(w, 5);
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList(
                     {"Подтверждение удаления строк|Удалить строку номер 5?\n(Отменить эту операцию будет невозможно)",
                      "vantor ZARNE|Произошла ошибка. Возможно, запись уже была удалена."}));
        // The row leaves the grid in spite of the error, because there is no longer a record
        // behind it.
        QCOMPARE(g.RowCount(), 9);
        QCOMPARE(w.statusLine(), QStringLiteral("Строка удалена"));
        CHECK_STORED(w);
    }

    // A record that cannot be deleted keeps its row; rows done before stay done.
    void aDeletionTheDatabaseRefuses()
    {
        Window w(-1, [](const QString &path) {
            TestSupport::makeDatabase(path, 7);
            // Made read-only before start-up opens it, so the program can load the seven records
            // but cannot change them.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        });
        CGridCtrl &g = w.grid();
        w.command(Cmd::AddRow);
        w.clickRowNumber(2);
        // Row 8 is the blank row, which needs no database access, and row 2 holds a record, so one
        // part of the deletion can succeed and the other cannot.
        w.clickRowNumber(8, Qt::ControlModifier);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        w.command(Cmd::DeleteRows);
        QStringList boxes = TestSupport::takeBoxes();
        // The first box is the confirmation and the second gives the reason for the refusal.
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[1].contains(QStringLiteral("только для чтения")), qPrintable(boxes[1]));
        // Bottom-up: the blank row went first, then the record refused.
        QCOMPARE(g.RowCount(), 8);
        // Counts the rows really removed, not the two that were selected.
        QCOMPARE(w.statusLine(), QStringLiteral("Удалено строк: 1"));
        QVERIFY(!w.view()->progressBar()->isVisible());
        CHECK_STORED(w);

        w.click(3, 2);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        deleteThroughMenu(w, 3);
        boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 2);
        // Here the record still exists, so its row must stay, in contrast to a record that had
        // already been deleted elsewhere.
        QCOMPARE(g.RowCount(), 8);
        CHECK_STORED(w);
        QFile::setPermissions(w.dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void handlersDoNothingWhileTheirCommandIsGrey_data()
    {
        QTest::addColumn<int>("command");
        for (int id : {int(Cmd::AddRow), int(Cmd::AddRows), int(Cmd::DeleteRows), int(Cmd::DeleteContextRow),
                       int(Cmd::Cut), int(Cmd::Copy), int(Cmd::Paste), int(Cmd::Undo), int(Cmd::Redo)})
            QTest::newRow(qPrintable(QString::number(id))) << id;
    }

    // The preparation gives each command something to act on: a selection, a clipboard text, a
    // right-clicked row and entries in both histories. If nothing changes afterwards, the cleared
    // flags are the reason.
    void handlersDoNothingWhileTheirCommandIsGrey()
    {
        QFETCH(int, command);
        Window w(6);
        CGridCtrl &g = w.grid();
        QApplication::clipboard()->setText(QStringLiteral("вставка"));
        w.click(3, 2);
        TYPE_INTO(w, 3, 2, QStringLiteral("изменено"));
        TYPE_INTO(w, 3, 3, QStringLiteral("и это"));
        // Two edits with one of them undone leave an entry on each side, so Undo and Redo would
        // both have work to do.
        w.command(Cmd::Undo);
        w.rightClick(3, 3);
        w.view()->contextMenu()->hide();
        QApplication::clipboard()->setText(QStringLiteral("вставка"));
        const QHash<int, QStringList> start = storedRecords(w);
        const QStringList row = gridRow(w, 3);
        const size_t undo = editing(w).history().undoEntries().size(), redo = editing(w).history().redoEntries().size();
        QVERIFY(undo > 0 && redo > 0);
        // Cleared last, since the steps above set the flags again as the selection and the history
        // change.
        w.session().commandStates.clearAll();
        bool dialog = false;
        // The timer below refers to locals of this function. As its context object, guard cancels
        // a shot still pending when the function returns, also after a failed check.
        QObject guard;
        // Fires only when an event loop runs, such as that of a dialog the command should not have
        // opened. It notes the dialog and closes it, so the test fails instead of hanging.
        QTimer::singleShot(0, &guard, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialog = true;
                d->reject();
            }
        });
        // If a deletion did ask, it would be told to go ahead, and the row counts below would show
        // it.
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        // Calls the handler directly, since a disabled action would stop the command before it got
        // there.
        w.view()->OnCommand(command);
        QVERIFY(!dialog);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(g.RowCount(), 7);
        QCOMPARE(gridRow(w, 3), row);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("вставка"));
        QCOMPARE(editing(w).history().undoEntries().size(), undo);
        QCOMPARE(editing(w).history().redoEntries().size(), redo);
        QCOMPARE(storedRecords(w), start);
        CHECK_STORED(w);
    }
};

VZ_TEST_MAIN(TestBlankRows)
#include "tst_blankrows.moc"
