/*
 * Runs the database update from start to finish against a local HTTP server, through both the
 * manual run and the automatic check. A test scripts the server's replies, queues the answers to
 * the message boxes, starts a run, waits for it, then compares the boxes, requests, files and
 * session state with what is expected. The server, session, document and view live through the
 * whole run, so init() rebuilds the program folder and resets the shared state, and cleanup()
 * waits until transfers have ended. The download dialog is modal, so checks on it are made from a
 * timer, while the server holds a reply half sent.
 */
#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "platform/CommandTarget.h"
#include "platform/Cp1251.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "update/CUprocess.h"
#include "update/TransferThread.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePage.h"

#include "update/HttpDownload.h"

#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace UpdateTest;

// Response is used as a test data column, and QtTest needs a metatype for addColumn and QFETCH.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(UpdateTest::Response)

namespace {

// Also the file name of the archived copy: the tests spell out "3.0 [2600].mdb", so a change here
// has to be made there too. The number in brackets is part of the text and need not match
// LocalRecords.
const QString LocalVersion = QStringLiteral("3.0 [2600]");
constexpr int LocalRecords = 5;
const QString NewVersion = QStringLiteral("3.1 [2700]");
// transferFailures_data() writes this count as a literal 300 in its page and its expected
// questions; change them together.
constexpr int NewRecords = 300;
const QString ZipPath = QStringLiteral("/files/vzdb.zip");

// Callers append bare file names, so the path has to end with a separator.
QString folder()
{
    return ProgramFolder::path();
}

QString dbFile()
{
    return folder() + QStringLiteral("vzdb.mdb");
}

// Recorded boxes are compared as one string, the title and the text joined by "|". This builds one
// with the program's own title.
QString app(const QString &text)
{
    return QStringLiteral("vantor ZARNE|") + text;
}

// Follows the box that names the reason when a transfer fails. A cancelled run shows the next text
// alone, and an archive that cannot be installed ends with UpdateFailed instead.
const QString NotUpdated = app(QStringLiteral("Обновления базы данных не произведено."));
const QString Cancelled = QStringLiteral("Обновление БД|Операция прервана пользователем");
const QString NoFileInfo = QStringLiteral("Обновление БД|Не удалось получить информацию о файле!");
const QString UnpackFailed = app(QStringLiteral("Не удалось распаковать архив"));
const QString UpdateFailed = app(QStringLiteral("Не удалось завершить обновление!"));

// Holds back the updates queued for a widget from the transfer thread, as when
// the transfer ends before the widget's queue is reached.
class QueuedCallsHeld : public QObject
{
public:
    using QObject::QObject;
    // Returning true consumes the event, so a queued call is dropped and does not arrive later. A
    // direct call on the widget passes no event and still works, which is how the watched bar can
    // reach its last value.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::MetaCall; }
};

QString updated(const QString &version)
{
    return app(QStringLiteral("База данных была успешно обновлена до версии ") + version);
}

// The question of the manual run. The automatic check words its own differently, see
// baseQuestion(), so the expected text also tells which of the two paths asked.
QString loadQuestion(const QString &version, int count)
{
    return QStringLiteral("Загрузка базы данных|Найден следующий файл:\nверсия: %1\nчисло записей: %2\n\n"
                          "Заменить этим файлом\nимеющуюся на компьютере БД?")
        .arg(version)
        .arg(count);
}

// Finds the dialog by type among the top-level windows, since the code under test creates it and
// hands out no pointer. Hidden dialogs are skipped, so null means that none is on screen;
// cleanup() relies on that.
CUprocess *openDialog()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (auto *d = qobject_cast<CUprocess *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Gives an empty string when the label is missing, so a waiting comparison fails with a readable
// message and not with a crash.
QString statusOf(CUprocess *d)
{
    auto *label = qobject_cast<QLabel *>(ControlId::find(d, CUprocess::StatusLabel));
    return label ? label->text() : QString();
}

// Null when the control is missing or is not a push button; the callers here use the result
// without a check.
QPushButton *cancelOf(CUprocess *d)
{
    return qobject_cast<QPushButton *>(ControlId::find(d, CUprocess::CancelButton));
}

QProgressBar *progressOf(CUprocess *d)
{
    return qobject_cast<QProgressBar *>(ControlId::find(d, CUprocess::ProgressBar));
}

// The database goes in last, after the extra items. An extra item therefore comes before it in the
// archive, and the order matters where two items end up under one name.
QByteArray newDatabaseZip(const QList<ZipItem> &extra = {})
{
    QList<ZipItem> items = extra;
    items.append({"vzdb.mdb", databaseBytes(NewRecords, NewVersion)});
    return makeZip(items);
}

// Makes a database with a chosen number of columns in its two tables. The bad-archive rows pass
// (12, 2) and (13, 3), so that each has one table out of shape while the other has the expected
// count. The file is a scratch one outside the program folder and is removed once read.
QByteArray shapedDatabase(int zarneColumns, int optionsColumns)
{
    const QString path = TestSupport::root() + QStringLiteral("/shaped.mdb");
    TestSupport::makeShapedDatabase(path, zarneColumns, optionsColumns);
    QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}

// A generated database changed by SQL, as bytes.
QByteArray alteredDatabase(int records, const QString &version, const QString &sql)
{
    const QString path = TestSupport::root() + QStringLiteral("/altered.mdb");
    // A file left by an interrupted call must not be mixed into the new database.
    QFile::remove(path);
    TestSupport::makeDatabase(path, records, version);
    // Stops the whole run: with the SQL not applied the bytes would be an ordinary database, and
    // the row using them would test something else. Empty SQL leaves the database as generated.
    if (!sql.isEmpty() && !TestSupport::exec(path, sql))
        qFatal("alteredDatabase: %s", qPrintable(sql));
    QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}

} // namespace

// QtTest runs the private slots in the order of declaration and calls a slot named with _data
// before the test of the same name. init() and cleanup() surround every test, and every row of a
// test with data.
class TestUpdateDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void automaticCheckInstallsNewDatabase();
    void manualRunAsksEvenForInstalledVersion();
    void manualRunInstallsThenAsksAboutProgram();
    void cancelDuringPage();
    void cancelDuringArchive();
    void transferFailures_data();
    void transferFailures();
    void pageWithFileAddress();
    void redirects();
    void badArchives_data();
    void badArchives();
    void hostileNamesStayInside();
    void archiveCopyNames_data();
    void archiveCopyNames();
    void busyBarWithoutLength();
    void cancelIgnoredWhileReplacing();
    void manualRunWhileAutomaticCheckRuns();
    void failedReloadPutsOldSetBack();
    void failedArchiveCopyStopsUpdate();
    void transferLimits_data();
    void transferLimits();
    void fullDiskDuringDownload();

private:
    void servePage(const QByteArray &prog, const QString &base, int count, const QString &file);
    void serveZip(const QByteArray &zip);
    void startManual();
    void waitManual();
    void startAutomatic();
    void waitAutomatic();
    // Expects the database made by init(), with its LocalRecords records. A test that puts another
    // one in place has to make its own comparisons.
    void verifyOldDatabaseKept(const QStringList &expectedFiles);
    // The driver runs later, inside the dialog's event loop. Locals it captures by reference must
    // live until the run has been waited for.
    void whenDialogOpens(const std::function<void(CUprocess *)> &driver);

