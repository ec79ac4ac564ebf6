/*
 * Drives the find dialog and the find-next keys over a real grid filled with a few known cells.
 * open() writes the rows through insertRows(), ask() opens the dialog and sets text and options,
 * and findOnce() presses the button and returns the focus cell. A search starts next to the focus
 * cell and moves the focus to its hit, so tests place the focus first and then compare cell
 * numbers. A miss shows as a message box that takeBoxes() collects. Text and options stay with the
 * search controller after the dialog closes, which the find-next tests build on.
 */
#include "SearchFixture.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include "ModalDriver.h"
#include "search/CDlg2.h"
#include "search/SearchController.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace ViewFixture;
using namespace SearchFixture;

namespace {
// takeBoxes() reports a box as one string; the part after the bar is the box's text, which
// afterNothingFoundTheDialogKeepsTheFocus() reads from a real box.
const QString NotFound = QStringLiteral("vantor ZARNE|К сожалению, по Вашему запросу ничего не найдено.");

// Rows of the grid, each from column 2 (the name) on; the names keep them in this order.
using Rows = QList<QStringList>;

// The column list decides where a cell lands: entry 0 is grid column 2 and entry 11 is column 13,
// so KAFEDRA at index 3 is column 5. Another order would move the texts that the tests look for by
// cell number.
void insertRows(const QString &path, const Rows &rows)
{
    TestSupport::makeDatabase(path, 0);
    const QStringList columns{"NAME",      "FAK",       "PREDMET",   "KAFEDRA", "WORK", "ZVANIE",
                              "ADUCATION", "DATA_BORN", "TELEPHONE", "EMAIL",   "URL",  "COMMENT"};
    for (const QStringList &row : rows) {
        QStringList values;
        // Cells missing from a short row become empty strings. The text goes between quotes as it
        // is, so a test row must not contain an apostrophe.
        for (int i = 0; i < columns.size(); ++i)
            values << QStringLiteral("'%1'").arg(row.value(i));
        QVERIFY(TestSupport::exec(path, QStringLiteral("INSERT INTO ZARNE (%1) VALUES (%2)")
                                            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))));
    }
}

// A row of twelve cells with text in grid column col.
QStringList rowWith(const QString &name, int col, const QString &text)
{
    // Grid column col is index col - 2: column 3 goes to index 1 and column 13 to index 11, the
    // last. For column 2 the name itself is the cell, and text is ignored.
    QStringList row(12);
    row[0] = name;
    if (col > 2)
        row[col - 2] = text;
    return row;
}

// "qz" in (1,2), (1,5), (2,4) and (3,13).
const Rows WalkRows = {
    rowWith(QStringLiteral("Алексеев qz"), 5, QStringLiteral("qz")),
    rowWith(QStringLiteral("Борисов"), 4, QStringLiteral("qz")),
    rowWith(QStringLiteral("Васильев"), 13, QStringLiteral("qz")),
};
} // namespace

// The find dialog and find-next over the real main view.
class TestFind : public QObject
{
    Q_OBJECT

