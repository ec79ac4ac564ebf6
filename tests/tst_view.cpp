/*
 * Drives the main view inside a real frame through ViewFixture::Window and checks what a user
 * would see: grid, labels, status line, command states, message boxes, stored settings and printed
 * PDFs. A test that needs a window builds its own, giving the number of records, or -1 and a
 * callback that prepares the database file. Dialogs are answered ahead: file names and buttons are
 * queued in MessageBoxes before the window or command that asks for them, and the boxes shown are
 * taken afterwards. The database is closed before a test queries the file with SQL. Statics such
 * as PrintRun::progressDelayMs and the shared printer outlive a test, so a test that changes them
 * has to think of the next one.
 */
#include "TestSupport.h"
#include "ViewFixture.h"
#include "resources/Texts.h"

#include "app/CMainFrame.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/CvantorZARNESet.h"
#include "platform/Printing.h"
#include "platform/ProgramFolder.h"
#include "search/SearchController.h"
#include "view/CvantorZARNEView.h"
#include "view/PrintRun.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

using namespace ViewFixture;

// The main view on a real frame: loading, counts, command states, selection,
// navigation, sorting, layout, settings and printing.
namespace {
// Counts page objects by searching the raw bytes. The character after "/Type /Page" matters:
// without it the search would also count "/Type /Pages", the node of the page tree. A file that
// cannot be opened gives -1, which no real page count equals.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
}
} // namespace

