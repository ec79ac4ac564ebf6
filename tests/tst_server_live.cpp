// Several users on one directory on a server: what one of them changes appears in
// the others' grids without disturbing what they are doing there; a change that
// meets another user's is told and overwrites nothing; a user who may only read
// changes nothing; a server that goes away and comes back loses nothing.
#include "EditingHelpers.h"
#include "FaultProxy.h"
#include "ServerWindow.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "editing/EditController.h"
#include "resources/ServerTexts.h"
#include "view/LiveRefresh.h"
#include "view/ShownRows.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using EditingHelpers::selectedRows;
using ServerWindow::Client;
using ServerWindow::Window;

namespace {

// The size of the directory made before each test. Expected counts are worked out from it, such as
// Records + 1 after another user's insert.
constexpr int Records = 80;
// An upper limit, not a pause: the QTRY checks go on as soon as their condition holds, so only a
// failing test waits this long.
constexpr int ServerWaitMs = 20000;

// Counts the events of one type an object gets while `when` holds.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type, std::function<bool()> when)
        : m_type(type)
        , m_when(std::move(when))
    {
        watched->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && m_when())
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<bool()> m_when;
    int m_count = 0;
};

// Takes the message boxes shown since the last call, so a second call reports only newer ones.
// Each box reads "title|text" and several are joined by line breaks; an empty string means that
// none was shown.
QString boxes()
{
    return TestSupport::takeBoxes().join(QLatin1Char('\n'));
}