    static std::unique_ptr<Window> open(const Rows &rows)
    {
        // rows is captured by reference, so the callback has to run before open() returns: a
        // braced list passed by a test lives no longer than that call.
        return std::make_unique<Window>(-1, [&](const QString &path) { insertRows(path, rows); });
    }
    static CDlg2 *dialog(const Window &w) { return w.frame()->searchController()->findDialog(); }
    // Opens the dialog with a text and options, as the user sets them.
    static CDlg2 *ask(Window &w, const QString &text, bool forward = true, bool matchCase = false,
                      bool wholeWord = false)
    {
        w.command(Cmd::Find);
        CDlg2 *d = dialog(w);
        if (!d)
            return nullptr;
        // The dialog may come up with the last text, so that is selected and replaced. Typing an
        // empty text would leave it standing, hence the Delete key.
        d->findEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(d->findEdit(), Qt::Key_Delete);
        else
            type(d->findEdit(), text);
        QTest::mouseClick(forward ? d->forwardButton() : d->backwardButton(), Qt::LeftButton);
        // A click toggles a check box, so it is sent just where the state differs from the one
        // asked for. The radio buttons above need no such test, as clicking a checked one leaves
        // it checked.
        if (d->matchCaseBox()->isChecked() != matchCase)
            QTest::mouseClick(d->matchCaseBox(), Qt::LeftButton);
        if (d->wholeWordBox()->isChecked() != wholeWord)
            QTest::mouseClick(d->wholeWordBox(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return d;
    }
    static CCellID findOnce(CDlg2 *d)
    {
        // The dialog's parent is the view, which leads to the grid. The focus cell is returned
        // whether or not something was found, so after a miss it is the cell where the focus stood
        // before.
        QTest::mouseClick(d->findButton(), Qt::LeftButton);
        return static_cast<CvantorZARNEView *>(d->parentWidget())->grid().GetFocusCell();
    }

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void theDialog()
    {
        auto w = open(WalkRows);
        QVERIFY(!dialog(*w));
        w->command(Cmd::Find);
        CDlg2 *d = dialog(*w);
        QVERIFY(d && d->isVisible());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("поиск в таблице"));
        QCOMPARE(d->findButton()->text(), QStringLiteral("искать"));
        QCOMPARE(d->cancelButton()->text(), QStringLiteral("отмена"));
        QCOMPARE(d->forwardButton()->text(), QStringLiteral("вперёд"));
        QCOMPARE(d->backwardButton()->text(), QStringLiteral("назад"));
        QCOMPARE(d->wholeWordBox()->text(), QStringLiteral("слово целиком"));
        QCOMPARE(d->matchCaseBox()->text(), QStringLiteral("с учётом регистра"));
        QCOMPARE(d->findChild<QGroupBox *>()->title(), QStringLiteral("направление"));
        QVERIFY(d->forwardButton()->isChecked() && !d->backwardButton()->isChecked());
        QVERIFY(!d->matchCaseBox()->isChecked() && !d->wholeWordBox()->isChecked());
        QVERIFY(d->findButton()->isDefault());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->findEdit()));
        // Walks the tab order from the text field. Widgets that take no focus are skipped, but one
        // that takes it and is not in the list fails the comparison.
        QWidget *chain = d->findEdit();
        for (QWidget *next :
             std::initializer_list<QWidget *>{d->findButton(), d->cancelButton(), d->forwardButton(),
                                              d->backwardButton(), d->wholeWordBox(), d->matchCaseBox()}) {
            do
                chain = chain->nextInFocusChain();
            while (chain->focusPolicy() == Qt::NoFocus);
            QCOMPARE(chain, next);
        }

        // "искать" only with a text.
        QVERIFY(!d->findButton()->isEnabled());
        type(d->findEdit(), QStringLiteral("q"));
        QVERIFY(d->findButton()->isEnabled());
        QTest::keyClick(d->findEdit(), Qt::Key_Backspace);
        QVERIFY(!d->findButton()->isEnabled());
        // Typed but not searched for: the text must still be there when the dialog is opened again
        // after the cancel.
        type(d->findEdit(), QStringLiteral("qz"));