class TestView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so stored widths, queued
    // answers or boxes left by a failed test do not reach the next one.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void startupLoadsTheDirectorySortedByName()
    {
        Window w(2745);
        CGridCtrl &g = w.grid();
        // One header row comes on top of the records, and column 0, the row numbers, on top of the
        // 13 fields.
        QCOMPARE(g.RowCount(), 2746);
        QCOMPARE(g.ColumnCount(), 14);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 2745  (из 2745)"));
        QCOMPARE(w.session().totalRecordCount(), 2745);
        QCOMPARE(w.session().databaseReady(), 1);
        QCOMPARE(w.session().localBaseVersion(), QStringLiteral("3.0 [2745]"));
        QCOMPARE(w.frame()->windowTitle(),
                 QStringLiteral("vantor ZARNE - ") + ProgramFolder::path() + QStringLiteral("vzdb.mdb"));
        QCOMPARE(g.CellText(0, 2), QStringLiteral("Фамилия Имя Отчество"));
        // Column 1 holds the record's ID. It has no width and is read-only, yet its text can be
        // read, and the tests use it to find the stored record.
        QCOMPARE(g.ColumnWidth(1), 0);
        QVERIFY(g.IsCellReadOnly(1, 1));
        // Names in the order a Russian reader expects, case ignored.
        for (int r = 2; r < g.RowCount(); ++r)
            QVERIFY2(g.CellText(r - 1, 2).toLower() <= g.CellText(r, 2).toLower()
                         || g.CellText(r - 1, 2).toLower().replace(QChar(0x451), QChar(0x435))
                                <= g.CellText(r, 2).toLower().replace(QChar(0x451), QChar(0x435)),
                     qPrintable(g.CellText(r - 1, 2) + QStringLiteral(" > ") + g.CellText(r, 2)));
        // Every shown record is the stored one.
        const QString id = g.CellText(100, 1);
        // The ID is taken before closing; the grid keeps its texts after closing, so the name can
        // still be compared with the one in the file.
        w.closeDatabase();
        QCOMPARE(TestSupport::query(w.dbPath(), QStringLiteral("SELECT NAME FROM ZARNE WHERE ID = ") + id),
                 QStringList{g.CellText(100, 2)});
        QVERIFY(!w.view()->progressBar()->isVisible());
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void tips()
    {
        Window w(5);
        CPPToolTip &tips = w.view()->tooltip();
        QCOMPARE(tips.toolText(w.view()->countLabel()),
                 QStringLiteral("Число показанных записей\nи общее число записей в базе данных"));
        QCOMPARE(tips.toolText(w.view()->quickSearchBox()),
                 QStringLiteral("Строка сортировки записей\nпо первым буквам поля \"Фамилия Имя отчество\""));
        QCOMPARE(tips.toolText(w.view()->banner()),
                 QStringLiteral("Посетить web-сайт автора программы\n(https://tesmaro.example)"));
        QCOMPARE(tips.toolCount(w.view()->blankCounter()), 0);
        // The banner is a link: the hand cursor over it.
        QCOMPARE(w.view()->banner()->cursor().shape(), Qt::PointingHandCursor);
    }

    void commandStatesAfterStartup()
    {
        Window w(50);
        // Compared unsorted, so this also fixes the order in which enabledFlags() reports the
        // names. With no row selected, the commands that act on a selection or move it are off.
        QCOMPARE(w.enabledFlags(), QStringList({"AddRows", "Print", "PrintPreview", "Filter", "Find", "Export"}));
    }

    void commandStatesFollowTheSelection_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("status");
        // These do not depend on the selection, so they are added to every row of the table.
        const QStringList always{"AddRows", "Print", "PrintPreview", "Filter", "Find", "Export"};
        const QStringList edit{"Cut", "Copy", "DeleteRows"};
        QTest::newRow("first") << QList<int>{1} << (QStringList{"NextRow", "LastRow"} + edit + always)
                               << "Выделена строка номер 1";
        QTest::newRow("last") << QList<int>{10} << (QStringList{"FirstRow", "PrevRow"} + edit + always)
                              << "Выделена строка номер 10";
        QTest::newRow("middle") << QList<int>{5}
                                << (QStringList{"FirstRow", "PrevRow", "NextRow", "LastRow"} + edit + always)
                                << "Выделена строка номер 5";
        // A selected row counts 12 cells: 14 columns less the row numbers and the hidden ID, so 2
        // rows make 24. With two rows there is no single row to move from, and the four navigation
        // commands are off.
        QTest::newRow("two") << QList<int>{2, 5} << (edit + always) << "Выделено ячеек: 24 (в 2 строках)";
        QTest::newRow("none") << QList<int>{} << always << "Выделение снято";
    }
    void commandStatesFollowTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, enabled);
        QFETCH(QString, status);
        Window w(10);
        // Selecting and deselecting first brings the status line to the text about a removed
        // selection, which the row "none" expects. Without it that row would see whatever start-up
        // had left there.
        w.clickRowNumber(3);
        w.clickRowNumber(3); // deselect again: nothing selected
        // The first click is plain and replaces the selection; the later ones hold Ctrl and add to
        // it.
        for (int i = 0; i < rows.size(); ++i)
            w.clickRowNumber(rows[i], i > 0 ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(w.statusLine(), status);
        QStringList expected = enabled;
        // The clipboard belongs to the system and may already hold text when the test starts, so
        // whether Paste is expected is worked out here and not in the table.
        if (!rows.isEmpty() && w.clipboardHasText())
            expected << "Paste";
        QCOMPARE(sorted(w.enabledFlags()), sorted(expected));
    }

    void pasteFollowsTheClipboard()
    {
        Window w(5);
        QApplication::clipboard()->clear();
        w.clickRowNumber(2);
        QVERIFY(!w.flag(CommandStates::Paste));
        QApplication::clipboard()->setText(QStringLiteral("Иванов"));
        // The view learns of the new text through a clipboard notification, which may arrive only
        // when the event loop runs, hence the wait.
        QTRY_VERIFY(w.flag(CommandStates::Paste));
        w.clickRowNumber(2); // nothing selected: nothing to paste into
        QApplication::clipboard()->setText(QStringLiteral("Петров"));
        QVERIFY(!w.flag(CommandStates::Paste));
    }

    // Paste is offered for a clipboard text of at least one character, whichever
    // event looks at the clipboard; an empty text counts as none.
    void pasteNeedsAtLeastOneCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("paste");
        // Each of the three events is tried with an empty and a non-empty text, which gives six
        // rows.
        for (const char *event : {"click", "add row", "clipboard change"}) {
            QTest::addRow("empty, %s", event) << QString() << QString::fromLatin1(event) << false;
            QTest::addRow("text, %s", event) << QStringLiteral("Иванов") << QString::fromLatin1(event) << true;
        }
    }
    void pasteNeedsAtLeastOneCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, event);
        QFETCH(bool, paste);
        Window w(5);
        // Sets mime data explicitly, so that an empty text is still present as a text format. The
        // clipboard takes ownership of the object, so each call needs a new one.
        const auto putOnClipboard = [&text] {
            auto *data = new QMimeData;
            data->setText(text);
            QApplication::clipboard()->setMimeData(data);
        };
        // Here the row is selected first and the flag is seen to go off, so that Paste can only
        // come back through the notification about the new text. In the other cases the text is
        // already there when the click or the added row looks at the clipboard.
        if (event == QLatin1String("clipboard change")) {
            w.clickRowNumber(2);
            QApplication::clipboard()->clear();
            QTRY_VERIFY(!w.flag(CommandStates::Paste));
            putOnClipboard();
        } else {
            putOnClipboard();
            if (event == QLatin1String("click"))
                w.clickRowNumber(2);
            else
                w.command(Cmd::AddRow);
        }
        // Confirms the premise: even the empty text is reported as text, so the rows expecting no
        // Paste test its length and not its format.
        QVERIFY(QApplication::clipboard()->mimeData()->hasText());
        QCOMPARE(QApplication::clipboard()->text(), text);
        QTRY_COMPARE(w.flag(CommandStates::Paste), paste);
    }

    void selectionTextsCountRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("status");
        // Russian takes the singular form after 21 but the plural after 11, so looking only at the
        // last digit would get 11 wrong. The cells are 12 to a row: 21 * 12 = 252 and 11 * 12 =
        // 132.
        QTest::newRow("21") << 21 << "Выделено ячеек: 252 (в 21 строке)";
        QTest::newRow("11") << 11 << "Выделено ячеек: 132 (в 11 строках)";
        QTest::newRow("2") << 2 << "Выделено ячеек: 24 (в 2 строках)";
    }
    void selectionTextsCountRows()
    {
        QFETCH(int, rows);
        QFETCH(QString, status);
        Window w(30);
        // A plain first click starts the selection, and Ctrl keeps the earlier rows in it.
        for (int r = 1; r <= rows; ++r)
            w.clickRowNumber(r, r > 1 ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(w.statusLine(), status);
        // Clicking a fully selected row takes it out again.
        w.clickRowNumber(1, Qt::ControlModifier);
        QCOMPARE(w.view()->SelectedRowCount(), rows - 1);
    }

    void navigation()
    {
        Window w(6);
        // The path through six rows is 3, 4, 6, 5, 1, so each of the four commands is used once
        // and both ends are reached.
        w.clickRowNumber(3);
        w.command(Cmd::NextRow);
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 4"));
        w.command(Cmd::LastRow);
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 6"));
        // The state is checked twice: in the view's flag and as the command is offered to the
        // user.
        QVERIFY(!w.flag(CommandStates::NextRow));
        QVERIFY(!w.enabled(Cmd::NextRow));
        w.view()->OnCommand(Cmd::NextRow); // as the accelerator would reach it: nothing happens
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 6"));
        w.command(Cmd::PrevRow);
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 5"));
        w.command(Cmd::FirstRow);
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 1"));
        QVERIFY(!w.flag(CommandStates::PrevRow));
        // The focus cell moves along with the selection.
        QCOMPARE(w.grid().GetFocusCell().row, 1);
    }

    void selectAll()
    {
        Window one(1);
        // When the only row is selected the status names that row, as a click on its number would,
        // and does not count cells.
        one.command(Cmd::SelectAll);
        QCOMPARE(one.statusLine(), QStringLiteral("Выделена строка номер 1"));
        // With one data row the navigation commands keep their state.
        QVERIFY(!one.flag(CommandStates::NextRow));
    }

    void rightClickMenu()
    {
        Window w(8);
        QMenu *menu = w.view()->contextMenu();
        // The menu's actions are fixed objects that each right click retitles and enables anew, so
        // the pointers taken here stay usable for the whole test.
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[3]->text(), QStringLiteral("Показать все записи"));

        w.rightClick(4, 3);
        // The status counts columns as the user sees them: the hidden ID is left out, so grid
        // column 3 is reported as 2, while column 0 stays 0.
        QCOMPARE(w.statusLine(), QStringLiteral("Строка: 4 Колонка: 2"));
        QCOMPARE(items[0]->text(), QStringLiteral("Выделить строку"));
        QVERIFY(items[0]->isEnabled() && items[1]->isEnabled());
        QCOMPARE(items[1]->text(), QStringLiteral("Удалить строку"));
        // The popup is closed by hand and the action triggered directly; it acts on the row that
        // was right-clicked last.
        menu->hide();
        items[0]->trigger();
        QVERIFY(w.view()->IsRowFullySelected(4));
        QCOMPARE(w.statusLine(), QStringLiteral("Выделена строка номер 4"));

        // Row 4 is selected by now, so the same first item offers the reverse action.
        w.rightClick(4, 0);
        QCOMPARE(w.statusLine(), QStringLiteral("Строка: 4 Колонка: 0"));
        QCOMPARE(items[0]->text(), QStringLiteral("Cнять выделение строки"));
        menu->hide();

        // With Ctrl the item changes the selection instead of replacing it: it adds row 6, which
        // is not selected, and below takes away row 4, which is.
        w.rightClick(6, 2, Qt::ControlModifier);
        QCOMPARE(items[0]->text(), QStringLiteral("Добавить строку к выделению"));
        menu->hide();
        items[0]->trigger();
        QCOMPARE(w.view()->SelectedRowCount(), 2);
        w.rightClick(4, 2, Qt::ControlModifier);
        QCOMPARE(items[0]->text(), QStringLiteral("Отнять от выделения"));
        menu->hide();
        items[0]->trigger();
        QVERIFY(!w.view()->IsRowSelected(4));
        QVERIFY(w.view()->IsRowFullySelected(6));

        // Row 0 is the header, which can be neither selected nor deleted.
        w.rightClick(0, 3);
        QVERIFY(!items[0]->isEnabled());
        QVERIFY(!items[1]->isEnabled());
        menu->hide();
    }

    void sortOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // This order is not that of the character codes. By code the Latin A (U+0041) would come
        // before Я (U+042F), the digit 1 (U+0031) before Б (U+0411), and ё (U+0451) after а
        // (U+0430), so a plain string comparison fails these rows.
        QTest::newRow("cyrillic before latin") << "Яковлев"
                                               << "Abramov" << -1;
        QTest::newRow("yo before a") << "ёлка"
                                     << "арбуз" << -1;
        QTest::newRow("prefix first") << "Иван"
                                      << "Иванов" << -1;
        QTest::newRow("case ignored") << "иванов"
                                      << "ИВАНОВ" << 0;
        QTest::newRow("trailing spaces") << "Петров  "
                                         << "Петров" << 0;
        QTest::newRow("empty first") << ""
                                     << "Абрамов" << -1;
        QTest::newRow("empty second") << "Абрамов"
                                      << "" << 1;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
        QTest::newRow("letters before digits") << "Б"
                                               << "1" << -1;
        QTest::newRow("alphabet") << "Борисов"
                                  << "Абрамов" << 1;
    }
    void sortOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = CvantorZARNEView::CompareTexts(a, b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1. The swapped call
        // must give the opposite sign, since a sort relies on a comparison that agrees with itself
        // in both directions.
        QCOMPARE((r > 0) - (r < 0), sign);
        const int back = CvantorZARNEView::CompareTexts(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    void headerSortKeepsBlankRowsBelow()
    {
        Window w(6);
        CGridCtrl &g = w.grid();
        // Six records fill rows 1 to 6; the two rows added here, 7 and 8, are made blank rows by
        // FillRow.
        g.SetRowCount(9);
        for (int r = 7; r <= 8; ++r)
            w.view()->FillRow(r, true);
        // With this text row 8 would rise towards the top if it were sorted together with the
        // records in ascending order.
        g.SetCellText(8, 3, QStringLiteral("ААА"));
        // Both directions are needed: if blank rows were merely ranked last in the comparison,
        // turning the order round would bring them to the top. They are recognised by their
        // background colour.
        for (bool ascending : {true, false}) {
            g.SortByColumn(3, ascending);
            QCOMPARE(g.CellBackground(7, 3), CvantorZARNEView::BlankRowColour());
            QCOMPARE(g.CellBackground(8, 3), CvantorZARNEView::BlankRowColour());
            for (int r = 2; r <= 6; ++r) {
                const int c = CvantorZARNEView::CompareTexts(g.CellText(r - 1, 3), g.CellText(r, 3));
                QVERIFY(ascending ? c <= 0 : c >= 0);
            }
        }
    }

    // The strip's texts at their longest are never cut, wide or narrow, and no
    // two controls of the strip overlap.
    void stripTextsAreNotCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("740") << 740;
    }
    void stripTextsAreNotCut()
    {
        QFETCH(int, width);
        // 32766 is the largest count these tests load; one more is refused in limitOfRecords. It
        // puts five digits into both places of the label.
        Window w(32766);
        w.frame()->showNormal();
        w.frame()->resize(width, 800);
        // Only the counter is set and no blank rows are added to the grid; CountRefresh writes the
        // number into the label. Events are then processed so that the layout has settled before
        // anything is measured.
        w.session().setBlankRowCount(100);
        w.view()->CountRefresh();
        QCoreApplication::processEvents();
        QLabel *count = w.view()->countLabel();
        QLabel *blank = w.view()->blankCounter();
        QCOMPARE(count->text(), QStringLiteral("Показано записей: 32766  (из 32766)"));
        QCOMPARE(blank->text(), QStringLiteral("пустых строк: 100"));
        QVERIFY(blank->isVisible());
        for (QLabel *label : {count, blank})
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
        QList<QWidget *> strip{w.view()->quickSearchBox(), count, blank, w.view()->banner()};
        // Each control has to end inside the view and must not intersect another one; a control is
        // not compared with itself.
        for (QWidget *a : strip) {
            QVERIFY(a->geometry().right() < w.view()->width());
            for (QWidget *b : strip)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + QLatin1Char('/') + b->objectName()));
        }
        w.session().setBlankRowCount(0);
    }

    // What a screen reader says for the controls that show no label of their own.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::newRow("quick search") << "quickSearch"
                                      << "Быстрый поиск по первым буквам фамилии";
        QTest::newRow("grid") << "grid"
                              << "Таблица преподавателей";
        QTest::newRow("banner") << "banner"
                                << "Баннер: ссылка на web-сайт автора программы";
    }
    void accessibleNames()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        Window w(3);
        QWidget *widget = w.view()->findChild<QWidget *>(object);
        QVERIFY(widget);
        // Qt keeps the interface and owns it, so it is not deleted here.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
    }

    void limitOfRecords()
    {
        Window w(32767);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Достигнут предел числа записей!")});
        // Reaching the limit refuses the whole load rather than cutting it short: only the header
        // row remains and both counts are 0.
        QCOMPARE(w.grid().RowCount(), 1);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 0  (из 0)"));
        // Over the limit nothing may be added either: neither command nor its keys.
        QVERIFY(w.enabledFlags().isEmpty());
        QVERIFY(!w.frame()->action(Cmd::AddRow)->isEnabled());
        QVERIFY(!w.frame()->action(Cmd::AddRows)->isEnabled());
        w.view()->OnCommand(Cmd::AddRow); // as the accelerator would reach it
        QCOMPARE(w.grid().RowCount(), 1);
        QCOMPARE(w.session().blankRowCount(), 0);
    }

    void emptyTable()
    {
        Window w(0);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|База данных не содержит записей")});
        QCOMPARE(w.grid().RowCount(), 1);
        // An empty table is still a working connection, so rows can be added, while search,
        // printing and export have nothing to work on. At the limit of records not even adding is
        // left.
        QCOMPARE(w.session().databaseReady(), 1);
        QVERIFY(!w.view()->quickSearchBox()->isEnabled());
        QCOMPARE(w.enabledFlags(), QStringList({"AddRows"}));
    }

    void wrongShapes_data()
    {
        QTest::addColumn<int>("columns");
        // The widths lie on either side of the 13 fields the program expects, so both a missing
        // and an extra column are refused.
        QTest::newRow("12") << 12;
        QTest::newRow("14") << 14;
    }
    void wrongShapes()
    {
        QFETCH(int, columns);
        Window w(-1, [&](const QString &path) { TestSupport::makeShapedDatabase(path, columns, 2); });
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Не удалось подключиться к БД!")});
        QCOMPARE(w.grid().RowCount(), 1);
        QCOMPARE(w.frame()->windowTitle(), QStringLiteral("vantor ZARNE - Связь с базой данных не установлена"));
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        QCOMPARE(w.statusLine(), QStringLiteral("Не удалось получить данные"));
        QVERIFY(w.enabledFlags().isEmpty());
    }

    // A file whose options cannot be read (no row in OPTIONS, no such table):
    // the box says why, the rows read stay in the grid, and the label says there
    // is no link to the database. Then nothing may be written either: editing
    // is off and the status line says why, until a file whose options are read
    // is opened.
    void unreadableOptionsOpenReadOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("box");
        QTest::newRow("no row") << "DELETE FROM OPTIONS"
                                << "В таблице OPTIONS нет строки с версией базы данных.";
        // The second line of this box passes on the message of SQLite itself, where the other case
        // has a text of its own.
        QTest::newRow("no table") << "DROP TABLE OPTIONS"
                                  << "Ошибка базы данных.\n(no such table: OPTIONS)";
    }
    void unreadableOptionsOpenReadOnly()
    {
        QFETCH(QString, sql);
        QFETCH(QString, box);
        // The database is made in full and then damaged before the window opens it, so the five
        // records are readable and only OPTIONS is not.
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 5);
            QVERIFY(TestSupport::exec(path, sql));
        });
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|") + box});
        CGridCtrl &g = w.grid();
        QCOMPARE(g.RowCount(), 6);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        const QString readOnly = QStringLiteral(
            "Справочник открыт только для чтения: таблица OPTIONS не прочитана, изменения в файл не записываются.");
        QCOMPARE(w.statusLine(), readOnly);
        // Checked before any row is selected, and the selection-dependent commands again after a
        // click on a row, since that click would normally enable them.
        for (int id : {int(Cmd::AddRow), int(Cmd::AddRows), int(Cmd::Paste), int(Cmd::Cut), int(Cmd::DeleteRows)})
            QVERIFY2(!w.enabled(id), qPrintable(QString::number(id)));
        // A cell does not open for editing, and says why; nothing is written.
        QVERIFY(!w.openEditor(2, 10));
        QCOMPARE(w.statusLine(), readOnly);
        w.clickRowNumber(2);
        QVERIFY(!w.enabled(Cmd::Cut) && !w.enabled(Cmd::DeleteRows));
        w.closeDatabase();
        QCOMPARE(TestSupport::query(w.dbPath(), QStringLiteral("SELECT count(*) FROM ZARNE")), QStringList{"5"});
        // The grid is sorted by name, so its row 2 is the second record in order of NAME, index 1
        // in the query's list. Column 10 is TELEPHONE.
        QCOMPARE(TestSupport::query(w.dbPath(), QStringLiteral("SELECT TELEPHONE FROM ZARNE ORDER BY NAME")).value(1),
                 g.CellText(2, 10));

        // A file whose options are read: shown, and written to, again.
        const QString other = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/readable.mdb"), 4);
        // The file name is queued before the command, because the file dialog takes it at once.
        MessageBoxes::pushFileName(other);
        w.command(Cmd::FileOpen);
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 4  (из 4)"));
        QLineEdit *editor = w.openEditor(2, 10);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("123-45-67"));
        // Return ends the editing and stores the value; the query below reads it from the file
        // after closing.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        // The ID is read while the record is shown, and picks out the same record in the file
        // whatever order the query would use.
        const int id = g.CellText(2, 1).toInt();
        w.closeDatabase();
        QCOMPARE(TestSupport::query(other, QStringLiteral("SELECT TELEPHONE FROM ZARNE WHERE ID = %1").arg(id)),
                 QStringList{"123-45-67"});
    }

    void missingDatabasePickedAndMadeDefault_data()
    {
        QTest::addColumn<bool>("makeDefault");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void missingDatabasePickedAndMadeDefault()
    {
        QFETCH(bool, makeDefault);
        const QString other = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/picked.mdb"), 7);
        // Start-up asks three things in turn: it explains the missing file, lets the user choose
        // another, and asks whether to make that one the default. All the answers must be waiting
        // before the window is built.
        MessageBoxes::pushFileName(other);
        MessageBoxes::pushAnswer(QMessageBox::Ok); // the word before the file choice
        MessageBoxes::pushAnswer(makeDefault ? QMessageBox::Yes : QMessageBox::No);
        // The callback deletes the default database, so start-up finds none in the program's
        // folder.
        Window w(-1, [](const QString &path) { QFile::remove(path); });
        auto boxes = MessageBoxes::takeShown();
        // First why the file choice opens: the program's database is not in its folder.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text,
                 Texts::DatabaseFileMissing.arg(QStringLiteral("vzdb.mdb"), QFileInfo(w.dbPath()).absolutePath()));
        boxes.removeFirst();
        QCOMPARE(boxes[0].caption, QStringLiteral("vantor ZARNE"));
        QCOMPARE(boxes[0].text, QStringLiteral("Выбранный файл не является базой данных по умолчанию (vzdb.mdb). "
                                               "Сделать его таковым?\nВНИМАНИЕ: если файл vzdb.mdb уже существует, "
                                               "он будет перезаписан."));
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        // Seven records and the header, whichever answer was given; the answer decides only where
        // the open file lies.
        QCOMPARE(w.grid().RowCount(), 8);
        QCOMPARE(QFile::exists(w.dbPath()), makeDefault);
        // GetDatabaseName() leaves out the extension. After Yes the program works on the copy
        // under the default name, after No on the chosen file where it is.
        QCOMPARE(fileStore(w.view()->store()).GetDatabaseName() + QStringLiteral(".mdb"),
                 makeDefault ? w.dbPath() : other);
    }

    void declinedPickLeavesNoConnection()
    {
        // An empty file name stands for a file dialog that was cancelled.
        MessageBoxes::pushFileName(QString());
        Window w(-1, [](const QString &path) { QFile::remove(path); });
        QCOMPARE(w.session().databaseReady(), 0);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        QCOMPARE(w.grid().RowCount(), 1);
        // The one box said why the file choice opened and what declining it does.
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("не найден в папке программы")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("без справочника")), qPrintable(boxes[0]));
        // SQLite by default creates a file when it opens a path that does not exist, so this shows
        // that no opening was tried on the missing database.
        QVERIFY(!QFile::exists(w.dbPath()));
    }

    void storedWidths()
    {
        SettingsRecord r;
        r.setDefaults();
        // Entry i belongs to grid column i + 1, because the row-number column is not stored: entry
        // 0 gives column 1 a width of 50 and entry 12 gives column 13 a width of 62.
        for (int i = 0; i < 13; ++i)
            r.columnWidth[i] = 50 + i;
        r.columnWidth[2] = 0;    // column 3 hidden
        r.columnWidth[4] = 1001; // column 5 back to its default
        QVERIFY(r.write());
        {
            // The inner scope ends the window's life before the settings are read back, so the
            // widths it saved are the ones compared.
            Window w(5);
            CGridCtrl &g = w.grid();
            QCOMPARE(g.ColumnWidth(0), 20);
            QCOMPARE(g.ColumnWidth(1), 50);
            QCOMPARE(g.ColumnWidth(2), 51);
            QCOMPARE(g.ColumnWidth(3), 0);
            // The stored 1001 is out of range, so this column alone takes its default, while its
            // neighbours keep the stored values.
            QCOMPARE(g.ColumnWidth(5), 113);
            QCOMPARE(g.ColumnWidth(13), 62);
            g.SetColumnWidth(2, 300);
            // Resets all widths: column 3, hidden by its stored 0, returns at 93, and the 300 just
            // given to column 2 is lost.
            w.command(Cmd::DefaultWidths);
            QCOMPARE(g.ColumnWidth(3), 93);
            g.SetColumnWidth(4, 140);
        }
        SettingsRecord back;
        QVERIFY(back.read());
        // By default the ID column is hidden, so the 50 stored for it is gone. Entry 1 holds the
        // default 255, and entry 3 the 140 set by hand after the reset.
        QCOMPARE(back.columnWidth[0], 0);
        QCOMPARE(back.columnWidth[1], 255);
        QCOMPARE(back.columnWidth[3], 140);
        QCOMPARE(back.autoCheck, 1);
    }

    void bannerLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QPoint>("banner");
        QTest::addColumn<int>("gridTop");
        // The layout changes between 755 and 756. At 755 the banner drops to a line of its own at
        // y = 29 and pushes the grid down to 58; at 756 it fits on the first line at x = 756 - 170
        // = 586. A hidden banner needs no second line, so even at 755 the grid starts at 30.
        QTest::newRow("755") << 755 << false << QPoint(5, 29) << 58;
        QTest::newRow("756") << 756 << false << QPoint(756 - 170, 2) << 30;
        QTest::newRow("755 hidden") << 755 << true << QPoint(755 - 170, 2) << 30;
    }
    void bannerLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, hidden);
        QFETCH(QPoint, banner);
        QFETCH(int, gridTop);
        Window w(3);
        w.session().setBannerHidden(hidden);
        w.view()->resize(width, 400);
        QCOMPARE(w.view()->banner()->geometry(), QRect(banner, QSize(163, 26)));
        // This QRect takes two corners, both inclusive, so the grid leaves one pixel free on the
        // left and on the right.
        QCOMPARE(w.view()->gridGeometry(), QRect(QPoint(1, gridTop), QPoint(width - 2, 403)));
        w.session().setBannerHidden(0);
    }

    void printing()
    {
        Window w(120);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = TestSupport::root() + QStringLiteral("/view.pdf");
        printer.setOutputFileName(pdf);
        // Printing ends with column 0 at its standard 20 and does not bring back the 35 set here.
        w.grid().SetColumnWidth(0, 35);
        w.view()->PrintTo(&printer);
        QCOMPARE(w.grid().ColumnWidth(0), 20);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page ") >= 2);
    }

    // Printing is landscape unless the user chose otherwise, and a PDF carries a title.
    void printsLandscapeWithATitle()
    {
        Window w(30);
        QPrinter &printer = Printing::sharedPrinter();
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        const QString pdf = TestSupport::root() + QStringLiteral("/titled.pdf");
        // The shared printer is pointed at a file, so that the ordinary Print command can be
        // tested without paper.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        w.command(Cmd::Print);
        // The printer outlives this test; with the name cleared, a later print does not write to
        // this file.
        printer.setOutputFileName(QString());
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // Only the checks on the finished PDF need the tool; the orientation has already been
        // tested by now.
        if (tool.isEmpty())
            QSKIP("pdfinfo is not installed");
        QProcess info;
        info.start(tool, {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // The title names the database file without its folder, unlike the window title, which
        // shows the full path.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Title:\\s+vantor ZARNE - vzdb.mdb\n"))),
                 qPrintable(out));
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
        QVERIFY(size.hasMatch());
        // Landscape has to show in the page itself: its width is greater than its height.
        QVERIFY(size.captured(1).toDouble() > size.captured(2).toDouble());
    }

    void printPreview()
    {
        Window w(120);
        int pages = -1;
        bool seen = false;
        // The preview is modal and the command returns only once it is closed, so the check is
        // queued beforehand and runs in the dialog's own event loop. Without the reject() the test
        // would wait forever.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            seen = true;
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
            preview->reject();
        });
        w.command(Cmd::PrintPreview);
        // If no preview was the active window when the timer fired, the callback returned early
        // and this fails.
        QVERIFY(seen);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        QCOMPARE(w.grid().ColumnWidth(0), 20);
    }

    // Every page: a title line naming the directory, the date and what the grid
    // shows; headers and cells break between words (a word too long for its
    // column in the smallest type gets a hyphen), never bare in the middle.
    void printedPagesHaveATitleAndWholeWords()
    {
        Window w(60);
        w.frame()->searchController()->QuickSearch(QString());
        CGridCtrl &g = w.grid();
        // The column is looked up by its header, so the test does not depend on its position.
        int post = -1;
        for (int c = 2; c < g.ColumnCount(); ++c)
            if (g.CellText(0, c) == QStringLiteral("Должность"))
                post = c;
        QVERIFY(post > 0);
        // Narrow enough that the two-word text cannot stay on one line, which makes the line
        // breaking do some work.
        g.SetColumnWidth(post, 42);
        for (int r = 1; r < g.RowCount(); r += 2)
            g.SetCellText(r, post, QStringLiteral("заведующий кафедрой"));
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        // The first title has only the directory and the date; with a search active, the condition
        // is added after a semicolon.
        const QList<std::pair<QString, QString>> cases = {
            {QString(), QStringLiteral("Справочник «vzdb.mdb», %1").arg(date)},
            {QStringLiteral("Ив"), QStringLiteral("Справочник «vzdb.mdb», %1; фамилия начинается с «Ив»").arg(date)},
        };
        for (const auto &[search, title] : cases) {
            if (!search.isEmpty()) {
                w.frame()->searchController()->QuickSearch(search);
                // The search fills the grid anew, so the long text has to be put into the rows
                // again.
                for (int r = 1; r < g.RowCount(); r += 2)
                    g.SetCellText(r, post, QStringLiteral("заведующий кафедрой"));
            }
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageOrientation(QPageLayout::Landscape);
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The length of the search text keeps the files apart: titled-0.pdf and titled-2.pdf.
            const QString pdf = TestSupport::root() + QStringLiteral("/titled-%1.pdf").arg(search.size());
            printer.setOutputFileName(pdf);
            w.view()->PrintTo(&printer);
            const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
            if (tool.isEmpty())
                QSKIP("pdftotext is not installed");
            QProcess text;
            // With -raw the text comes in the order it was drawn, so the title is the first line
            // of its page. The final "-" sends it to standard output, where pages are separated by
            // form feeds.
            text.start(tool, {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                              QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QChar(u'\f'));
            int printed = 0;
            for (const QString &page : pages) {
                // A form feed also follows the last page, so splitting leaves an empty piece at
                // the end.
                if (page.trimmed().isEmpty())
                    continue;
                ++printed;
                QVERIFY2(page.startsWith(title + QLatin1Char('\n')), qPrintable(page.left(120)));
                QVERIFY2(page.contains(QStringLiteral("Должность")), qPrintable(page.left(400)));
                for (const QString &word : {QStringLiteral("Должность"), QStringLiteral("заведующий")})
                    for (int k = 1; k < word.size(); ++k)
                        QVERIFY2(!page.contains(word.left(k) + QLatin1Char('\n') + word.mid(k)),
                                 qPrintable(word.left(k) + QStringLiteral("|") + word.mid(k)));
            }
            QVERIFY(printed >= 1);
        }
    }

    // A long print shows how far it is, and can be stopped.
    void aLongPrintShowsItsProgress()
    {
        Window w(2745);
        // Without the delay the progress window appears from the start, so the first pages are
        // seen as well.
        PrintRun::progressDelayMs = 0;
        QStringList labels;
        int maximum = -1;
        bool cancel = false;
        // A timer of zero interval fires whenever the printing lets events through. It is declared
        // after the window and the variables its callback uses, so it is destroyed before them.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *p = w.view()->findChild<QProgressDialog *>(QStringLiteral("printProgress"));
            if (!p || !p->isVisible())
                return;
            maximum = p->maximum();
            // Consecutive equal texts are stored once, so the list grows with the pages and not
            // with the ticks of the timer.
            if (labels.isEmpty() || labels.constLast() != p->labelText())
                labels << p->labelText();
            if (cancel && labels.size() >= 3)
                p->cancel();
        });
        poll.start(0);
        auto printTo = [&](const QString &pdf) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageOrientation(QPageLayout::Landscape);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            w.view()->PrintTo(&printer);
        };
        const QString whole = TestSupport::root() + QStringLiteral("/whole.pdf");
        printTo(whole);
        QVERIFY(maximum > 50);
        // Page after page, as they are made.
        int last = 0;
        for (const QString &label : std::as_const(labels)) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Подготовка страницы (\\d+) из (\\d+)…$")).match(label);
            QVERIFY2(m.hasMatch(), qPrintable(label));
            QCOMPARE(m.captured(2).toInt(), maximum);
            // The numbers must rise but need not be consecutive, since the timer can miss a page.
            QVERIFY(m.captured(1).toInt() > last);
            last = m.captured(1).toInt();
        }
        QVERIFY(labels.size() > 10);
        // The last page has to be announced too, with both numbers equal to the maximum, and the
        // PDF must hold just as many pages.
        QVERIFY(labels.contains(QStringLiteral("Подготовка страницы %1 из %1…").arg(maximum)));
        QCOMPARE(pdfPages(whole), maximum);
        QVERIFY(!w.view()->findChild<QProgressDialog *>(QStringLiteral("printProgress")));

        // Stopped after a few pages: only those are made.
        labels.clear();
        cancel = true;
        const QString part = TestSupport::root() + QStringLiteral("/part.pdf");
        printTo(part);
        QVERIFY(pdfPages(part) < maximum);
        // A print that was stopped also has to put column 0 back to its width.
        QCOMPARE(w.grid().ColumnWidth(0), 20);
        // The delay is static and would otherwise stay at zero for the prints of later tests.
        PrintRun::progressDelayMs = 500;
    }

    void nothingToPrint()
    {
        Window w(0);
        // Drops the box about the empty table shown at start-up, so that only the refusal to print
        // is compared below.
        TestSupport::takeBoxes();
        // The menu item is grey; the handler itself still refuses.
        QVERIFY(!w.frame()->action(Cmd::Print)->isEnabled());
        w.frame()->OnCommand(Cmd::Print);
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Нет строк для печати!")});
    }
};

VZ_TEST_MAIN(TestView)
#include "tst_view.moc"