    // Created in initTestCase() and deleted in cleanupTestCase(). The data functions run after the
    // former, so they may already ask for the server's port.
    HttpServer *m_server = nullptr;
    // The view holds on to this same session, so init() resets it in place.
    ProgramSession m_session;
    CvantorZARNEDoc *m_doc = nullptr;
    TestView *m_view = nullptr;
    // Addresses the program wanted opened outside, as reported by the ShellOpen observer.
    QStringList m_opened;
    // The reference for "unchanged". A test that replaces the starting database must read it
    // again, as failedArchiveCopyStopsUpdate() does.
    QByteArray m_oldBytes;
    // Starts as true so that cleanup() does not wait in tests that make no manual run.
    bool m_manualDone = true;
    // Boxes shown up to the moment the manual run calls its refill callback. Boxes that come later
    // stay in the recorder, which lets a test tell the two groups apart.
    QStringList m_boxesAtRefill;
};

void TestUpdateDownload::initTestCase()
{
    // The dialog's real period stays in tst_update_app and tst_update_publish.
    CUprocess::setTimerPeriod(10);
    m_server = new HttpServer;
    // The observer captures this object and adds to m_opened, which init() empties before each
    // test.
    ShellOpen::setObserver([this](const QString &a) { m_opened << a; });
    m_doc = new CvantorZARNEDoc;
    m_view = new TestView(m_session, m_doc);
    m_view->resize(800, 600);
    m_view->show();
}

void TestUpdateDownload::cleanupTestCase()
{
    // The view was built on the document, so it goes first.
    delete m_view;
    delete m_doc;
    delete m_server;
}

// The order matters: the connection is closed before its file is deleted, the new database is
// written before it is loaded, and the recorded boxes are cleared last so that the test starts
// with none.
void TestUpdateDownload::init()
{
    m_server->clearRoutes();
    m_server->resetCounts();
    setSite(m_server->base());
    m_opened.clear();
    m_boxesAtRefill.clear();
    // Hooks set by tests capture their locals by reference. This one must be gone before the
    // ShowAll command below, or it would run on variables of a finished test.
    m_view->onShowAll = nullptr;
    m_view->showAllCount = 0;

    // The previous test leaves the program connected to a file in the folder that is about to be
    // removed.
    fileStore(m_doc->store()).CloseConnection();
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    TestSupport::makeDatabase(dbFile(), LocalRecords, LocalVersion);
    m_oldBytes = fileBytes(dbFile());

    auto &st = m_session;
    st.settings = SettingsRecord();
    st.settings.setDefaults();
    st.setUpdateCheckStarted(0);
    // Forgets what the previous test's page offered; manualRunAsksEvenForInstalledVersion() reads
    // these values back.
    updateState() = UpdateState();
    TestSupport::removeSettings();
    // Set once more because the stored settings have just been removed.
    setSite(m_server->base());

    // Loads the fresh database through the program's own command. This is the first count in
    // showAllCount: a test that expects 1 means no reload, 2 one reload, 3 two.
    m_view->OnCommand(Cmd::ShowAll);
    QCOMPARE(st.localBaseVersion(), LocalVersion);
    QCOMPARE(st.totalRecordCount(), LocalRecords);
    MessageBoxes::clear();
}

// QtTest calls this after a failed test too, so it has to cope with a run that is still under way.
void TestUpdateDownload::cleanup()
{
    // Comes first: a transfer waiting for a held reply could not finish otherwise, and the waits
    // below would run out.
    m_server->release();
    QTRY_VERIFY_WITH_TIMEOUT(m_manualDone, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(TransferThreadsRunning(), 0, 30000);
    QVERIFY(!openDialog());
    // No update path may have asked for a file name.
    QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList());
}

void TestUpdateDownload::servePage(const QByteArray &prog, const QString &base, int count, const QString &file)
{
    Response r;
    // The version text is sent in Windows-1251 and the archive address in UTF-8. updatePage()
    // receives ready bytes, so the encoding has to be chosen here.
    r.body = updatePage(prog, Cp1251::encode(base), QByteArray::number(count), file.toUtf8());
    m_server->serve(PagePath, r);
}

void TestUpdateDownload::serveZip(const QByteArray &zip)
{
    Response r;
    r.body = zip;
    m_server->serve(ZipPath, r);
}

// RunManualUpdate() does not return until the run is over, as it shows a modal dialog. It is
// therefore started from a zero timer, the test goes on to waitManual(), and the flag turns true
// after the call has returned.
void TestUpdateDownload::startManual()
{
    m_manualDone = false;
    QTimer::singleShot(0, m_view, [this] {
        // Taking the boxes empties the recorder, so a later takeBoxes() returns just what was
        // shown after the refill.
        UpdateCheck::RunManualUpdate(m_session, m_view, [this] { m_boxesAtRefill = TestSupport::takeBoxes(); });
        m_manualDone = true;
    });
}

void TestUpdateDownload::waitManual()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_manualDone, 30000);
}

// Stands in for the view's timer by passing tick 5, the one that starts the check, after clearing
// the mark that a check was already started. A failed comparison here leaves this helper but not
// the test that called it.
void TestUpdateDownload::startAutomatic()
{
    m_session.setUpdateCheckStarted(0);
    UpdateCheck::OnViewTimerTick(m_session, 5);
    QCOMPARE(m_session.updateCheckStarted(), 1);
}

// The check runs on while the test's event loop turns; this returns when the whole run is
// finished, not merely the download.
void TestUpdateDownload::waitAutomatic()
{
    QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 30000);
}

// The download dialog runs modally, in a loop of its own: the driver is started
// from a timer inside that loop as soon as the dialog shows.
void TestUpdateDownload::whenDialogOpens(const std::function<void(CUprocess *)> &driver)
{
    auto *watch = new QTimer(this);
    // Polling is needed because the dialog appears inside the code under test, at a moment the
    // test cannot know beforehand.
    watch->setInterval(10);
    connect(watch, &QTimer::timeout, this, [watch, driver] {
        if (CUprocess *dialog = openDialog()) {
            // Stopped before the driver runs: the driver waits with QTRY macros, which turn the
            // event loop, and another timeout would start it a second time.
            watch->stop();
            // Deferred because this code is called from the timer's own signal.
            watch->deleteLater();
            driver(dialog);
        }
    });
    watch->start();
}