// The record rows of the grid (ID and the twelve texts), blank rows left out.
QStringList recordRows(const Window &w)
{
    QStringList rows;
    const CGridCtrl &g = w.grid();
    // Row 0 is the header, so records start at 1. Columns 1 to 13 are the ID and the twelve texts.
    for (int r = 1; r < g.RowCount(); ++r) {
        // A blank row is told by its background colour, not by empty cells, so a stored record
        // with empty texts still counts.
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
        // A new connection for each call, so the answer comes from what is committed on the server
        // and not from what a window holds in memory.
        Client admin(cluster.uri());
        // A column name can't be a query parameter, so it is joined into the statement and has to
        // be a literal from the tests; the ID goes in as $1. The coalesce turns NULL into an empty
        // text, which can be compared with a cell.
        return admin.value((QByteArray("SELECT coalesce(") + column + ", '') FROM zarne WHERE id = $1").constData(),
                           {QByteArray::number(id)});
    }

private slots:
    void initTestCase() { QVERIFY2(cluster.start(), qPrintable(cluster.error())); }

    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        // Some tests stop the server. If one of them fails before starting it again, the next test
        // would find it down, so it is started here when needed.
        if (!cluster.running())
            QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QString error;
        // Made again for every data row too, so rows that were changed, deleted or truncated by
        // one test don't reach the next.
        QVERIFY2(ServerWindow::makeDirectory(cluster, QStringLiteral("vzdb"), Records, TestSupport::root(), &error),
                 qPrintable(error));
    }

    void theFileNeedsNoSocketAndNoTimer()
    {
        // The file-based window of the other fixture, named in full because plain Window means the
        // server one here. A directory in a file must create neither the refresh object nor a
        // socket notifier.
        ViewFixture::Window w(10);
        QVERIFY(!w.view()->liveRefresh());
        QVERIFY(w.frame()->findChildren<QSocketNotifier *>().isEmpty());
        QCOMPARE(w.frame()->windowTitle(), QStringLiteral("vantor ZARNE - ") + w.dbPath());
    }

    void theCaptionNamesTheDirectory()
    {
        Window b(editorUri());
        const QString name = b.recordset().displayName();
        QVERIFY2(name.startsWith(QLatin1String("vzeditor@")) && name.endsWith(QLatin1String("/vzdb")),
                 qPrintable(name));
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
        QCOMPARE(boxes(), change == QLatin1String("delete") ? QStringLiteral(
                              "Подтверждение удаления строк|Удалить следующее число непустых строк: 1?\n"
                              "(Отменить эту операцию будет невозможно)")
                                                            : QString());

        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"),
                                  ServerWaitMs);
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

    // Another user's change is patched into the rows where the record stands:
    // the grid then holds what a fresh read shows, the selection and the top
    // row stay on their records, and only the changed cells are painted again.
    void changesArePatchedWhereTheRecordsStand_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("recordsAfter");
        QTest::addColumn<bool>("onlyThatCell");
        QTest::newRow("a faculty") << "UPDATE zarne SET fak = 'Факультет другого окна' WHERE id = $1" << Records
                                   << true;
        QTest::newRow("renamed to the end") << "UPDATE zarne SET name = 'Яшин Ян' WHERE id = $1" << Records << false;
        QTest::newRow("renamed to the top")
            << "UPDATE zarne SET name = 'Аабаев Азат' WHERE id = $1" << Records << false;
        QTest::newRow("deleted") << "DELETE FROM zarne WHERE id = $1" << Records - 1 << false;
        QTest::newRow("a new one") << "INSERT INTO zarne(name) VALUES ('Аааков Ян') RETURNING $1::int" << Records + 1
                                   << false;
    }
    void changesArePatchedWhereTheRecordsStand()
    {
        QFETCH(QString, sql);
        QFETCH(int, recordsAfter);
        QFETCH(bool, onlyThatCell);
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        g.verticalScrollBar()->setValue(10);
        QCoreApplication::processEvents();
        const int topId = g.CellText(g.rowAt(0) + 1, 1).toInt();
        const int selectedId = g.CellText(30, 1).toInt();
        b.click(30, 0);
        const int changedRow = g.rowAt(0) + 3;
        const QByteArray changedId = g.CellText(changedRow, 1).toUtf8();
        const QRect cell = g.visualRect(g.model()->index(changedRow - 1, 2));
        QVERIFY(cell.intersects(g.viewport()->rect()));
        b.settle();

        QRegion painted;
        class PaintWatch : public QObject
        {
        public:
            explicit PaintWatch(QRegion &r) : m_r(r) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    m_r += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
            QRegion &m_r;
        } watch(painted);
        g.viewport()->installEventFilter(&watch);
        Client other(editorUri());
        QVERIFY(other.exec(sql.toUtf8().constData(), {changedId}));
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"),
                                  ServerWaitMs);
        b.settle();
        g.viewport()->removeEventFilter(&watch);

        QVERIFY(b.view()->shownRows().lastPatched());
        Window c(editorUri());
        QCOMPARE(recordRows(b), recordRows(c));
        QCOMPARE(recordRows(b).size(), recordsAfter);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(recordsAfter));
        QCOMPARE(selectedRows(g), QList<int>{b.rowOf(selectedId)});
        if (onlyThatCell) {
            QCOMPARE(g.CellText(g.rowAt(0) + 1, 1).toInt(), topId);
            QVERIFY(!painted.isEmpty());
            QVERIFY2((painted - QRegion(cell)).isEmpty(), "more than the changed cell was painted");
        }
        QCOMPARE(boxes(), QString());
    }

    // Another session keeps a record locked (a long transaction that touched
    // it): an edit of it waits a bounded time, then says that another user
    // holds the record and that nothing was stored; once the lock is gone the
    // same edit is stored.
    void aRecordHeldByAnotherSessionIsToldNotWaitedFor()
    {
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        b.recordset().setTimeouts(200, 30000);
        const int id = g.CellText(4, 1).toInt();
        const QString faculty = g.CellText(4, 3);
        Client holder(editorUri());
        QVERIFY(holder.exec("BEGIN"));
        QVERIFY(holder.exec("UPDATE zarne SET comment = comment WHERE id = $1", {QByteArray::number(id)}));

        QVERIFY(b.typeInto(4, 3, QStringLiteral("Факультет под замком")));
        const QString told = boxes();
        QVERIFY2(told.contains(QStringLiteral("Запись занята: другой пользователь изменяет её и ещё не закончил. "
                                              "Ничего не записано; повторите изменение позже.")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("lock")), qPrintable(told));
        QCOMPARE(g.CellText(4, 3), faculty);
        QCOMPARE(stored(id, "fak"), faculty);
        QVERIFY(!b.view()->liveRefresh()->isLost());

        QVERIFY(holder.exec("ROLLBACK"));
        QVERIFY(b.typeInto(4, 3, QStringLiteral("Факультет без замка")));
        QCOMPARE(boxes(), QString());
        QCOMPARE(stored(id, "fak"), QStringLiteral("Факультет без замка"));
    }

    // While an edit waits for a record another session holds, the window goes
    // on: timers fire, the grid repaints, and after a moment the status line
    // says why. A lock that outlasts the wait ends in the box saying nothing was
    // stored and the old text in the cell; one released within it lets the edit
    // be stored.
    void aLockWaitKeepsTheWindowGoing_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("the lock outlasts the wait") << false;
        QTest::newRow("the other user finishes within it") << true;
    }
    void aLockWaitKeepsTheWindowGoing()
    {
        QFETCH(bool, released);
        constexpr int LockWaitMs = 1500;
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        b.recordset().setTimeouts(LockWaitMs, 30000);
        const int row = 5;
        const int id = g.CellText(row, 1).toInt();
        const QString phone = g.CellText(row, 10);
        Client holder(editorUri());
        QVERIFY(holder.exec("BEGIN"));
        QVERIFY(holder.exec("SELECT id FROM zarne WHERE id = $1 FOR UPDATE", {QByteArray::number(id)}));

        // What happens while the edit waits, seen from the event loop.
        int ticksWhileSaid = 0, paintsWhileSaid = 0;
        QTimer ticker;
        ticker.setInterval(25);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (b.statusLine() != ServerTexts::WaitingForServer)
                return;
            ++ticksWhileSaid;
            g.viewport()->update();
        });
        EventCounter paints(g.viewport(), QEvent::Paint,
                            [&] { return b.statusLine() == ServerTexts::WaitingForServer; });
        QElapsedTimer clock;
        if (released)
            QTimer::singleShot(LockWaitMs / 2, this, [&] { QVERIFY(holder.exec("COMMIT")); });
        ticker.start();
        clock.start();
        QVERIFY(b.typeInto(row, 10, QStringLiteral("777-77-77")));
        const qint64 took = clock.elapsed();
        ticker.stop();
        paintsWhileSaid = paints.count();

        QVERIFY2(ticksWhileSaid >= 5, qPrintable(QString::number(ticksWhileSaid)));
        QVERIFY2(paintsWhileSaid >= 1, qPrintable(QString::number(paintsWhileSaid)));
        QVERIFY(b.statusLine() != ServerTexts::WaitingForServer);
        const QString told = boxes();
        if (released) {
            QVERIFY2(took < LockWaitMs, qPrintable(QString::number(took)));
            QCOMPARE(told, QString());
            QCOMPARE(stored(id, "telephone"), QStringLiteral("777-77-77"));
            QCOMPARE(g.CellText(row, 10), QStringLiteral("777-77-77"));
        } else {
            QVERIFY2(took >= LockWaitMs, qPrintable(QString::number(took)));
            QVERIFY2(told.contains(QStringLiteral("Запись занята: другой пользователь изменяет её и ещё не закончил. "
                                                  "Ничего не записано; повторите изменение позже.")),
                     qPrintable(told));
            QCOMPARE(g.CellText(row, 10), phone);
            QCOMPARE(stored(id, "telephone"), phone);
            QVERIFY(holder.exec("ROLLBACK"));
        }
        QVERIFY(!b.view()->liveRefresh()->isLost());
    }

    // An address libpq cannot read as it was meant is never echoed: the box and
    // the status line show it up to the user name at most, so no part of a
    // password reaches the screen.
    void aMalformedAddressShowsNothingAfterTheUserName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        const QString port = QString::number(cluster.port());
        QTest::newRow("a broken percent code")
            << QStringLiteral("postgresql://editor:Wr0ng%zzPW77@127.0.0.1:%1/vzdb").arg(port)
            << QStringLiteral("postgresql://editor…");
        QTest::newRow("a password holding @")
            << QStringLiteral("postgresql://editor:Wr0ng@PW77@127.0.0.1:%1/vzdb").arg(port)
            << QStringLiteral("postgresql://editor…");
        QTest::newRow("a password holding /")
            << QStringLiteral("postgresql://editor:Wr0ng/PW77@127.0.0.1:%1/vzdb").arg(port)
            << QStringLiteral("postgresql://editor…");
        QTest::newRow("an unclosed quote")
            << QStringLiteral("host=127.0.0.1 port=%1 user=editor password='Wr0ngPW77").arg(port)
            << QStringLiteral("…");
        QTest::newRow("an unknown keyword")
            << QStringLiteral("postgresql://editor:Wr0ngPW77@127.0.0.1:%1/vzdb?colour=Wr0ngPW77").arg(port)
            << QStringLiteral("postgresql://editor…");
    }
    void aMalformedAddressShowsNothingAfterTheUserName()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        Window w(address);
        const QString said = boxes() + QLatin1Char('\n') + w.statusLine() + QLatin1Char('\n') + w.caption();
        for (const char *secret : {"Wr0ng", "PW77", "zz", "127.0.0.1"})
            QVERIFY2(!said.contains(QLatin1String(secret)), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("адрес сервера записан неверно: ") + shown), qPrintable(said));
        QString description;
        QVERIFY(!ServerStore::testServer(address, &description));
        QVERIFY2(!description.contains(QLatin1String("Wr0ng")) && !description.contains(QLatin1String("PW77")),
                 qPrintable(description));
    }

    // Tables of another shape are found when connecting, by their columns' names
    // and the options' row: the box says what is wrong, the directory is not
    // opened (so nothing is written to it), and no reconnection is counted down.
    void aDirectoryOfAnotherShapeIsNotOpened_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("told");
        QTest::newRow("a renamed column")
            << "ALTER TABLE zarne RENAME COLUMN comment TO remark"
            << "в таблице zarne нет столбцов: comment; в таблице zarne лишние столбцы: remark";
        QTest::newRow("a dropped column") << "ALTER TABLE zarne DROP COLUMN url"
                                          << "в таблице zarne нет столбцов: url";
        QTest::newRow("an extra column") << "ALTER TABLE zarne ADD COLUMN room text"
                                         << "в таблице zarne лишние столбцы: room";
        QTest::newRow("no options row") << "DELETE FROM options"
                                        << "в таблице options нет строки с версией справочника";
    }
    void aDirectoryOfAnotherShapeIsNotOpened()
    {
        QFETCH(QString, sql);
        QFETCH(QString, told);
        QVERIFY2(cluster.exec(sql), qPrintable(cluster.error()));
        Client admin(cluster.uri());
        const QString before = admin.value("SELECT count(*) || ':' || coalesce(max(id), 0) FROM zarne");
        Window b(editorUri());
        const QString said = boxes();
        QVERIFY2(said.contains(QStringLiteral("Справочник на сервере другого вида: ") + told
                               + QStringLiteral(". Справочник не открыт, в него ничего не записывается.")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("потеряно")), qPrintable(said));
        QCOMPARE(recordRows(b).size(), 0);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        QVERIFY(!b.command(Cmd::AddRow));
        QVERIFY(!b.view()->liveRefresh()->isLost());
        QVERIFY2(!b.statusLine().startsWith(QStringLiteral("Связь с сервером БД потеряна")),
                 qPrintable(b.statusLine()));
        QCOMPARE(admin.value("SELECT count(*) || ':' || coalesce(max(id), 0) FROM zarne"), before);
    }

    // The connection breaks in the middle of a paste's COMMIT. The store took
    // the transaction's id before and asks the server on a new connection what
    // became of it: a stored paste is kept on screen and in the undo history
    // (and undoes), one the server never committed is taken back and said so.
    void aLostCommitIsLookedUp_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the answer lost") << int(FaultProxy::Fault::AnswerLost) << true;
        QTest::newRow("the commit lost") << int(FaultProxy::Fault::BeforeCommit) << false;
    }
    void aLostCommitIsLookedUp()
    {
        QFETCH(int, fault);
        QFETCH(bool, kept);
        FaultProxy proxy(cluster.socketFolder() + QStringLiteral("/.s.PGSQL.") + QString::number(cluster.port()));
        QVERIFY(proxy.port() > 0);
        Window b(QStringLiteral("postgresql://%1@127.0.0.1:%2/vzdb")
                     .arg(QLatin1String(ServerWindow::Editor))
                     .arg(proxy.port()));
        CGridCtrl &g = b.grid();
        QCOMPARE(recordRows(b).size(), Records);
        const int row = 6;
        const int id = g.CellText(row, 1).toInt();
        const QString post = g.CellText(row, 6), degree = g.CellText(row, 7);
        auto &edits = *b.frame()->editController();
        const size_t undoBefore = edits.history().undoEntries().size();

        QApplication::clipboard()->setText(QStringLiteral("Доцент\tДоктор наук"));
        b.click(row, 6);
        proxy.arm(FaultProxy::Fault(fault));
        QVERIFY(b.command(Cmd::Paste));
        QVERIFY(proxy.fired());
        const QString said = boxes();
        if (kept) {
            QCOMPARE(said, QString());
            QCOMPARE(stored(id, "work"), QStringLiteral("Доцент"));
            QCOMPARE(stored(id, "zvanie"), QStringLiteral("Доктор наук"));
            QCOMPARE(g.CellText(row, 6), QStringLiteral("Доцент"));
            QVERIFY(edits.history().undoEntries().size() > undoBefore);
            QVERIFY(b.command(Cmd::Undo));
            QCOMPARE(boxes(), QString());
            QCOMPARE(stored(id, "work"), post);
            QCOMPARE(stored(id, "zvanie"), degree);
        } else {
            QVERIFY2(said.contains(QStringLiteral("Связь с сервером прервалась во время записи; сервер подтвердил, "
                                                  "что изменения не записаны.")),
                     qPrintable(said));
            QCOMPARE(stored(id, "work"), post);
            QCOMPARE(stored(id, "zvanie"), degree);
            QCOMPARE(g.CellText(row, 6), post);
            QCOMPARE(g.CellText(row, 7), degree);
            QCOMPARE(edits.history().undoEntries().size(), undoBefore);
        }
    }

    // Seeking a server connects in the background: the event loop goes on while
    // a host that takes the connection but never answers is waited for, up to
    // the connect timeout; a server that answers is connected the same way.
    void seekingAServerWaitsForNothing()
    {
        const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(silent, 4) == 0
                && ::getsockname(silent, reinterpret_cast<sockaddr *>(&a), &len) == 0);
        ServerStore away(QStringLiteral("postgresql://%1@127.0.0.1:%2/vzdb")
                             .arg(QLatin1String(ServerWindow::Editor))
                             .arg(ntohs(a.sin_port)));
        away.setConnectTimeoutMs(300);
        QSignalSpy attempted(&away, &DirectoryStore::connectionAttempted);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        away.connectInBackground();
        QCOMPARE(attempted.count(), 0);
        QTRY_COMPARE(attempted.count(), 1);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCOMPARE(attempted.at(0).at(0).toBool(), false);
        QVERIFY(!away.isConnected());
        ::close(silent);

        ServerStore there(editorUri());
        QSignalSpy found(&there, &DirectoryStore::connectionAttempted);
        there.connectInBackground();
        QCOMPARE(found.count(), 0);
        QTRY_COMPARE(found.count(), 1);
        QCOMPARE(found.at(0).at(0).toBool(), true);
        QVERIFY(there.isConnected());
        QCOMPARE(there.loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(there.directory().rowCount(), Records);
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
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"),
                                  ServerWaitMs);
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
        const QString comes = other.value("INSERT INTO zarne(name, fak) VALUES ($1, 'ФИТ') RETURNING id",
                                          {(letter + QStringLiteral("ёва Юлия")).toUtf8()});
        QVERIFY(other.exec("INSERT INTO zarne(name) VALUES ($1)", {(QStringLiteral("Щ") + letter).toUtf8()}));
        // The two inserts may reach this window in one notice or in two.
        QTRY_COMPARE_WITH_TIMEOUT(b.rowOf(comes.toInt()) > 0, true, ServerWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            b.view()->countLabel()->text(),
            QStringLiteral("Показано записей: %1  (из %2)").arg(shown.size() + 1).arg(Records + 2), ServerWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 2"),
                                  ServerWaitMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(), QStringLiteral("Другие пользователи изменили записей: 1"),
                                  ServerWaitMs);
        QCOMPARE(bg.SortColumn(), 3);
        QVERIFY(bg.SortAscending());
        for (int r = 2; r < bg.RowCount(); ++r)
            QVERIFY2(CvantorZARNEView::CompareTexts(bg.CellText(r - 1, 3), bg.CellText(r, 3)) <= 0,
                     qPrintable(QString::number(r)));
        QCOMPARE(b.rowOf(id), bg.RowCount() - 1);
        QCOMPARE(selectedRows(bg), QList<int>{bg.RowCount() - 1});
    }

    // Another user's change meets this user's: nothing of theirs is overwritten,
    // one box says so, the cell shows what is stored, nothing can be undone.
    void aChangeMeetingAnotherIsTold_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        const QString changed =
            QStringLiteral("Изменение не записано|Другой пользователь изменил эту запись, пока вы её "
                           "правили.\nВаше изменение не записано; в ячейке показан текст, который "
                           "хранится в БД сейчас.");
        QTest::newRow("their change seen while typing") << "seen" << changed;
        QTest::newRow("their change not seen yet") << "unseen" << changed;
        QTest::newRow("their deletion not seen yet")
            << "deleted"
            << QStringLiteral("Изменение не записано|Другой пользователь удалил эту запись, пока вы её "
                              "правили.\nВаше изменение не записано.");
        QTest::newRow("their deletion seen while typing")
            << "deleted seen"
            << QStringLiteral("Изменение не записано|Другой пользователь удалил запись, которую вы "
                              "правили.\nВведённый текст не записан.");
        QTest::newRow("undo of a cell they changed since")
            << "undo"
            << QStringLiteral("Изменение не записано|Другие пользователи изменили или удалили записи (1), "
                              "пока вы работали.\nЭти изменения не отменены; в их ячейках показан текст, "
                              "который хранится в БД сейчас.");
        QTest::newRow("redo of a cell they changed since")
            << "redo"
            << QStringLiteral("Изменение не записано|Другие пользователи изменили или удалили записи (1), "
                              "пока вы работали.\nЭти изменения не возвращены; в их ячейках показан текст, "
                              "который хранится в БД сейчас.");
        QTest::newRow("paste over a cell they changed")
            << "paste"
            << QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\nдругой "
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
            QCOMPARE(Client(cluster.uri()).value("SELECT count(*) FROM zarne WHERE id = $1", {key}),
                     QStringLiteral("0"));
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
        QTRY_COMPARE_WITH_TIMEOUT(b.statusLine(),
                                  QStringLiteral("Справочник на сервере заменён целиком: записи загружены заново"),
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

    // While the server is away every reading answers from the rows kept: show
    // all and the quick search show them, the status line says they may be out
    // of date, and editing is off. Once the server is back everything is read
    // again and editing goes on.
    void whileTheServerIsAwayReadsAnswerFromTheKeptRows()
    {
        Window b(editorUri());
        CGridCtrl &g = b.grid();
        LiveRefresh *live = b.view()->liveRefresh();
        QVERIFY(live);
        live->setRetryDelays(60000, 60000);
        const int id = g.CellText(2, 1).toInt();
        const QStringList all = recordRows(b);
        const QString letter = g.CellText(10, 2).left(1);
        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        QTRY_VERIFY_WITH_TIMEOUT(live->isLost(), ServerWaitMs);

        UserInput::typeText(b.view()->quickSearchBox()->lineEdit(), letter);
        const QStringList found = recordRows(b);
        QVERIFY(!found.isEmpty() && found.size() < all.size());
        for (const QString &r : found)
            QVERIFY2(r.section(QLatin1Char('|'), 1, 1).startsWith(letter), qPrintable(r));
        QCOMPARE(b.statusLine(), ServerTexts::ShownWhileAway);
        QVERIFY(b.command(Cmd::ShowAll));
        QCOMPARE(recordRows(b), all);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records));
        QCOMPARE(b.statusLine(), ServerTexts::ShownWhileAway);
        QVERIFY(!b.openEditor(2, 13));
        QCOMPARE(b.statusLine(), ServerTexts::ShownWhileAway);
        QCOMPARE(boxes(), QString());

        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        live->setRetryDelays(50, 200);
        QTRY_COMPARE_WITH_TIMEOUT(
            b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"), ServerWaitMs);
        QCOMPARE(recordRows(b), all);
        QVERIFY(b.typeInto(2, 13, QStringLiteral("записано после перерыва")));
        QCOMPARE(stored(id, "comment"), QStringLiteral("записано после перерыва"));
        QCOMPARE(boxes(), QString());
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
        int ticks = 0;
        connect(b.view(), &CvantorZARNEView::ticked, this, [&ticks] { ++ticks; });
        b.view()->setTimerPeriod(20);
        QVERIFY(b.statusLine().startsWith(QStringLiteral("Связь с сервером БД потеряна.")));
        live->setRetryDelays(50, 200);

        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QTRY_COMPARE_WITH_TIMEOUT(
            b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"), ServerWaitMs);
        QCOMPARE(recordRows(b).size(), Records);
        QCOMPARE(b.view()->countLabel()->text(), QStringLiteral("Показано записей: %1  (из %1)").arg(Records));
        QCOMPARE(b.session().databaseReady(), 1);
        // The view's timer, stopped by the failed start, goes again (the
        // reminder and the update check follow its ticks).
        QTRY_VERIFY(ticks > 0);
        QCOMPARE(b.caption(), QStringLiteral("vantor ZARNE - ") + b.recordset().displayName());
        QCOMPARE(boxes(), QString());
    }

    void aReaderChangesNothing()
    {
        Window r(readerUri());
        CGridCtrl &g = r.grid();
        const QString readOnly =
            QStringLiteral("Справочник открыт только для чтения: изменять записи вам не разрешено");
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
        const QString phone = g.CellText(3, 10);
        QLineEdit *typing = b.openEditor(3, 10);
        QVERIFY(typing);
        Window::typeOver(typing, QStringLiteral("+7 000 000-00-00"));

        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            b.statusLine().startsWith(QStringLiteral("Связь с сервером БД потеряна. Новая попытка "
                                                     "соединения через")),
            qPrintable(b.statusLine()), ServerWaitMs);
        QVERIFY(live->isLost());
        // Tried less and less often, up to the longest wait.
        QTRY_COMPARE_WITH_TIMEOUT(live->nextRetryMs(), 400, ServerWaitMs);

        // What was being typed when the server went is not stored, and a box
        // in Russian says so; no new edit begins until the server is back.
        QTest::keyClick(b.editor(), Qt::Key_Return);
        const QString refused = boxes();
        QVERIFY2(refused.startsWith(QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\n"
                                                   "Соединение с сервером базы данных потеряно")),
                 qPrintable(refused));
        QVERIFY2(refused.endsWith(QStringLiteral("В ячейке снова показан текст, который хранится в БД.")),
                 qPrintable(refused));
        QVERIFY2(!refused.contains(QLatin1String("server")), qPrintable(refused));
        QCOMPARE(g.CellText(3, 10), phone);
        QVERIFY(b.frame()->editController()->history().undoEntries().size() == 1);
        QVERIFY(!b.openEditor(3, 10));
        QVERIFY(!b.command(Cmd::AddRow));
        QCOMPARE(boxes(), QString());

        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QTRY_COMPARE_WITH_TIMEOUT(
            b.statusLine(), QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново"), ServerWaitMs);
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

// The moc output is included after the class because a class with Q_OBJECT that is declared in a
// .cpp file has no header for moc to work from.
VZ_TEST_MAIN(TestServerLive)
#include "tst_server_live.moc"