        // At most one find dialog.
        w->command(Cmd::Find);
        QCOMPARE(w->view()->findChildren<CDlg2 *>().size(), 1);
        QVERIFY(d->isVisible());

        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QVERIFY(!dialog(*w));
        w->command(Cmd::Find);
        QVERIFY(dialog(*w) && dialog(*w)->isVisible());
        QCOMPARE(dialog(*w)->findEdit()->text(), QStringLiteral("qz"));
        QVERIFY(dialog(*w)->findButton()->isEnabled());
        // Esc closes it too.
        QTest::keyClick(dialog(*w)->findEdit(), Qt::Key_Escape);
        QVERIFY(!dialog(*w));
    }

    void forwardWalkWrapsAround()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        QVERIFY(d);
        w->grid().MoveFocusTo(-1, -1); // no focus cell
        // The order is row by row and left to right, so (1,5) comes before (2,4). (3,13) is the
        // last cell of the table, and the fifth search starts again at the top.
        const QList<CCellID> expected{{1, 2}, {1, 5}, {2, 4}, {3, 13}, {1, 2}};
        for (const CCellID &cell : expected)
            QCOMPARE(findOnce(d), cell);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QVERIFY(d->isVisible()); // the dialog stays open
    }

    void backwardWalkStartsAtTheLastCell()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("qz"), false);
        w->grid().MoveFocusTo(-1, -1);
        // Without a focus cell the backward search begins with (3,13) itself, goes right to left
        // and upwards, and after (1,2) comes round to the end.
        const QList<CCellID> expected{{3, 13}, {2, 4}, {1, 5}, {1, 2}, {3, 13}};
        for (const CCellID &cell : expected)
            QCOMPARE(findOnce(d), cell);
    }

    void forwardFromTheLastCellStartsAtTheFirst()
    {
        auto w = open(WalkRows);
        // (3,13) holds "qz" itself, but the search begins behind the focus cell and wraps, so
        // (1,2) is the first hit.
        w->grid().MoveFocusTo(3, 13);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        QCOMPARE(findOnce(d), CCellID(1, 2));
        // Enter in the field is "искать".
        QTest::keyClick(d->findEdit(), Qt::Key_Return);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 5));
    }

    void theFindLeavesSelectionAndStatusAlone()
    {
        auto w = open(WalkRows);
        // Selects row 2 before the status text is saved. The searches then move the focus through
        // (1,5) and (2,4), and neither the selection nor the status may follow it.
        w->clickRowNumber(2);
        const QString status = w->statusLine();
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        w->grid().MoveFocusTo(1, 2);
        QCOMPARE(findOnce(d), CCellID(1, 5));
        QCOMPARE(findOnce(d), CCellID(2, 4));
        QCOMPARE(w->statusLine(), status);
        QVERIFY(w->view()->IsRowFullySelected(2));
        QCOMPARE(w->view()->SelectedRowCount(), 1);
    }

    void aTextOnlyInTheFocusCellIsFoundThere()
    {
        auto w = open({rowWith(QStringLiteral("Алексеев"), 6, QStringLiteral("уникум")),
                       rowWith(QStringLiteral("Борисов"), 3, QStringLiteral("ФИТ"))});
        // The one hit is the cell the search starts from. The way round must therefore end with
        // the focus cell itself instead of stopping just before it, or the text would be reported
        // as missing.
        w->grid().MoveFocusTo(1, 6);
        CDlg2 *d = ask(*w, QStringLiteral("уникум"));
        QCOMPARE(findOnce(d), CCellID(1, 6));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void aTextNowhereIsReportedOnce()
    {
        auto w = open(WalkRows);
        w->grid().MoveFocusTo(2, 4);
        CDlg2 *d = ask(*w, QStringLiteral("нигде"));
        // A miss leaves the focus where it was.
        QCOMPARE(findOnce(d), CCellID(2, 4));
        QCOMPARE(TestSupport::takeBoxes(), QStringList{NotFound});
        const auto shown = MessageBoxes::takeShown();
        QVERIFY(shown.isEmpty()); // already read
    }

    // The box saying nothing was found hands the focus back to the dialog, so the
    // next text typed goes there.
    void afterNothingFoundTheDialogKeepsTheFocus()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("нигде"));
        d->activateWindow();
        d->findEdit()->setFocus();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(d));
        QString text;
        QWidget *boxOwner = nullptr;
        // With the answer mode off a real message box opens. whenOpen() must be set up before the
        // click, which does not return until the box is closed. The mode is restored right after
        // the click and ahead of the checks, so a failing check cannot leave it off for later
        // tests.
        MessageBoxes::setAnswerMode(false);
        ModalDriver::whenOpen<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            boxOwner = box->parentWidget();
            box->accept();
        });
        QTest::mouseClick(d->findButton(), Qt::LeftButton);
        MessageBoxes::setAnswerMode(true);
        QCOMPARE(text, QStringLiteral("К сожалению, по Вашему запросу ничего не найдено."));
        QCOMPARE(boxOwner, static_cast<QWidget *>(d));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(d));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->findEdit()));
        d->findEdit()->selectAll();
        // Types into whatever widget has the focus instead of naming findEdit, so the text
        // arriving there proves where the focus went.
        type(QApplication::focusWidget(), QStringLiteral("Борисов"));
        QCOMPARE(d->findEdit()->text(), QStringLiteral("Борисов"));
    }

    void f1OpensTheTopicOnSearching()
    {
        writeHelpTopic(100);
        writeHelpTopic(101);
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("ов"));
        QTest::keyClick(d->findEdit(), Qt::Key_F1);
        QTRY_COMPARE(HelpViewer::shownTopic(), 101);
        HelpViewer::window()->close();
    }

    void theCellRule_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("found");
        QTest::newRow("case ignored") << "Иванов"
                                      << "ИВАНОВ" << false << false << true;
        QTest::newRow("case matters") << "Иванов"
                                      << "ИВАНОВ" << true << false << false;
        QTest::newRow("case matches") << "Иванов"
                                      << "Иванов" << true << false << true;
        // The first "А" fits but the letter after it does not, so the match has to be tried again
        // from the second letter, where "аб" fits.
        QTest::newRow("from the second letter") << "Ааб"
                                                << "АБ" << false << false << true;
        QTest::newRow("ё and Ё") << "Ёлкин"
                                 << "ёлкин" << false << false << true;
        // Ё and ё are one letter in two cases, but е is a different letter, so ignoring case does
        // not join them.
        QTest::newRow("ё is not е") << "Ёлкин"
                                    << "Елкин" << false << false << false;
        QTest::newRow("latin") << "Web Site"
                               << "SITE" << false << false << true;
        QTest::newRow("word first") << "Иван Петров"
                                    << "Иван" << false << true << true;
        QTest::newRow("word last") << "Петров Иван"
                                   << "Иван" << false << true << true;
        QTest::newRow("word before a comma") << "Иван, Пётр"
                                             << "Иван" << false << true << true;
        QTest::newRow("word before a full stop") << "Пётр Иван."
                                                 << "иван" << false << true << true;
        // The first hit is at position 0 and is followed by "ов", so it is no whole word. The rule
        // looks no further, and the separate "Иван" at the end does not count.
        QTest::newRow("only the first occurrence") << "Иванов Иван"
                                                   << "Иван" << false << true << false;
        QTest::newRow("part of a word") << "Петров Иванович"
                                        << "Иван" << false << true << false;
        // A hyphen before the text does not start a word, whereas the comma and the full stop in
        // the rows above do end one.
        QTest::newRow("after a hyphen") << "Петров-Иван"
                                        << "Иван" << false << true << false;
        QTest::newRow("trailing spaces of the cell") << "Пётр Иван   "
                                                     << "Иван" << false << true << true;
        QTest::newRow("word and case") << "Иван Петров"
                                       << "иван" << true << true << false;
    }
    void theCellRule()
    {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, found);
        // The cell under test is in column 13, and the name contains none of the searched texts,
        // so a hit cannot come from another cell.
        auto w = open({rowWith(QStringLiteral("Запись"), 13, cell)});
        CDlg2 *d = ask(*w, text, true, matchCase, wholeWord);
        QCOMPARE(findOnce(d) == CCellID(1, 13), found);
        QCOMPARE(TestSupport::takeBoxes(), found ? QStringList() : QStringList{NotFound});
    }

    void narrowColumnsAreLeftOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("found");
        QTest::newRow("hidden") << 0 << false;
        QTest::newRow("5 pixels") << 5 << false;
        // The limit lies between 5 and 6 pixels: a column has to be at least 6 wide to be
        // searched.
        QTest::newRow("6 pixels") << 6 << true;
    }
    void narrowColumnsAreLeftOut()
    {
        QFETCH(int, width);
        QFETCH(bool, found);
        auto w = open({rowWith(QStringLiteral("Запись"), 5, QStringLiteral("кафедра-икс"))});
        w->grid().SetColumnWidth(5, width);
        CDlg2 *d = ask(*w, QStringLiteral("икс"));
        QCOMPARE(findOnce(d) == CCellID(1, 5), found);
        QCOMPARE(TestSupport::takeBoxes().size(), found ? 0 : 1);
    }

    void theHiddenRecordNumberIsNotSearched()
    {
        // Neither text of this row contains "1", so the record number in column 1 is the one place
        // where it could be found.
        auto w = open({rowWith(QStringLiteral("Запись"), 3, QStringLiteral("ФИТ"))});
        QCOMPARE(w->grid().CellText(1, 1), QStringLiteral("1"));
        CDlg2 *d = ask(*w, QStringLiteral("1"));
        findOnce(d);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{NotFound});
    }

    void trailingSpacesOfTheTextDoNotCount()
    {
        auto w = open(WalkRows);
        // "qz" ends the cell (1,2), so with its trailing spaces the text would not match there.
        // They are cut before the search, and the stored options hold the cut text.
        CDlg2 *d = ask(*w, QStringLiteral("qz   "), true, false, true);
        w->grid().MoveFocusTo(-1, -1);
        QCOMPARE(findOnce(d), CCellID(1, 2));
        QCOMPARE(w->frame()->searchController()->findOptions().text, QStringLiteral("qz"));

        // Nothing but spaces: nothing happens.
        d = ask(*w, QStringLiteral("   "));
        // The button goes by the text as typed, so three spaces enable it. After the cut nothing
        // is left to look for, and the search neither moves the focus nor shows a box.
        QVERIFY(d->findButton()->isEnabled());
        QCOMPARE(findOnce(d), CCellID(1, 2));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void findNextBeforeAnyTextOpensTheDialog()
    {
        auto w = open(WalkRows);
        const CCellID focus = w->grid().GetFocusCell();
        // With no text stored there is nothing to repeat, so the command opens the dialog instead
        // and leaves the focus alone.
        w->command(Cmd::FindNext);
        QVERIFY(dialog(*w) && dialog(*w)->isVisible());
        QVERIFY(dialog(*w)->findEdit()->text().isEmpty());
        QCOMPARE(w->grid().GetFocusCell(), focus);
    }

    void findNextKeepsTheOptionsAfterTheDialogClosed()
    {
        auto w = open({rowWith(QStringLiteral("Алексеев"), 4, QStringLiteral("QZ")),
                       rowWith(QStringLiteral("Борисов"), 4, QStringLiteral("qz")),
                       rowWith(QStringLiteral("Васильев"), 4, QStringLiteral("qz")),
                       rowWith(QStringLiteral("Григорьев"), 4, QStringLiteral("QZ"))});
        // With letter case matching, the "QZ" of rows 1 and 4 does not count, so the first hit
        // backwards is (3,4).
        CDlg2 *d = ask(*w, QStringLiteral("qz"), false, true);
        QCOMPARE(findOnce(d), CCellID(3, 4));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog(*w));
        // Backwards, letter case matching, from where the last one stopped.
        w->command(Cmd::FindNext);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(2, 4));
        // From (2,4) the way back passes (1,4), wraps to the end and passes (4,4), both "QZ", so
        // it stops at (3,4).
        w->command(Cmd::FindNext);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(3, 4));
        QVERIFY(!dialog(*w));
        // A refill of the grid keeps them too.
        w->command(Cmd::ShowAll);
        // Puts the focus on the "QZ" of row 4. Stepping back from there to (3,4) shows that the
        // stored direction survived the refill.
        w->grid().MoveFocusTo(4, 4);
        w->command(Cmd::FindNext);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(3, 4));
        // The dialog opens again with them.
        w->command(Cmd::Find);
        QVERIFY(dialog(*w)->backwardButton()->isChecked());
        QVERIFY(dialog(*w)->matchCaseBox()->isChecked());
        QCOMPARE(dialog(*w)->findEdit()->text(), QStringLiteral("qz"));
    }

    void findNextFromTheDialog()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        w->grid().MoveFocusTo(-1, -1);
        QCOMPARE(findOnce(d), CCellID(1, 2));
        d->activateWindow();
        // F3 is sent once the dialog is the active window; activation arrives through the event
        // loop, so it is waited for.
        QTRY_VERIFY(d->isActiveWindow());
        QTest::keyClick(d->findEdit(), Qt::Key_F3);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 5));
    }

    void theKeysOfTheMainWindow()
    {
        auto w = open(WalkRows);
        w->frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->frame()));
        w->grid().setFocus();
        QTest::keyClick(w->frame(), Qt::Key_F3); // no text yet: the dialog
        CDlg2 *d = dialog(*w);
        QVERIFY(d && d->isVisible());
        // The dialog is cancelled without a search, and F3 in the main window must use the typed
        // text all the same.
        type(d->findEdit(), QStringLiteral("qz"));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        w->frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->frame()));
        w->grid().MoveFocusTo(-1, -1);
        QTest::keyClick(w->frame(), Qt::Key_F3);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 2));
        QTest::keyClick(w->frame(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog(*w) && dialog(*w)->isVisible());
    }

    void shiftF3FindsTheOtherWayOnce()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        w->frame()->activateWindow();
        QTRY_VERIFY(w->frame()->isActiveWindow());
        w->grid().setFocus();
        // Backwards from (2,4) lie (1,5) and then (1,2), the hits that the two presses of Shift+F3
        // must reach. The stored direction is still forward.
        w->grid().MoveFocusTo(2, 4);
        QTest::keyClick(w->frame(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 5));
        QTest::keyClick(w->frame(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 2));
        // F3 still goes the stored way, which the dialog still shows.
        QTest::keyClick(w->frame(), Qt::Key_F3);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 5));
        w->command(Cmd::Find);
        QVERIFY(dialog(*w)->forwardButton()->isChecked());
        // In the dialog as well.
        dialog(*w)->activateWindow();
        QTRY_VERIFY(dialog(*w)->isActiveWindow());
        QTest::keyClick(dialog(*w)->findEdit(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->grid().GetFocusCell(), CCellID(1, 2));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void aFoundCellOutOfViewComesToTheMiddle()
    {
        // 300 rows; "qz" far below the first screen, and again three rows later.
        Rows rows;
        // Leading zeros make the order by name the same as the order of i, and record i stands in
        // grid row i + 1: 200 and 203 become rows 201 and 204.
        for (int i = 0; i < 300; ++i)
            rows << rowWith(QStringLiteral("Р%1").arg(i, 3, 10, QLatin1Char('0')), 5,
                            i == 200 || i == 203 ? QStringLiteral("qz") : QString());
        auto w = open(rows);
        CGridCtrl &g = w->grid();
        // The viewport gets a fixed size and a round of events to settle before its height is used
        // for the middle.
        w->frame()->resize(900, 600);
        QCoreApplication::processEvents();
        g.MoveFocusTo(1, 2);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        QCOMPARE(findOnce(d), CCellID(201, 5));
        const QRect cell = g.CellRect(201, 5);
        QVERIFY(g.viewport()->rect().contains(cell));
        const int middle = g.viewport()->height() / 2;
        // One row height of tolerance is allowed, because the middle of the viewport need not fall
        // on the centre of a row.
        QVERIFY2(qAbs(cell.center().y() - middle) <= cell.height(),
                 qPrintable(QStringLiteral("cell at %1, middle %2").arg(cell.center().y()).arg(middle)));
        QCOMPARE(g.TopLeftVisibleCell().col, 2);
        // The next one is in view already: the view stays still.
        const int scrolled = g.verticalScrollBar()->value();
        QCOMPARE(findOnce(d), CCellID(204, 5));
        QCOMPARE(g.verticalScrollBar()->value(), scrolled);
    }

    void nothingWithoutRecords()
    {
        Window w(0);
        // Boxes shown while the empty table opened are dropped, so the last check sees just those
        // of the commands.
        TestSupport::takeBoxes();
        QVERIFY(!w.flag(CommandStates::Find));
        QVERIFY(!w.enabled(Cmd::Find));
        // Also when the keys reach the commands while their menu items are grey.
        for (int id : {int(Cmd::Find), int(Cmd::FindNext), int(Cmd::FindInTable)}) {
            w.commandIfEnabled(id);
            w.view()->OnCommand(id);
        }
        // FindNext opens the dialog when no text is stored, so this check covers it as well as
        // Find.
        QVERIFY(!w.frame()->searchController()->findDialog());
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void aSearchAfterTheFindWasDisabledDoesNothing()
    {
        auto w = open(WalkRows);
        CDlg2 *d = ask(*w, QStringLiteral("qz"));
        w->grid().MoveFocusTo(-1, -1);
        QCOMPARE(findOnce(d), CCellID(1, 2));
        // A quick search that shows nothing disables finding.
        w->frame()->searchController()->QuickSearch(QStringLiteral("Ы"));
        QVERIFY(!w->flag(CommandStates::Find));
        // The dialog is still open with its text, so the click reaches the search. It has to end
        // quietly: searching the empty grid would otherwise report that nothing was found.
        QTest::mouseClick(d->findButton(), Qt::LeftButton);
        w->view()->OnCommand(Cmd::FindNext);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }
};

VZ_TEST_MAIN(TestFind)
#include "tst_find.moc"
