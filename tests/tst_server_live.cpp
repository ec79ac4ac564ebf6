// Several users on one directory on a server: what one of them changes appears in
// the others' grids without disturbing what they are doing there; a change that
// meets another user's is told and overwrites nothing; a user who may only read
// changes nothing; a server that goes away and comes back loses nothing.
#include "EditingHelpers.h"
#include "ServerWindow.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "editing/EditController.h"
#include "view/LiveRefresh.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSocketNotifier>

using EditingHelpers::selectedRows;
using ServerWindow::Client;
using ServerWindow::Window;

namespace {

constexpr int Records = 80;
constexpr int ServerWaitMs = 20000;

QString boxes()
{
    return TestSupport::takeBoxes().join(QLatin1Char('\n'));
}

// The record rows of the grid (ID and the twelve texts), blank rows left out.
QStringList recordRows(const Window &w)
{
    QStringList rows;
    const CGridCtrl &g = w.grid();
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.CellBackground(r, 1) == CvantorZARNEView::BlankRowColour())
            continue;
        QStringList cells;
        for (int c = 1; c < 14; ++c)
            cells << g.CellText(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestServerLive : public QObject
{
    Q_OBJECT
    PgCluster cluster;

    QString editorUri() const { return cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Editor)); }
    QString readerUri() const { return cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Reader)); }
    // A text as the server holds it now.
    QString stored(int id, const char *column)
    {
        Client admin(cluster.uri());
        return admin.value((QByteArray("SELECT coalesce(") + column + ", '') FROM zarne WHERE id = $1").constData(),
                           {QByteArray::number(id)});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
    }

    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        if (!cluster.running())
            QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QString error;
        QVERIFY2(ServerWindow::makeDirectory(cluster, QStringLiteral("vzdb"), Records, TestSupport::root(), &error),
                 qPrintable(error));
    }

    void theFileNeedsNoSocketAndNoTimer()
    {
        ViewFixture::Window w(10);
        QVERIFY(!w.view()->liveRefresh());
        QVERIFY(w.frame()->findChildren<QSocketNotifier *>().isEmpty());
        QCOMPARE(w.frame()->windowTitle(), QStringLiteral("vantor ZARNE - ") + w.dbPath());
    }

    void theCaptionNamesTheDirectory()
    {
        Window b(editorUri());
        const QString name = b.recordset().displayName();
        QVERIFY2(name.startsWith(QLatin1String("vzeditor@")) && name.endsWith(QLatin1String("/vzdb")), qPrintable(name));
        QCOMPARE(b.caption(), QStringLiteral("vantor ZARNE - ") + name);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records));
        QVERIFY(b.view()->liveRefresh());
        QCOMPARE(boxes(), QString());
    }

    // Whatever A does to the rows, B keeps its blank row at the end, its selected
    // record, the record at the top of its screen and the cell it is typing in.
    void othersChangesAppearWhereTheUserIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("rowShift"); // how far B's rows move
        QTest::addColumn<int>("recordsAfter");
        QTest::newRow("a cell changed") << "update" << 0 << Records;
        QTest::newRow("a record added above") << "insert" << 1 << Records + 1;
        QTest::newRow("a record deleted above") << "delete" << -1 << Records - 1;
    }
    void othersChangesAppearWhereTheUserIs()
    {
        QFETCH(QString, change);
        QFETCH(int, rowShift);
        QFETCH(int, recordsAfter);
        Window a(editorUri());
        Window b(editorUri());
        CGridCtrl &bg = b.grid();

        QVERIFY(b.command(Cmd::AddRow));
        bg.verticalScrollBar()->setValue(20);
        QCoreApplication::processEvents();
        const int topId = bg.CellText(bg.rowAt(0) + 1, 1).toInt();
        const int row = 30;
        const int selectedId = bg.CellText(row, 1).toInt();
        b.click(row, 0);
        QCOMPARE(selectedRows(bg), QList<int>{row});
        const QString startText = bg.CellText(row, 5);
        QLineEdit *editor = b.openEditor(row, 5);
        QVERIFY(editor);
        Window::typeOver(editor, QStringLiteral("Кафедра, которую набирают"));
        const int blankRowBefore = bg.RowCount() - 1;

        if (change == QLatin1String("update")) {
            const int r = a.rowOf(selectedId + 1);
            QVERIFY(r > 0);
            QVERIFY(a.typeInto(r, 3, QStringLiteral("Факультет нанотехнологий")));
        } else if (change == QLatin1String("insert")) {
            QVERIFY(a.command(Cmd::AddRow));
            QVERIFY(a.typeInto(a.grid().RowCount() - 1, 2, QStringLiteral("Аавакян Ашот Ааронович")));
        } else {
            a.click(1, 0);
            MessageBoxes::pushAnswer(QMessageBox::Yes);
            QVERIFY(a.command(Cmd::DeleteRows));
        }
        QCOMPARE(boxes(), change == QLatin1String("delete")
                              ? QStringLiteral("Подтверждение удаления строк|Удалить следующее число непустых строк: 1?\n"
                                               "(Отменить эту операцию будет невозможно)")
                              : QString());

        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"), ServerWaitMs);
        const int rowNow = b.rowOf(selectedId);
        QCOMPARE(rowNow, row + rowShift);
        QVERIFY(bg.IsCellBeingEdited(rowNow, 5));
        editor = b.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Кафедра, которую набирают"));
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(recordsAfter));
        QCOMPARE(bg.RowCount() - 1, blankRowBefore + rowShift);
        QCOMPARE(bg.CellBackground(bg.RowCount() - 1, 2), CvantorZARNEView::BlankRowColour());
        QCOMPARE(b.session().blankRowCount(), 1);
        QCOMPARE(b.view()->blankCounter()->text(), QStringLiteral("пустых строк: 1"));

        QCOMPARE(selectedRows(bg), QList<int>{rowNow});
        QCOMPARE(bg.CellText(bg.rowAt(0) + 1, 1).toInt(), topId);

        // The edit goes on from where it was and is stored as typed.
        Window::typeOver(editor, QStringLiteral("Кафедра физики"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(boxes(), QString());
        QCOMPARE(b.statusLine(), QStringLiteral("Запись в БД обновлена"));
        QCOMPARE(stored(selectedId, "kafedra"), QStringLiteral("Кафедра физики"));
        QVERIFY(startText != QStringLiteral("Кафедра физики"));
        QCOMPARE(b.frame()->editController()->history().undoEntries().back().text, startText);

        // B's records are what a fresh read shows, its own blank row after them.
        QCOMPARE(recordRows(b).size(), recordsAfter);
        Window c(editorUri());
        QCOMPARE(recordRows(b), recordRows(c));
    }

    // A new record being typed into a blank row keeps its editor and its place
    // after the records, and is stored as typed.
    void aBlankRowBeingTypedInStaysOpen()
    {
        Window b(editorUri());
        CGridCtrl &bg = b.grid();
        QVERIFY(b.command(Cmd::AddRow));
        QVERIFY(b.command(Cmd::AddRow));
        const int blank = bg.RowCount() - 2;
        QLineEdit *editor = b.openEditor(blank, 2);
        QVERIFY(editor);
        Window::typeOver(editor, QStringLiteral("Новиков Никита"));

        Client other(editorUri());
        QVERIFY(other.exec("INSERT INTO zarne(name) VALUES ('Аабаев Азат')"));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"), ServerWaitMs);
        QCOMPARE(bg.RowCount() - 2, blank + 1);
        QVERIFY(bg.IsCellBeingEdited(blank + 1, 2));
        QCOMPARE(b.editor()->text(), QStringLiteral("Новиков Никита"));
        QCOMPARE(b.session().blankRowCount(), 2);

        QTest::keyClick(b.editor(), Qt::Key_Return);
        QCOMPARE(b.statusLine(), QStringLiteral("Запись добавлена в БД"));
        const int id = bg.CellText(blank + 1, 1).toInt();
        QVERIFY(id > Records);
        QCOMPARE(stored(id, "name"), QStringLiteral("Новиков Никита"));
        QCOMPARE(b.session().blankRowCount(), 1);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records + 2));
        QCOMPARE(boxes(), QString());
    }

    // B answers the query it shows: a quick search or a filter keeps its rows,
    // records that come to match appear in it and those that stop matching go.
    void theShownQueryIsAnsweredAgain()
    {
        Window b(editorUri());
        CGridCtrl &bg = b.grid();
        const QString letter = bg.CellText(10, 2).left(1);
        auto matching = [&](const QStringList &rows) {
            for (const QString &r : rows)
                if (!r.section(QLatin1Char('|'), 1, 1).startsWith(letter))
                    return false;
            return !rows.isEmpty();
        };
        UserInput::typeText(b.view()->quickSearchBox()->lineEdit(), letter);
        const QStringList shown = recordRows(b);
        QVERIFY(matching(shown));
        QVERIFY(shown.size() < Records);

        Client other(editorUri());
        QVERIFY(other.ok());
        const QString comes =
            other.value("INSERT INTO zarne(name, fak) VALUES ($1, 'ФИТ') RETURNING id", {(letter + QStringLiteral("ёва Юлия")).toUtf8()});
        QVERIFY(other.exec("INSERT INTO zarne(name) VALUES ($1)", {(QStringLiteral("Щ") + letter).toUtf8()}));
        // The two inserts may reach this window in one notice or in two.
        QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(comes.toInt()) > 0, true, ServerWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b.view()->countLabel()->text(),
                                  QStringLiteral("Показано записей: %1  (из %2)").arg(shown.size() + 1).arg(Records + 2),
                                  ServerWaitMs);
        QCOMPARE(recordRows(b).size(), shown.size() + 1);
        QVERIFY(matching(recordRows(b)));

        QVERIFY(other.exec("UPDATE zarne SET name = 'Щукина Яна' WHERE id = $1", {comes.toUtf8()}));
        QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(comes.toInt()), -1, ServerWaitMs);
        QCOMPARE(recordRows(b), shown);

        // A change to a record that has left the rows shown since is undone all the same.
        const QByteArray id = bg.CellText(1, 1).toUtf8();
        const QString faculty = bg.CellText(1, 3);
        QVERIFY(b.typeInto(1, 3, QStringLiteral("Военный факультет")));
        QVERIFY(other.exec("UPDATE zarne SET name = 'Щукин Семён' WHERE id = $1", {id}));
        QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(id.toInt()), -1, ServerWaitMs);
        QVERIFY(b.command(Cmd::Undo));
        QCOMPARE(stored(id.toInt(), "fak"), faculty);
        QCOMPARE(b.statusLine(), QStringLiteral("к работе готов"));
        QCOMPARE(boxes(), QString());
    }

    // While the row menu is open its row stays where it is: other users' changes
    // are taken in at once and shown once the menu has closed.
    void changesWaitWhileTheRowMenuIsOpen()
    {
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        const int id = g.CellText(4, 1).toInt();
        const QPoint at = g.CellRect(4, 3).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, g.viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.viewport(), &menu);
        QVERIFY(b.view()->contextMenu()->isVisible());
        QCOMPARE(b.view()->contextRow(), 4);

        Client other(editorUri());
        QVERIFY(other.exec("DELETE FROM zarne WHERE id = $1", {QByteArray::number(g.CellText(1, 1).toInt())}));
        QVERIFY(other.exec("UPDATE zarne SET fak = 'ФЭН' WHERE id = $1", {QByteArray::number(id)}));
        DirectoryRows &rows = b.recordset().directory();
        auto heard = [&](QByteArrayView faculty) {
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.id(r) == id)
                    return rows.value(r, CvantorZARNESet::FAK) == faculty;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard("ФЭН"), ServerWaitMs);
        QCOMPARE(b.rowOf(id), 4);
        QVERIFY(g.CellText(4, 3) != QStringLiteral("ФЭН"));

        b.view()->contextMenu()->hide();
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 2"), ServerWaitMs);
        QCOMPARE(b.rowOf(id), 3);
        QCOMPARE(g.CellText(3, 3), QStringLiteral("ФЭН"));

        // The same menu opened again holds the next change back as well, and it
        // is shown once the menu has closed.
        QApplication::sendEvent(g.viewport(), &menu);
        QVERIFY(b.view()->contextMenu()->isVisible());
        QVERIFY(other.exec("UPDATE zarne SET fak = 'ХТФ' WHERE id = $1", {QByteArray::number(id)}));
        QTRY_VERIFY_WITH_TIMEOUT(heard("ХТФ"), ServerWaitMs);
        QCOMPARE(g.CellText(3, 3), QStringLiteral("ФЭН"));
        b.view()->contextMenu()->hide();
        QTRY_COMPARE_WITH_TIMEOUT(g.CellText(3, 3), QStringLiteral("ХТФ"), ServerWaitMs);
        QCOMPARE(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"));
    }

    // A grid sorted by a header click stays sorted by it, a changed record in its
    // new place.
    void aSortedGridStaysSorted()
    {
        Window b(editorUri());
        CGridCtrl &bg = b.grid();
        QHeaderView *header = bg.horizontalHeader();
        const int section = 3 - 1; // the faculty
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5));
        QCOMPARE(bg.SortColumn(), 3);
        const int id = bg.CellText(2, 1).toInt();
        b.click(2, 0);

        Client other(editorUri());
        QVERIFY(other.exec("UPDATE zarne SET fak = 'ЯЯЯ' WHERE id = $1", {QByteArray::number(id)}));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"), ServerWaitMs);
        QCOMPARE(bg.SortColumn(), 3);
        QVERIFY(bg.SortAscending());
        for (int r = 2; r < bg.RowCount(); ++r)
            QVERIFY2(CvantorZARNEView::CompareTexts(bg.CellText(r - 1, 3), bg.CellText(r, 3)) <= 0, qPrintable(QString::number(r)));
        QCOMPARE(b.rowOf(id), bg.RowCount() - 1);
        QCOMPARE(selectedRows(bg), QList<int>{bg.RowCount() - 1});
    }

    // Another user's change meets this user's: nothing of theirs is overwritten,
    // one box says so, the cell shows what is stored, nothing can be undone.
    void aChangeMeetingAnotherIsTold_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        const QString changed = QStringLiteral("Изменение не записано|Другой пользователь изменил эту запись, пока вы её "
                                               "правили.\nВаше изменение не записано; в ячейке показан текст, который "
                                               "хранится в БД сейчас.");
        QTest::newRow("their change seen while typing") << "seen" << changed;
        QTest::newRow("their change not seen yet") << "unseen" << changed;
        QTest::newRow("their deletion not seen yet")
            << "deleted" << QStringLiteral("Изменение не записано|Другой пользователь удалил эту запись, пока вы её "
                                           "правили.\nВаше изменение не записано.");
        QTest::newRow("their deletion seen while typing")
            << "deleted seen" << QStringLiteral("Изменение не записано|Другой пользователь удалил запись, которую вы "
                                                "правили.\nВведённый текст не записан.");
        QTest::newRow("undo of a cell they changed since")
            << "undo" << QStringLiteral("Изменение не записано|Другие пользователи изменили или удалили записи (1), "
                                        "пока вы работали.\nЭти изменения не отменены; в их ячейках показан текст, "
                                        "который хранится в БД сейчас.");
        QTest::newRow("redo of a cell they changed since")
            << "redo" << QStringLiteral("Изменение не записано|Другие пользователи изменили или удалили записи (1), "
                                        "пока вы работали.\nЭти изменения не возвращены; в их ячейках показан текст, "
                                        "который хранится в БД сейчас.");
        QTest::newRow("paste over a cell they changed")
            << "paste" << QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\nдругой "
                                         "пользователь изменил или удалил одну из записей, пока вы их правили.\n\n"
                                         "В ячейке снова показан текст, который хранится в БД.");
    }
    void aChangeMeetingAnotherIsTold()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        Window b(editorUri());
        CGridCtrl &bg = b.grid();
        Client other(editorUri());
        QVERIFY(other.ok());
        const int row = 5;
        const int id = bg.CellText(row, 1).toInt();
        const QByteArray key = QByteArray::number(id);
        const QString before = bg.CellText(row, 6);
        const QString nextBefore = bg.CellText(row, 7);
        const QString theirs = QStringLiteral("Профессор");
        EditController &edits = *b.frame()->editController();

        if (how == QLatin1String("undo") || how == QLatin1String("redo")) {
            QVERIFY(b.typeInto(row, 6, QStringLiteral("Доцент кафедры")));
            if (how == QLatin1String("redo")) {
                QVERIFY(b.command(Cmd::Undo));
                QCOMPARE(stored(id, "work"), before);
            }
            QVERIFY(other.exec("UPDATE zarne SET work = $1 WHERE id = $2", {theirs.toUtf8(), key}));
            QTRY_COMPARE_WITH_TIMEOUT(bg.CellText(row, 6), theirs, ServerWaitMs);
            QVERIFY(b.command(how == QLatin1String("undo") ? Cmd::Undo : Cmd::Redo));
        } else if (how == QLatin1String("paste")) {
            QApplication::clipboard()->setText(QStringLiteral("Ассистент\tКандидат наук"));
            b.click(row, 6);
            QVERIFY(other.exec("UPDATE zarne SET zvanie = $1 WHERE id = $2", {theirs.toUtf8(), key}));
            QVERIFY(b.command(Cmd::Paste));
        } else {
            QLineEdit *editor = b.openEditor(row, 6);
            QVERIFY(editor);
            Window::typeOver(editor, QStringLiteral("Старший преподаватель"));
            if (how.startsWith(QLatin1String("deleted")))
                QVERIFY(other.exec("DELETE FROM zarne WHERE id = $1", {key}));
            else
                QVERIFY(other.exec("UPDATE zarne SET work = $1 WHERE id = $2", {theirs.toUtf8(), key}));
            if (how == QLatin1String("seen")) {
                QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"),
                                          ServerWaitMs);
                QCOMPARE(bg.CellText(row, 6), theirs);
                QCOMPARE(b.editor()->text(), QStringLiteral("Старший преподаватель"));
            }
            if (how == QLatin1String("deleted seen")) {
                QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(id), -1, ServerWaitMs);
                QVERIFY(!b.editor());
            } else {
                QTest::keyClick(b.editor(), Qt::Key_Return);
            }
        }
        QCOMPARE(boxes(), box);

        if (how.startsWith(QLatin1String("deleted"))) {
            QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(id), -1, ServerWaitMs);
            QCOMPARE(Client(cluster.uri()).value("SELECT count(*) FROM zarne WHERE id = $1", {key}), QStringLiteral("0"));
        } else if (how == QLatin1String("paste")) {
            // Nothing of the paste is stored: their cell as they left it, the other as before.
            QCOMPARE(stored(id, "work"), before);
            QCOMPARE(stored(id, "zvanie"), theirs);
            QCOMPARE(bg.CellText(row, 6), before);
            QCOMPARE(bg.CellText(row, 7), theirs);
            QVERIFY(nextBefore != theirs);
        } else {
            QCOMPARE(stored(id, "work"), theirs);
            QCOMPARE(bg.CellText(row, 6), theirs);
        }
        QVERIFY(edits.history().undoEntries().empty());
        QVERIFY(edits.history().redoEntries().empty());
        QVERIFY(!b.enabled(Cmd::Undo));
        QVERIFY(!b.enabled(Cmd::Redo));
    }

    // Someone replaces the whole directory (as an update does): it is read again.
    void aReplacedDirectoryIsReadAgain()
    {
        Window b(editorUri());
        QVERIFY(b.command(Cmd::AddRow));
        Client admin(cluster.uri());
        QVERIFY(admin.exec("BEGIN"));
        QVERIFY(admin.exec("TRUNCATE zarne"));
        QVERIFY(admin.exec("INSERT INTO zarne(name, fak) VALUES ('Петров Пётр', 'ФИТ'), ('Иванов Иван', 'ФЭН')"));
        QVERIFY(admin.exec("UPDATE options SET version = '9.0 [2]'"));
        QVERIFY(admin.exec("COMMIT"));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Справочник на сервере заменён целиком: записи загружены заново"),
                                  ServerWaitMs);
        QCOMPARE(recordRows(b).size(), 2);
        QCOMPARE(b.grid().CellText(1, 2), QStringLiteral("Иванов Иван"));
        QCOMPARE(b.grid().CellText(2, 2), QStringLiteral("Петров Пётр"));
        QCOMPARE(b.session().blankRowCount(), 1);
        QCOMPARE(b.grid().RowCount(), 4);
        QCOMPARE(b.session().localBaseVersion(), QStringLiteral("9.0 [2]"));
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: 2  (из 2)"));
        QCOMPARE(boxes(), QString());
    }

    // A write made once the server is back connects again before the next try:
    // that connection is kept and the directory read again at once.
    void aWriteConnectsAgainBeforeTheNextTry()
    {
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        LiveRefresh *live = b.view()->liveRefresh();
        QVERIFY(live);
        live->setRetryDelays(60000, 60000);
        const int id = g.CellText(2, 1).toInt();
        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        QTRY_VERIFY_WITH_TIMEOUT(live->isLost(), ServerWaitMs);
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));

        QVERIFY(b.typeInto(2, 13, QStringLiteral("записано после перерыва")));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"),
                                  ServerWaitMs);
        QVERIFY(!live->isLost());
        QCOMPARE(stored(id, "comment"), QStringLiteral("записано после перерыва"));
        Window c(editorUri());
        QCOMPARE(recordRows(b), recordRows(c));
        QCOMPARE(boxes(), QString());

        // Other users' changes reach the kept connection.
        Client other(editorUri());
        QVERIFY(other.exec("UPDATE zarne SET comment = 'и снова' WHERE id = $1", {QByteArray::number(id)}));
        QTRY_COMPARE_WITH_TIMEOUT(g.CellText(2, 13), QStringLiteral("и снова"), ServerWaitMs);
    }

    // A server that is away when the program starts is tried again until it answers.
    void theServerIsAwayAtStart()
    {
        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        Window b(editorUri());
        const QString failed = boxes();
        QVERIFY2(failed.startsWith(QStringLiteral("Ошибка|Не удалось установить соединение с базой данных.")),
                 qPrintable(failed));
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        // Nothing is offered that needs the directory (the quick search, an update).
        QCOMPARE(b.session().databaseReady(), 0);
        LiveRefresh *live = b.view()->liveRefresh();
        QVERIFY(live && live->isLost());
        live->setRetryDelays(50, 200);
        QVERIFY(b.statusLine().startsWith(QStringLiteral("Связь с сервером БД потеряна.")));

        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"),
                                  ServerWaitMs);
        QCOMPARE(recordRows(b).size(), Records);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records));
        QCOMPARE(b.session().databaseReady(), 1);
        QCOMPARE(b.caption(), QStringLiteral("vantor ZARNE - ") + b.recordset().displayName());
        QCOMPARE(boxes(), QString());
    }

    void aReaderChangesNothing()
    {
        Window r(readerUri());
        CGridCtrl &g = r.grid();
        const QString readOnly = QStringLiteral("Справочник открыт только для чтения: изменять записи вам не разрешено");
        QCOMPARE(r.statusLine(), readOnly);
        QCOMPARE(r.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records));
        const QStringList before = recordRows(r);

        r.click(4, 0);
        QApplication::clipboard()->setText(QStringLiteral("вставка"));
        QVERIFY(r.enabled(Cmd::Copy));
        for (int id : {Cmd::Cut, Cmd::Paste, Cmd::DeleteRows, Cmd::AddRow, Cmd::AddRows, Cmd::Undo, Cmd::Redo})
            QVERIFY2(!r.enabled(id), qPrintable(QString::number(id)));
        // The keys reach nothing either.
        for (auto key : {Qt::Key_Delete, Qt::Key_V}) {
            QTest::keyClick(g.viewport(), key, key == Qt::Key_V ? Qt::ControlModifier : Qt::NoModifier);
            QCOMPARE(recordRows(r), before);
        }
        // No editor opens, however the user asks for one.
        r.click(4, 3);
        QTest::keyClick(g.viewport(), Qt::Key_F2);
        QVERIFY(!g.IsCellBeingEdited(4, 3));
        QTest::keyClicks(g.viewport(), QStringLiteral("x"));
        QVERIFY(!g.IsCellBeingEdited(4, 3));
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(4, 3).center());
        QVERIFY(!g.IsCellBeingEdited(4, 3));
        QCOMPARE(r.statusLine(), readOnly);
        // The row menu offers no deletion.
        r.view()->contextMenu()->hide();
        const QPoint at = g.CellRect(4, 3).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, g.viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.viewport(), &menu);
        bool deleteOffered = true;
        for (QAction *a : r.view()->contextMenu()->actions())
            if (a->data().toInt() == Cmd::DeleteContextRow)
                deleteOffered = a->isEnabled();
        r.view()->contextMenu()->hide();
        QVERIFY(!deleteOffered);
        QCOMPARE(recordRows(r), before);
        QCOMPARE(boxes(), QString());

        // Reading, the reader still sees what editors change.
        Client other(editorUri());
        QVERIFY(other.exec("UPDATE zarne SET fak = 'ФЭН' WHERE id = $1", {g.CellText(4, 1).toUtf8()}));
        QTRY_COMPARE_WITH_TIMEOUT(g.CellText(4, 3), QStringLiteral("ФЭН"), ServerWaitMs);

        // The quick-search box is the reader's own: its text can be cut and pasted.
        QLineEdit *search = r.view()->quickSearchBox()->lineEdit();
        r.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r.frame()));
        search->setFocus();
        QTRY_VERIFY(r.view()->quickSearchFocused());
        QVERIFY(r.enabled(Cmd::Cut));
        QVERIFY(r.enabled(Cmd::Paste));
        QVERIFY(r.command(Cmd::Paste));
        QCOMPARE(search->text(), QStringLiteral("вставка"));
        g.setFocus();
        QTRY_VERIFY(!r.view()->quickSearchFocused());
        QVERIFY(!r.enabled(Cmd::Cut));
        QVERIFY(!r.enabled(Cmd::Paste));
    }

    // The server stops in the middle of a session and starts again: the window
    // says so, a change made meanwhile is refused and taken back, and once the
    // server is back the window reads the directory again and goes on.
    void theServerGoesAwayAndComesBack()
    {
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        LiveRefresh *live = b.view()->liveRefresh();
        QVERIFY(live);
        QCOMPARE(live->nextRetryMs(), 1000);
        live->setRetryDelays(50, 400);
        const int id = g.CellText(3, 1).toInt();
        QVERIFY(b.typeInto(3, 11, QStringLiteral("kafedra@example.ru")));
        const QStringList beforeStop = recordRows(b);

        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        QTRY_VERIFY2_WITH_TIMEOUT(b.statusLine().startsWith(QStringLiteral("Связь с сервером БД потеряна. Новая попытка "
                                                                          "соединения через")),
                                  qPrintable(b.statusLine()), ServerWaitMs);
        QVERIFY(live->isLost());
        // Tried less and less often, up to the longest wait.
        QTRY_COMPARE_WITH_TIMEOUT(live->nextRetryMs(), 400, ServerWaitMs);

        const QString phone = g.CellText(3, 10);
        QVERIFY(b.typeInto(3, 10, QStringLiteral("+7 000 000-00-00")));
        const QString refused = boxes();
        QVERIFY2(refused.startsWith(QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\n")),
                 qPrintable(refused));
        QVERIFY2(refused.endsWith(QStringLiteral("В ячейке снова показан текст, который хранится в БД.")),
                 qPrintable(refused));
        QCOMPARE(g.CellText(3, 10), phone);
        QVERIFY(b.frame()->editController()->history().undoEntries().size() == 1);

        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"),
                                  ServerWaitMs);
        QVERIFY(!live->isLost());
        QCOMPARE(live->nextRetryMs(), 50);
        QCOMPARE(recordRows(b), beforeStop);
        QCOMPARE(stored(id, "email"), QStringLiteral("kafedra@example.ru"));
        QCOMPARE(boxes(), QString());

        // Writes and other users' changes go on as before.
        QVERIFY(b.typeInto(3, 10, QStringLiteral("+7 111 111-11-11")));
        QCOMPARE(stored(id, "telephone"), QStringLiteral("+7 111 111-11-11"));
        Client other(editorUri());
        QVERIFY(other.exec("UPDATE zarne SET comment = 'после перезапуска' WHERE id = $1", {QByteArray::number(id)}));
        QTRY_COMPARE_WITH_TIMEOUT(g.CellText(3, 13), QStringLiteral("после перезапуска"), ServerWaitMs);
        QCOMPARE(boxes(), QString());
    }
};

VZ_TEST_MAIN(TestServerLive)
#include "tst_server_live.moc"