// The old database is byte for byte what it was, the program is connected to it
// again, and nothing else is left in the program's folder.
void TestUpdateDownload::verifyOldDatabaseKept(const QStringList &expectedFiles)
{
    auto &st = m_session;
    QCOMPARE(fileBytes(dbFile()), m_oldBytes);
    QVERIFY(fileStore(m_doc->store()).IsConnectionOpen());
    QCOMPARE(fileStore(m_doc->store()).connectedFile(), dbFile());
    QCOMPARE(st.localBaseVersion(), LocalVersion);
    QCOMPARE(st.totalRecordCount(), LocalRecords);
    // A failed or refused update must not record a date; 0 is the value with no update made.
    QCOMPARE(st.settings.lastUpdateYear, 0);
    // While this is set the dialog refuses to be cancelled, so it has to be back at 0 after a
    // failure as well.
    QCOMPARE(transferShared().replacing.load(), 0);
    // A full listing, folders with a trailing slash, so that a stray temporary or half-unpacked
    // file fails the test.
    QCOMPARE(listFiles(folder()), expectedFiles);
}

// ------------------------------------------------------------------ success

void TestUpdateDownload::automaticCheckInstallsNewDatabase()
{
    // The archive folder is not created by the update: its presence is what allows the copy. The
    // file written next takes the first-choice name and forces the copy to "(1)".
    QDir().mkpath(folder() + QStringLiteral("archive"));
    const QString firstCopy = folder() + QStringLiteral("archive/3.0 [2600].mdb");
    QFile f(firstCopy);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("an earlier copy");
    f.close();

    // The version "2.5" of the page appears in the question as "2.50".
    servePage("2.5", NewVersion, NewRecords, m_server->url(ZipPath));
    const QByteArray zip = newDatabaseZip({{"readme.txt", "Справочник обновлён"}});
    // Makes sure that holding the reply after 3000 bytes really stops in the middle of the
    // archive.
    QVERIFY(zip.size() > 5000);
    Response r;
    r.body = zip;
    r.holdAfter = 3000;
    m_server->serve(ZipPath, r);

    // Answers are used up in the order in which the boxes appear: the automatic check asks about
    // the program first, then about the database.
    MessageBoxes::pushAnswer(QMessageBox::Yes); // program question
    MessageBoxes::pushAnswer(QMessageBox::Yes); // database question
    QVector<int> values;
    bool driven = false;
    whenDialogOpens([&](CUprocess *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Загрузка файла базы данных"));
        // 1 because the question was answered before the dialog opened. In a manual run the dialog
        // opens first, to fetch the page, and cancelDuringPage() finds 0.
        QCOMPARE(dialog->confirmed, 1);
        // Half-way through the archive: progress in blocks of 1000 bytes.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);
        QProgressBar *bar = progressOf(dialog);
        QVERIFY(bar);
        // The maximum is one more than the number of whole blocks: 12345 bytes give 13, and 12000
        // bytes give 13 as well.
        QTRY_COMPARE(bar->maximum(), int(zip.size() / 1000) + 1);
        QTRY_COMPARE(bar->value(), 3);
        QTRY_COMPARE(statusOf(dialog), QStringLiteral("Загрузка файла БД..."));
        QVERIFY(cancelOf(dialog)->isEnabled());
        // Connected after the value 3 has been seen, so the list holds just the changes made once
        // the rest of the archive is released.
        connect(bar, &QProgressBar::valueChanged, this, [&values](int v) { values << v; });
        // The rest of the archive comes while the bar's queued updates are held
        // back: the bar still shows all of it before the dialog goes on.
        bar->installEventFilter(new QueuedCallsHeld(bar));
        m_server->release();
        // The last step of the driver. A failed check inside the lambda leaves only the lambda, so
        // this flag is what shows the test that the driver ran to its end.
        driven = true;
    });
    startAutomatic();
    waitAutomatic();
    QVERIFY(driven);

    QCOMPARE(TestSupport::takeBoxes(),
             (QStringList{programQuestion("2.50"), baseQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    // The "yes" to the program question opens the page in the browser; the program itself is not
    // downloaded.
    QCOMPARE(m_opened, QStringList{m_server->url(PagePath)});
    QVERIFY(!values.isEmpty());
    // The last value is the size in blocks, rounded up: 12345 bytes give 13, 12000 give 12. It
    // proves that the bar was filled although its queued updates were dropped.
    QCOMPARE(values.last(), int((zip.size() + 999) / 1000));
    QCOMPARE(m_server->requests(PagePath), 1);
    QCOMPARE(m_server->requests(ZipPath), 1);

    // The new directory is loaded, the old one archived beside the earlier copy.
    auto &st = m_session;
    QCOMPARE(st.localBaseVersion(), NewVersion);
    QCOMPARE(st.totalRecordCount(), NewRecords);
    // The queries below open the file themselves, so the program lets go of it first.
    fileStore(m_doc->store()).CloseConnection();
    QCOMPARE(TestSupport::query(dbFile(), QStringLiteral("SELECT VERSION FROM OPTIONS")), QStringList{NewVersion});
    QCOMPARE(TestSupport::query(dbFile(), QStringLiteral("SELECT count(*) FROM ZARNE")),
             QStringList{QString::number(NewRecords)});
    QCOMPARE(fileBytes(firstCopy), QByteArray("an earlier copy"));
    QCOMPARE(fileBytes(folder() + QStringLiteral("archive/3.0 [2600](1).mdb")), m_oldBytes);
    QCOMPARE(fileBytes(folder() + QStringLiteral("readme.txt")), QStringLiteral("Справочник обновлён").toUtf8());
    QCOMPARE(listFiles(folder()), (QStringList{"archive/", "archive/3.0 [2600](1).mdb", "archive/3.0 [2600].mdb",
                                               "readme.txt", "vzdb.mdb"}));

    // Today's date, in memory and in the stored record.
    const QDate today = QDate::currentDate();
    QCOMPARE(st.settings.lastUpdateYear, today.year());
    QCOMPARE(st.settings.lastUpdateMonth, today.month());
    QCOMPARE(st.settings.lastUpdateDay, today.day());
    SettingsRecord stored;
    // Read into a fresh record, to check what was written to the settings and not just the
    // session's copy.
    QVERIFY(stored.read());
    QCOMPARE(stored.lastUpdateYear, today.year());
    QCOMPARE(stored.lastUpdateMonth, today.month());
    QCOMPARE(stored.lastUpdateDay, today.day());
    // Storing the date must leave the other settings as they were.
    QCOMPARE(stored.autoCheck, 1);
    QCOMPARE(transferShared().replacing.load(), 0);
}

// The page offers exactly what is installed. The automatic check would have nothing to offer, but
// a manual run puts the question anyway; with "no" the archive is not requested and the database
// is not reloaded.
void TestUpdateDownload::manualRunAsksEvenForInstalledVersion()
{
    servePage("1.0", LocalVersion, LocalRecords, m_server->url(ZipPath));
    serveZip(newDatabaseZip());
    MessageBoxes::pushAnswer(QMessageBox::No);
    startManual();
    waitManual();

    QCOMPARE(m_boxesAtRefill, QStringList{loadQuestion(LocalVersion, LocalRecords)});
    QCOMPARE(TestSupport::takeBoxes(), QStringList());
    QCOMPARE(m_server->requests(PagePath), 1);
    QCOMPARE(m_server->requests(ZipPath), 0);
    // What the page offered is remembered even though the user refused it.
    QCOMPARE(updateState().remoteBaseVersion, LocalVersion);
    QCOMPARE(updateState().remoteRecordCount, LocalRecords);
    QCOMPARE(m_view->showAllCount, 1); // only init's
    verifyOldDatabaseKept({"vzdb.mdb"});
}

void TestUpdateDownload::manualRunInstallsThenAsksAboutProgram()
{
    QDir().mkpath(folder() + QStringLiteral("archive"));
    // The folder exists but the setting is off, so the missing copy can be due to the setting
    // alone.
    m_session.settings.archiveOldBase = 0;
    servePage("1.01", NewVersion, NewRecords, m_server->url(ZipPath));
    serveZip(newDatabaseZip());
    MessageBoxes::pushAnswer(QMessageBox::Yes); // load
    // For the success message. It needs an answer of its own here because another question
    // follows, and without it the next "yes" would go to the wrong box.
    MessageBoxes::pushAnswer(QMessageBox::Ok);
    MessageBoxes::pushAnswer(QMessageBox::Yes); // program page
    startManual();
    waitManual();

    // The page's fields are filled again before the program question.
    QCOMPARE(m_boxesAtRefill, (QStringList{loadQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    QCOMPARE(TestSupport::takeBoxes(), QStringList{programQuestion("1.01")});
    QCOMPARE(m_opened, QStringList{m_server->url(PagePath)});
    QCOMPARE(m_session.localBaseVersion(), NewVersion);
    QCOMPARE(m_session.totalRecordCount(), NewRecords);
    // Not asked to archive: the archive folder stays empty.
    QCOMPARE(listFiles(folder()), (QStringList{"archive/", "vzdb.mdb"}));
    QVERIFY(!QFile::exists(UpdateTempFile()));
}

// ------------------------------------------------------------------ cancel

void TestUpdateDownload::cancelDuringPage()
{
    Response r;
    // Offers a newer version on purpose: if the cancel were ignored, a question would show up
    // among the boxes.
    r.body = updatePage("1.0", "9.9", "10", m_server->url(ZipPath).toUtf8());
    // The reply stops after 40 bytes, too early for the page to be complete, so the dialog stays
    // in its first stage until it is cancelled.
    r.holdAfter = 40;
    m_server->serve(PagePath, r);
    bool driven = false;
    whenDialogOpens([&](CUprocess *dialog) {
        QCOMPARE(dialog->confirmed, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);
        QTRY_COMPARE(statusOf(dialog), QStringLiteral("Получение информации"));
        QPushButton *cancel = cancelOf(dialog);
        QCOMPARE(cancel->text(), QStringLiteral("отмена"));
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        // Disabled at once, within the click itself, so that a second click has no effect while
        // the transfer is still winding up.
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(transferShared().cancelRequested.load(), 1);
        driven = true;
    });
    startManual();
    waitManual();
    QVERIFY(driven);

    QCOMPARE(m_boxesAtRefill, QStringList{Cancelled});
    // The client closed the connection while the server was still holding the reply, so the cancel
    // does not wait for more data.
    QTRY_VERIFY(m_server->heldClientGone());
    QCOMPARE(m_server->requests(ZipPath), 0);
    verifyOldDatabaseKept({"vzdb.mdb"});
}

void TestUpdateDownload::cancelDuringArchive()
{
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    Response r;
    r.body = newDatabaseZip();
    // Half a block past a block boundary. The bytes are written in whole blocks of 1000, so of the
    // 2500 sent, 2000 are found in the temporary file and the last 500 are not.
    r.holdAfter = 2500;
    m_server->serve(ZipPath, r);
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    bool driven = false;
    whenDialogOpens([&](CUprocess *dialog) {
        QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);
        QTRY_COMPARE(statusOf(dialog), QStringLiteral("Загрузка файла БД..."));
        // Esc is the cancel command too.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!cancelOf(dialog)->isEnabled());
        driven = true;
    });
    startManual();
    waitManual();
    QVERIFY(driven);

    QCOMPARE(m_boxesAtRefill, (QStringList{loadQuestion(NewVersion, NewRecords), Cancelled}));
    // The status set by the cancel is not overwritten by the transfer that ends after it.
    QCOMPARE(transferShared().statusText(), QStringLiteral("Отмена..."));
    QTRY_VERIFY(m_server->heldClientGone());
    // What had arrived stays in "1.tmp" until the next download.
    QCOMPARE(fileBytes(UpdateTempFile()), r.body.left(2000));
    verifyOldDatabaseKept({"1.tmp", "vzdb.mdb"});
}

// ------------------------------------------------------------------ transfer failures

void TestUpdateDownload::transferFailures_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<Response>("page");
    QTest::addColumn<Response>("zip");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("tmpLeft"); // "1.tmp" stays after a failed manual run

    // Messages about a failed transfer end with the full address, which includes the port the
    // server was given for this run.
    const QString pageUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()) + PagePath;
    const QString zipUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()) + ZipPath;
    Response page;
    page.body = updatePage("1.0", Cp1251::encode(NewVersion), "300", zipUrl.toUtf8());
    Response zip;
    zip.body = newDatabaseZip();
    Response notFound;
    notFound.status = 404;
    notFound.reason = "Not Found";
    notFound.body = "<html>no such page</html>";
    const QString closed = app(QStringLiteral("Соединение с сервером было прервано.\n"));
    const QString status404 = app(QStringLiteral("Сервер вернул ошибку 404 Not Found.\n"));

    Response droppedPage = page;
    // The connection closes after 60 bytes, short of the announced length. The page is never read,
    // so no question comes before the error.
    droppedPage.dropAfter = 60;
    QTest::newRow("page: connection dropped")
        << false << droppedPage << zip << QStringList{closed + pageUrl, NotUpdated} << true;
    Response droppedZip = zip;
    droppedZip.dropAfter = 1500;
    QTest::newRow("archive: connection dropped")
        << false << page << droppedZip << QStringList{loadQuestion(NewVersion, 300), closed + zipUrl, NotUpdated}
        << true;
    QTest::newRow("archive: connection dropped, automatic")
        << true << page << droppedZip << QStringList{baseQuestion(NewVersion, 300), closed + zipUrl, NotUpdated}
        << false;
    // Nothing of the page was saved, so no temporary file stays. With the archive refused in the
    // next row, the file is there because the manual run had already saved the page to it.
    QTest::newRow("page: 404") << false << notFound << zip << QStringList{status404 + pageUrl, NotUpdated} << false;
    QTest::newRow("archive: 404") << false << page << notFound
                                  << QStringList{loadQuestion(NewVersion, 300), status404 + zipUrl, NotUpdated} << true;
    QTest::newRow("archive: 404, automatic")
        << true << page << notFound << QStringList{baseQuestion(NewVersion, 300), status404 + zipUrl, NotUpdated}
        << false;
}

void TestUpdateDownload::transferFailures()
{
    QFETCH(bool, automatic);
    QFETCH(Response, page);
    QFETCH(Response, zip);
    QFETCH(QStringList, boxes);
    QFETCH(bool, tmpLeft);
    m_server->serve(PagePath, page);
    m_server->serve(ZipPath, zip);
    // In the rows where the page itself fails there is no question to take this answer.
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    if (automatic) {
        startAutomatic();
        waitAutomatic();
        QCOMPARE(TestSupport::takeBoxes(), boxes);
    } else {
        startManual();
        waitManual();
        // A manual run shows its error boxes before the refill callback, and nothing may follow
        // it.
        QCOMPARE(m_boxesAtRefill, boxes);
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
    }
    // The connection was never given up.
    QCOMPARE(m_view->showAllCount, 1);
    verifyOldDatabaseKept(tmpLeft ? QStringList{"1.tmp", "vzdb.mdb"} : QStringList{"vzdb.mdb"});
}

// ------------------------------------------------------------------ pages that are not followed

void TestUpdateDownload::pageWithFileAddress()
{
    const QString target = TestSupport::root() + QStringLiteral("/outside.zip");
    QFile outside(target);
    QVERIFY(outside.open(QIODevice::WriteOnly));
    // A complete, valid archive, so that the refusal must come from the kind of address and not
    // from a missing or broken file.
    outside.write(newDatabaseZip());
    outside.close();
    const QString fileUrl = QStringLiteral("file://") + target;

    // Manual run: not a valid page.
    servePage("1.0", NewVersion, NewRecords, fileUrl);
    // The manual run rejects the address while reading the page, before any question. The
    // automatic check below asks first and fails when the download is about to begin.
    startManual();
    waitManual();
    QCOMPARE(m_boxesAtRefill, QStringList{NoFileInfo});
    QVERIFY(!QFile::exists(UpdateTempFile()));
    verifyOldDatabaseKept({"vzdb.mdb"});

    // Automatic check: asked, but the address is refused.
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();
    QCOMPARE(TestSupport::takeBoxes(),
             (QStringList{baseQuestion(NewVersion, NewRecords),
                          app(QStringLiteral("Недопустимый адрес для загрузки.\n") + fileUrl), NotUpdated}));
    // One page request for each of the two runs; the archive came neither from the server nor from
    // the local file.
    QCOMPARE(m_server->totalRequests(), 2);
    verifyOldDatabaseKept({"vzdb.mdb"});
}

void TestUpdateDownload::redirects()
{
    // http to http is followed.
    Response moved;
    // The page address itself answers with a redirect, so the question in the boxes proves that
    // the second address was read.
    moved.status = 302;
    moved.reason = "Found";
    moved.location = m_server->url(QStringLiteral("/elsewhere/")).toUtf8();
    m_server->serve(PagePath, moved);
    Response page;
    page.body =
        updatePage("1.0", Cp1251::encode(NewVersion), QByteArray::number(NewRecords), m_server->url(ZipPath).toUtf8());
    m_server->serve(QStringLiteral("/elsewhere/"), page);
    // The archive's address sends us to a local file: never followed.
    const QString target = TestSupport::root() + QStringLiteral("/outside.zip");
    QFile outside(target);
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write(newDatabaseZip());
    outside.close();
    Response toFile;
    toFile.status = 302;
    toFile.reason = "Found";
    toFile.location = "file://" + QFile::encodeName(target);
    m_server->serve(ZipPath, toFile);

    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startManual();
    waitManual();
    // The message names the address that was asked for, not the one the server pointed to.
    QCOMPARE(m_boxesAtRefill, (QStringList{loadQuestion(NewVersion, NewRecords),
                                           app(QStringLiteral("Сервер перенаправил запрос по недопустимому адресу.\n")
                                               + m_server->url(ZipPath)),
                                           NotUpdated}));
    QCOMPARE(m_server->requests(QStringLiteral("/elsewhere/")), 1);
    QCOMPARE(m_server->requests(ZipPath), 1);
    verifyOldDatabaseKept({"1.tmp", "vzdb.mdb"});
}

// ------------------------------------------------------------------ archives that are not installed

void TestUpdateDownload::badArchives_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<bool>("unpackFails"); // "Не удалось распаковать архив" first

    QTest::newRow("no items") << makeZip({}) << false;
    QTest::newRow("not a zip") << QByteArray("this is not a zip archive at all") << false;
    // Fails for want of a database: such names alone do not spoil an archive, see
    // hostileNamesStayInside().
    QTest::newRow("hostile names, no database") << makeZip({{"../../x", "1"}, {"/abs", "2"}, {"C:\\x", "3"}}) << true;
    QTest::newRow("ZARNE with 12 columns") << makeZip({{"vzdb.mdb", shapedDatabase(12, 2)}}) << true;
    QTest::newRow("OPTIONS with 3 columns") << makeZip({{"vzdb.mdb", shapedDatabase(13, 3)}}) << true;
    QTest::newRow("vzdb.mdb not a database") << makeZip({{"vzdb.mdb", "hello"}, {"readme.txt", "x"}}) << true;
    QTest::newRow("database missing") << makeZip({{"readme.txt", "x"}, {"sub/other.txt", "y"}}) << true;
    // Only a database at the top level of the archive counts. This one is valid, so its place is
    // the reason for the refusal.
    QTest::newRow("database in a sub-folder only")
        << makeZip({{"sub/", ""}, {"sub/vzdb.mdb", databaseBytes(3, QStringLiteral("9"))}}) << true;
    // The third field is the size the archive declares; the real contents are three bytes. 600 MiB
    // twice makes 1200 MiB, so neither item is over 1 GiB but the sum is.
    QTest::newRow("more than 1 GiB declared")
        << newDatabaseZip({{"big1.bin", "abc", 600ll << 20}, {"big2.bin", "def", 600ll << 20}}) << true;

    // Databases the program could not use as its own.
    QTest::newRow("ZARNE with 32767 records") << makeZip({{"vzdb.mdb", databaseBytes(32767, NewVersion)}}) << true;
    // The help file comes first and is sound. It must not be installed either, which the folder
    // listing in the test checks.
    QTest::newRow("ZARNE with 40000 records, help files beside it")
        << makeZip({{"vzhelp/100.html", "new help"}, {"vzdb.mdb", databaseBytes(40000, NewVersion)}}) << true;
    QTest::newRow("OPTIONS empty") << makeZip(
        {{"vzdb.mdb", alteredDatabase(10, NewVersion, QStringLiteral("DELETE FROM OPTIONS"))}})
                                   << true;
    // Makes a second row beside the generated one, so the version could no longer be read without
    // ambiguity.
    QTest::newRow("OPTIONS with a foreign row") << makeZip(
        {{"vzdb.mdb", alteredDatabase(10, NewVersion, QStringLiteral("INSERT INTO OPTIONS VALUES ('x', 'y')"))}})
                                                << true;
    QTest::newRow("OPTIONS without a version")
        << makeZip({{"vzdb.mdb", alteredDatabase(10, NewVersion, QStringLiteral("UPDATE OPTIONS SET VERSION = ''"))}})
        << true;
    // The view offers the same columns and rows, so a plain SELECT would succeed; the object has
    // to be a table.
    QTest::newRow("OPTIONS a view") << makeZip(
        {{"vzdb.mdb", alteredDatabase(10, NewVersion,
                                      QStringLiteral("ALTER TABLE OPTIONS RENAME TO O2;"
                                                     "CREATE VIEW OPTIONS AS SELECT VERSION, THANKS FROM O2"))}})
                                    << true;
    QTest::newRow("ZARNE a view") << makeZip(
        {{"vzdb.mdb", alteredDatabase(10, NewVersion,
                                      QStringLiteral("ALTER TABLE ZARNE RENAME TO Z2;"
                                                     "CREATE VIEW ZARNE AS SELECT * FROM Z2"))}})
                                  << true;
    // The number of columns stays right and a single name differs, so a count of columns is not
    // enough to catch it.
    QTest::newRow("ZARNE columns renamed")
        << makeZip({{"vzdb.mdb", alteredDatabase(10, NewVersion,
                                                 QStringLiteral("ALTER TABLE ZARNE RENAME COLUMN FAK TO FACULTY"))}})
        << true;
    QTest::newRow("vzdb.mdb empty") << makeZip({{"vzdb.mdb", ""}}) << true;
    // SQLite takes a file of this name beside the database for its rollback journal and may apply
    // it on opening. The database itself is good, so the extra item alone causes the refusal.
    QTest::newRow("a journal for the new database") << newDatabaseZip({{"vzdb.mdb-journal", "not yours"}}) << true;

    // The name is first found in the item's own header, before its data; 8 is the length of the
    // name, and 200 more bytes lead into the data. The directory at the end of the archive stays
    // intact, so the damage shows only on unpacking.
    QByteArray corrupt = newDatabaseZip();
    // Damage the compressed data of the database item.
    const qsizetype at = corrupt.indexOf("vzdb.mdb") + 8 + 200;
    // XOR with a value other than 0 changes every one of the 64 bytes, whatever they were.
    for (qsizetype i = at; i < at + 64; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    QTest::newRow("damaged item") << corrupt << true;
}

void TestUpdateDownload::badArchives()
{
    QFETCH(QByteArray, zip);
    QFETCH(bool, unpackFails);
    // With the folder present a copy of the old database would be possible, so the listing also
    // shows that none was made too early.
    QDir().mkpath(folder() + QStringLiteral("archive"));
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    serveZip(zip);
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();

    QStringList expected{baseQuestion(NewVersion, NewRecords)};
    if (unpackFails)
        expected << UnpackFailed;
    expected << UpdateFailed;
    QCOMPARE(TestSupport::takeBoxes(), expected);
    // Nothing replaced, nothing archived, nothing left behind, nothing outside.
    verifyOldDatabaseKept({"archive/", "vzdb.mdb"});
    QVERIFY(!QFile::exists(TestSupport::root() + QStringLiteral("/x")));
    QVERIFY(!QFile::exists(QStringLiteral("/abs")));
    // One more than init's: after a failed installation the program loads its directory again,
    // unlike after a failed transfer, where the count stays at 1.
    QCOMPARE(m_view->showAllCount, 2);
}

void TestUpdateDownload::hostileNamesStayInside()
{
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    // Names are reduced to a path below the program folder: a leading slash, a drive and ".."
    // parts are dropped, not resolved. So "/abs" becomes "abs" and "sub\..\..\y" becomes "sub/y".
    // Both "../../x" and "C:\x" become "x", and the later item wins, which leaves "3" in it.
    serveZip(newDatabaseZip({{"../../x", "1"},
                             {"/abs", "2"},
                             {"C:\\x", "3"},
                             {"sub\\..\\..\\y", "4"},
                             {"./../../../../../../../../tmp/vz-escape", "5"}}));
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();

    QCOMPARE(TestSupport::takeBoxes(), (QStringList{baseQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    QCOMPARE(fileBytes(folder() + QStringLiteral("x")), QByteArray("3"));
    QCOMPARE(fileBytes(folder() + QStringLiteral("abs")), QByteArray("2"));
    QCOMPARE(fileBytes(folder() + QStringLiteral("sub/y")), QByteArray("4"));
    QCOMPARE(fileBytes(folder() + QStringLiteral("tmp/vz-escape")), QByteArray("5"));
    QVERIFY(!QFile::exists(TestSupport::root() + QStringLiteral("/x")));
    QVERIFY(!QFile::exists(TestSupport::root() + QStringLiteral("/y")));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/vz-escape")));
    QCOMPARE(listFiles(folder()), (QStringList{"abs", "sub/", "sub/y", "tmp/", "tmp/vz-escape", "vzdb.mdb", "x"}));
    QCOMPARE(m_session.localBaseVersion(), NewVersion);
}

// ------------------------------------------------------------------ the archive copy

void TestUpdateDownload::archiveCopyNames_data()
{
    // An empty expected name in the last column stands for "no copy", used with a missing archive
    // folder.
    QTest::addColumn<bool>("archiveFolder");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("copy");

    QTest::newRow("first copy") << true << QStringList{} << "3.0 [2600].mdb";
    QTest::newRow("(1) when the name exists") << true << QStringList{"3.0 [2600].mdb"} << "3.0 [2600](1).mdb";
    QTest::newRow("(2) when (1) exists too")
        << true << QStringList{"3.0 [2600].mdb", "3.0 [2600](1).mdb"} << "3.0 [2600](2).mdb";
    QTest::newRow("no archive folder: no copy, no message") << false << QStringList{} << "";
}

void TestUpdateDownload::archiveCopyNames()
{
    QFETCH(bool, archiveFolder);
    QFETCH(QStringList, existing);
    QFETCH(QString, copy);
    const QString archive = folder() + QStringLiteral("archive/");
    if (archiveFolder)
        QDir().mkpath(archive);
    for (const QString &name : existing) {
        QFile f(archive + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each earlier copy holds its own name, so an overwritten or swapped file is noticed.
        f.write(name.toUtf8());
    }
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    serveZip(newDatabaseZip());
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();

    QCOMPARE(TestSupport::takeBoxes(), (QStringList{baseQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    for (const QString &name : existing)
        QCOMPARE(fileBytes(archive + name), name.toUtf8());
    if (copy.isEmpty()) {
        // The update does not create the folder by itself, and the success message is the same as
        // with a copy.
        QVERIFY(!QFileInfo::exists(archive));
    } else {
        QCOMPARE(fileBytes(archive + copy), m_oldBytes);
        // Exactly one file was added, whatever its name.
        QCOMPARE(QDir(archive).entryList(QDir::Files).size(), existing.size() + 1);
    }
    QCOMPARE(m_session.localBaseVersion(), NewVersion);
}

// ------------------------------------------------------------------ progress and cancel details

void TestUpdateDownload::busyBarWithoutLength()
{
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    Response r;
    r.body = newDatabaseZip();
    // Without a length the total is unknown. The bar then gets the range 0 to 0, which Qt draws as
    // a busy indicator.
    r.contentLength = false;
    r.holdAfter = 2000;
    m_server->serve(ZipPath, r);
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    bool driven = false;
    whenDialogOpens([&](CUprocess *dialog) {
        QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);
        QProgressBar *bar = progressOf(dialog);
        QTRY_COMPARE(bar->maximum(), 0);
        QCOMPARE(bar->minimum(), 0);
        // The archive is complete after this, so the update has to succeed without ever having
        // known its size.
        m_server->release();
        driven = true;
    });
    startAutomatic();
    waitAutomatic();
    QVERIFY(driven);
    QCOMPARE(TestSupport::takeBoxes(), (QStringList{baseQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    QCOMPARE(m_session.totalRecordCount(), NewRecords);
}

void TestUpdateDownload::cancelIgnoredWhileReplacing()
{
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    serveZip(newDatabaseZip());
    bool tried = false;
    // "Show all" runs in the middle of the replacement: try every way of cancelling.
    m_view->onShowAll = [&tried] {
        // Called from the reload, on the same thread, so the dialog is still open and the new
        // files are already being put in place.
        CUprocess *dialog = openDialog();
        QVERIFY(dialog);
        QPushButton *cancel = cancelOf(dialog);
        QVERIFY(!cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Sent straight to the dialog, as the window's close button would. reject() is the
        // remaining way out, and both must leave the dialog visible.
        QCloseEvent close;
        QApplication::sendEvent(dialog, &close);
        dialog->reject();
        QVERIFY(dialog->isVisible());
        QCOMPARE(transferShared().cancelRequested.load(), 0);
        // Reached only when every attempt was refused, since a failed check returns from the hook
        // early.
        tried = true;
    };
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();
    QVERIFY(tried);
    QCOMPARE(TestSupport::takeBoxes(), (QStringList{baseQuestion(NewVersion, NewRecords), updated(NewVersion)}));
    QCOMPARE(m_session.localBaseVersion(), NewVersion);
}

void TestUpdateDownload::manualRunWhileAutomaticCheckRuns()
{
    Response r;
    r.body = updatePage("1.0", "3.0", "10", m_server->url(ZipPath).toUtf8());
    // Keeps the automatic check busy in its page request until release() is called.
    r.holdAfter = 10;
    m_server->serve(PagePath, r);
    startAutomatic();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);

    // Called directly and not through startManual(): it is refused at once, so it shows no dialog
    // and does not block the test.
    UpdateCheck::RunManualUpdate(m_session, m_view);
    QCOMPARE(TestSupport::takeBoxes(),
             QStringList{app(QStringLiteral("Проверка обновлений уже выполняется. Повторите попытку позже."))});
    QVERIFY(!openDialog());
    m_server->release();
    waitAutomatic();
    // The refused run sent no request of its own.
    QCOMPARE(m_server->requests(PagePath), 1);

    // Afterwards the manual run works.
    Response page;
    page.body = updatePage("1.0", "3.0", "10", m_server->url(ZipPath).toUtf8());
    m_server->serve(PagePath, page);
    MessageBoxes::pushAnswer(QMessageBox::No);
    startManual();
    waitManual();
    // Any box left by the automatic check would be taken here too, so the single question also
    // shows that it had nothing to ask about this page.
    QCOMPARE(m_boxesAtRefill, QStringList{loadQuestion(QStringLiteral("3.0"), 10)});
}

// ------------------------------------------------------------------ the reload decides

// The new set is in place but the program cannot load it: the old set goes back,
// every file of it as it was, and the old directory is loaded again.
void TestUpdateDownload::failedReloadPutsOldSetBack()
{
    QDir().mkpath(folder() + QStringLiteral("vzhelp"));
    const QString help = folder() + QStringLiteral("vzhelp/100.html");
    QFile old(help);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old help");
    old.close();
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    // Three cases for putting things back: a file that replaces an old one, a new file in an
    // existing folder, and a new file in a new folder.
    serveZip(newDatabaseZip({{"vzhelp/100.html", "new help"}, {"vzhelp/101.html", "more help"}, {"new/x.txt", "x"}}));

    // Another program holds the new file at the moment the directory is reloaded.
    sqlite3 *holder = nullptr;
    QStringList seenAtReload;
    // Called at both reloads of the update. The first time it locks the new database so that
    // loading fails; the second time, when the old set is back, it lets go.
    m_view->onShowAll = [&] {
        if (!holder) {
            seenAtReload = listFiles(folder());
            QCOMPARE(fileBytes(help), QByteArray("new help"));
            QCOMPARE(sqlite3_open(QFile::encodeName(dbFile()).constData(), &holder), SQLITE_OK);
            // The exclusive transaction keeps other connections from reading the file, so the
            // program's reload of the new database fails.
            QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                     SQLITE_OK);
        } else {
            sqlite3_close(holder);
        }
    };
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();
    // The pointer keeps its value after the close and serves here only as a sign that the hook
    // ran.
    QVERIFY(holder);
    QVERIFY2(seenAtReload.contains(QStringLiteral("new/x.txt")), qPrintable(seenAtReload.join(u' ')));

    QCOMPARE(TestSupport::takeBoxes(), (QStringList{baseQuestion(NewVersion, NewRecords), UpdateFailed}));
    // The load in init(), the failed one of the new set and the one of the old set put back.
    QCOMPARE(m_view->showAllCount, 3);
    QCOMPARE(fileBytes(help), QByteArray("old help"));
    // The listing lacks "101.html" and the "new" folder: added files are removed, not just
    // replaced ones restored.
    verifyOldDatabaseKept({"vzdb.mdb", "vzhelp/", "vzhelp/100.html"});
}

// A copy of the old database asked for (the archive folder is there, the setting
// on) that cannot be made stops the update before anything is replaced.
void TestUpdateDownload::failedArchiveCopyStopsUpdate()
{
    // An old directory larger than any file this process may now write.
    fileStore(m_doc->store()).CloseConnection();
    // 3000 records instead of the usual 5, to push the file over the limit set below.
    TestSupport::makeDatabase(dbFile(), 3000, LocalVersion);
    m_oldBytes = fileBytes(dbFile());
    m_view->OnCommand(Cmd::ShowAll);
    QCOMPARE(m_session.totalRecordCount(), 3000);
    QDir().mkpath(folder() + QStringLiteral("archive"));
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    const QByteArray zip = newDatabaseZip();
    serveZip(zip);
    const qint64 limit = 256 * 1024;
    // The old database must be too big to copy, above 262144 bytes, while the archive stays under
    // half of that, so the download is not what fails.
    QVERIFY(m_oldBytes.size() > limit && zip.size() < limit / 2);

    struct rlimit saved
    {
    };
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    MessageBoxes::pushAnswer(QMessageBox::Yes);
    startAutomatic();
    waitAutomatic();
    // Restored before the comparisons, which may leave the test and would pass the limit on to the
    // tests after it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(TestSupport::takeBoxes(),
             (QStringList{baseQuestion(NewVersion, NewRecords),
                          app(QStringLiteral("Не удалось сохранить копию прежней базы данных в папке archive: превышен "
                                             "допустимый размер файла.\nОбновление остановлено, прежняя база данных "
                                             "сохранена.")),
                          UpdateFailed}));
    // Compared here one by one because verifyOldDatabaseKept() expects the small database of
    // init().
    QCOMPARE(fileBytes(dbFile()), m_oldBytes);
    QCOMPARE(m_session.totalRecordCount(), 3000);
    QCOMPARE(m_session.localBaseVersion(), LocalVersion);
    QCOMPARE(listFiles(folder()), (QStringList{"archive/", "vzdb.mdb"}));
}

// ------------------------------------------------------------------ bounded transfers

void TestUpdateDownload::transferLimits_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("archive"); // the limit is met by the archive, not the page
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("message");

    Response endless;
    endless.body = updatePage("1.0", "9.9", "10", "http://127.0.0.1/x.zip");
    // With no declared length the excess can only be noticed by counting the bytes as they arrive.
    endless.contentLength = false;
    endless.endless = true;
    const QString pageTooLarge = QStringLiteral("Загружаемый файл больше допустимого размера (1 МБ).");
    QTest::newRow("a page that never ends") << false << false << endless << pageTooLarge;
    // The empty message marks that the automatic check stays silent when it cannot get the page.
    QTest::newRow("a page that never ends, automatic") << true << false << endless << QString();

    Response declared;
    declared.body = "<html>";
    // 1048577, one byte over the limit. Just the 6 bytes of the body are sent before the hold, so
    // the refusal has to come from the declared length.
    declared.declaredLength = (qint64(1) << 20) + 1;
    declared.holdAfter = 6;
    QTest::newRow("a page declared over 1 MiB") << false << false << declared << pageTooLarge;

    Response hugeArchive;
    hugeArchive.body = "PK";
    // The same for the archive: 1073741825 bytes declared and 2 sent.
    hugeArchive.declaredLength = (qint64(1) << 30) + 1;
    hugeArchive.holdAfter = 2;
    QTest::newRow("an archive declared over 1 GiB")
        << false << true << hugeArchive << QStringLiteral("Загружаемый файл больше допустимого размера (1024 МБ).");

    Response stalled;
    stalled.body = updatePage("1.0", "9.9", "10", "http://127.0.0.1/x.zip");
    // Stops part of the way and stays silent, so the time limit is what ends the transfer. The
    // limit of 1500 ms is shown in whole seconds, as 1.
    stalled.holdAfter = 100;
    QTest::newRow("a page that takes too long")
        << false << false << stalled << QStringLiteral("Загрузка не завершилась за отведённое время (1 с).");
    Response slowArchive;
    slowArchive.body = newDatabaseZip();
    slowArchive.holdAfter = 1500;
    QTest::newRow("an archive that takes too long")
        << false << true << slowArchive << QStringLiteral("Загрузка не завершилась за отведённое время (1 с).");
}

// A transfer over its bounds ends with a message, and "1.tmp", whatever it held,
// is gone.
void TestUpdateDownload::transferLimits()
{
    QFETCH(bool, automatic);
    QFETCH(bool, archive);
    QFETCH(Response, response);
    QFETCH(QString, message);
    // Short bounds so that the stalled rows end soon; they are set for every row and cleared again
    // below.
    UpdateLimits::setOverallTimeoutsForTests(1500, 1500);
    const QString url = m_server->url(archive ? ZipPath : PagePath);
    if (archive) {
        servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
        m_server->serve(ZipPath, response);
        MessageBoxes::pushAnswer(QMessageBox::Yes);
    } else {
        m_server->serve(PagePath, response);
    }
    // A file from before the run. It has to be gone afterwards, also in rows where the reply is
    // refused before anything is saved.
    QFile earlier(UpdateTempFile());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier page");
    earlier.close();

    if (automatic) {
        startAutomatic();
        waitAutomatic();
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
    } else {
        startManual();
        waitManual();
        QStringList expected;
        if (archive)
            expected << loadQuestion(NewVersion, NewRecords);
        expected << app(message + QLatin1Char('\n') + url) << NotUpdated;
        QCOMPARE(m_boxesAtRefill, expected);
    }
    UpdateLimits::setOverallTimeoutsForTests(0, 0);
    // The held or endless reply was cut off by the client and not left running in the background.
    QTRY_VERIFY(m_server->heldClientGone());
    QCOMPARE(m_view->showAllCount, 1);
    // No "1.tmp" here, in contrast to a dropped connection in transferFailures(), where a manual
    // run leaves it.
    verifyOldDatabaseKept({"vzdb.mdb"});
}

// A full disk while the page arrives is told as such.
void TestUpdateDownload::fullDiskDuringDownload()
{
    servePage("1.0", NewVersion, NewRecords, m_server->url(ZipPath));
    // On Linux a write to /dev/full fails with "no space left", so the link makes saving the page
    // fail without filling a disk.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), UpdateTempFile()));
    startManual();
    waitManual();
    QCOMPARE(m_boxesAtRefill,
             (QStringList{app(QStringLiteral("Недостаточно места на диске: не удалось записать файл 1.tmp.\n")
                              + m_server->url(PagePath)),
                          NotUpdated}));
    // Removes the link, not the device. That it succeeds also shows that the failed run left the
    // link in place, and the listing below needs it gone.
    QVERIFY(QFile::remove(UpdateTempFile()));
    verifyOldDatabaseKept({"vzdb.mdb"});
}

VZ_TEST_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
