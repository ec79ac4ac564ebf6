/*
 * Runs the vzdb-publish executable from the build directory as a child process and judges it by
 * its exit code, its output and the files it leaves in the site directory. The refusals are
 * table-driven: a row describes a database and the arguments, and names a fragment of the reason
 * expected on standard error. The last test closes the loop: it serves the published directory
 * over loopback HTTP, stores that server's address in the update settings and lets a program
 * window holding an older database update itself from it. Databases and sites live under
 * TestSupport::root(), so a path used by several rows is emptied before it is used again.
 */
#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "ViewFixture.h"
#include "platform/Cp1251.h"
#include "platform/ProgramFolder.h"
#include "update/UpdateCheck.h"

#include <QDirIterator>
#include <QLabel>
#include <QProcess>

using namespace UpdateTest;

// vzdb-publish, the author's side of an update: what it writes is what the
// program's real update reads and installs, and it refuses what the program
// would refuse, saying why.

namespace {

// The exit code stays -1 when the child did not start, ran out of time or crashed, so such a run
// matches none of the codes 0, 1 and 2 that the tests expect.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 60 seconds, and reads both channels only after a normal exit; QProcess buffers them
// until then. The text is decoded in the local 8-bit encoding, so the Russian fragments match only
// if the child writes in that encoding too.
Run publish(const QStringList &args)
{
    QProcess p;
    p.setProgram(TestSupport::buildDir() + QStringLiteral("/vzdb-publish"));
    p.setArguments(args);
    p.start();
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A directory that does not exist gives an empty list, which is what the refusal tests compare
// with. Hidden files are included so that a leftover dot file would show up, and the list is
// sorted because QDirIterator promises no order.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Aborts the whole run on failure: a QVERIFY in a helper would only return from the helper and let
// the test go on without its file.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("writeFile %s", qPrintable(path));
}

} // namespace

class TestUpdatePublish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ViewFixture::Window::startupTicks = true;
        // A failure in initTestCase keeps the other test functions from running, so a missing
        // executable is reported once, with the directory searched, and not as a row of -1 exit
        // codes.
        QVERIFY2(QFile::exists(TestSupport::buildDir() + QStringLiteral("/vzdb-publish")),
                 qPrintable(TestSupport::buildDir()));
    }

    void refusesWhatTheProgramRefuses_data()
    {
        // A negative count stands for a file that is no database at all; otherwise a database with
        // that many records is made. The sql, if there is any, is run on it before publishing.
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("extraArgs");
        QTest::addColumn<QString>("reason");

        const QString v = QStringLiteral("3.1 [10]");
        QTest::newRow("no records") << 0 << v << QString() << QStringList() << QStringLiteral("нет записей");
        QTest::newRow("32767 records") << 32767 << v << QString() << QStringList()
                                       << QStringLiteral("не менее 32767 записей");
        // The table is renamed and a view takes its name, so SELECT on ZARNE still works and only
        // the kind of the object differs.
        QTest::newRow("ZARNE a view") << 10 << v
                                      << QStringLiteral(
                                             "ALTER TABLE ZARNE RENAME TO Z2; CREATE VIEW ZARNE AS SELECT * FROM Z2")
                                      << QStringList() << QStringLiteral("ZARNE не таблица");
        QTest::newRow("OPTIONS empty") << 10 << v << QStringLiteral("DELETE FROM OPTIONS") << QStringList()
                                       << QStringLiteral("таблица OPTIONS пуста");
        QTest::newRow("OPTIONS with two rows") << 10 << v << QStringLiteral("INSERT INTO OPTIONS VALUES ('a', 'b')")
                                               << QStringList() << QStringLiteral("больше одной строки");
        QTest::newRow("no version") << 10 << v << QStringLiteral("UPDATE OPTIONS SET VERSION = NULL") << QStringList()
                                    << QStringLiteral("не указана версия");
        // The page carries the version inside value="...", where a double quote would end the
        // attribute early.
        QTest::newRow("a version with a double quote")
            << 10 << QStringLiteral("3.1 \"весна\"") << QString() << QStringList() << QStringLiteral("двойную кавычку");
        QTest::newRow("a version outside Windows-1251")
            << 10 << QStringLiteral("3.1 ☃") << QString() << QStringList() << QStringLiteral("Windows-1251");
        QTest::newRow("not a database") << -1 << v << QString() << QStringList()
                                        << QStringLiteral("не является базой данных");
        // Three decimals do not fit X.YZ, whereas a shorter number is padded: the last test passes
        // 1.2 and finds 1.20 in the page.
        QTest::newRow("program version 1.005")
            << 10 << v << QString() << QStringList{QStringLiteral("--program-version"), QStringLiteral("1.005")}
            << QStringLiteral("X.YZ");
        QTest::newRow("site address with a path")
            << 10 << v << QString() << QStringList{QStringLiteral("--base-url"), QStringLiteral("http://h.example/x")}
            << QStringLiteral("адрес сайта");
        QTest::newRow("site address not http")
            << 10 << v << QString() << QStringList{QStringLiteral("--base-url"), QStringLiteral("ftp://h.example")}
            << QStringLiteral("адрес сайта");
    }

    void refusesWhatTheProgramRefuses()
    {
        QFETCH(int, records);
        QFETCH(QString, version);
        QFETCH(QString, sql);
        QFETCH(QStringList, extraArgs);
        QFETCH(QString, reason);
        const QString db = TestSupport::root() + QStringLiteral("/refused.mdb");
        // The rows share one path, so the file of the row before must go first.
        QFile::remove(db);
        if (records >= 0)
            TestSupport::makeDatabase(db, records, version);
        else
            writeFile(db, "Microsoft Access database, not ours");
        if (!sql.isEmpty())
            QVERIFY(TestSupport::exec(db, sql));
        // Taken after the row's sql has run, so the comparison at the end shows only what
        // vzdb-publish itself did to the database.
        const QByteArray before = fileBytes(db);
        const QString site = TestSupport::root() + QStringLiteral("/refused-site");
        QDir(site).removeRecursively();

        QStringList args{QStringLiteral("--db"),       db,  QStringLiteral("--program-version"), QStringLiteral("1.00"),
                         QStringLiteral("--site-dir"), site};
        // The row's arguments come after the common ones, so the row for 1.005 passes
        // --program-version twice, first 1.00 and then 1.005. The refusal it expects depends on
        // the later value being the one checked.
        args << extraArgs;
        const Run r = publish(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("vzdb-publish: ")) && r.err.contains(reason), qPrintable(r.err));
        // A refusal must come before anything is written: not even a page without its archive may
        // remain.
        QCOMPARE(filesUnder(site), QStringList());
        QCOMPARE(fileBytes(db), before);
    }

    // Changes waiting in a journal beside the file would not be in the archive.
    void refusesPendingChanges()
    {
        const QString db = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/pending.mdb"), 5);
        // The journal is put there after the database is finished, and its bytes are plain text,
        // not a real SQLite journal.
        writeFile(db + QStringLiteral("-journal"), "pending");
        const QString site = TestSupport::root() + QStringLiteral("/pending-site");
        const Run r = publish({QStringLiteral("--db"), db, QStringLiteral("--program-version"), QStringLiteral("1.00"),
                               QStringLiteral("--site-dir"), site});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("pending.mdb-journal с незаписанными изменениями")), qPrintable(r.err));
        QCOMPARE(filesUnder(site), QStringList());
    }

    void usage()
    {
        // An option without its value is a usage error and gives 2, as distinct from 1 for input
        // that was understood and refused.
        QCOMPARE(publish({QStringLiteral("--db")}).exitCode, 2);
        const Run help = publish({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--site-dir DIR")));
    }

    // The site vzdb-publish made, served from a loopback server, taken by the
    // real program's automatic update from start-up to the grid.
    void publishedSiteUpdatesTheProgram()
    {
        // The server has to exist before publishing, because its address goes into the page as the
        // start of the archive's address.
        HttpServer server;
        const QString site = TestSupport::root() + QStringLiteral("/site");
        const QString helpDir = TestSupport::root() + QStringLiteral("/help");
        writeFile(helpDir + QStringLiteral("/100.html"), "<html>новая справка</html>");
        writeFile(helpDir + QStringLiteral("/pictures/1.png"), "png");
        const QString version = QStringLiteral("3.1 [весна]");
        const QString db = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/new.mdb"), 30, version);
        // The base address is passed with a trailing slash, while the archive address expected
        // below has a single slash after the host.
        const Run r = publish({QStringLiteral("--db"), db, QStringLiteral("--program-version"), QStringLiteral("1.2"),
                               QStringLiteral("--site-dir"), site, QStringLiteral("--base-url"), server.base() + u'/',
                               QStringLiteral("--help-dir"), helpDir});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The help files are not published loose; they travel in the archive and are looked for in
        // vzhelp after the update.
        QCOMPARE(filesUnder(site), (QStringList{QStringLiteral("programs/vantor_ZARNE/index.html"),
                                                QStringLiteral("programs/vantor_ZARNE/vzdb.zip")}));

        // The four fields, in order, byte for byte, in Windows-1251.
        const QByteArray page = fileBytes(site + QStringLiteral("/programs/vantor_ZARNE/index.html"));
        const QString zipUrl = server.base() + QStringLiteral("/programs/vantor_ZARNE/vzdb.zip");
        const QByteArray fields = "<input type=\"hidden\" name=\"ProgVersion\" value=\"1.20\">\n"
                                  "<input type=\"hidden\" name=\"BaseVersion\" value=\""
                                  + Cp1251::encode(version)
                                  + "\">\n"
                                    "<input type=\"hidden\" name=\"nCount\" value=\"30\">\n"
                                    "<input type=\"hidden\" name=\"file\" value=\""
                                  + zipUrl.toLatin1() + "\">\n";
        QVERIFY2(page.contains(fields), page.constData());
        // The version contains Cyrillic letters, so its UTF-8 bytes differ from the Windows-1251
        // ones and would betray a wrong encoding.
        QVERIFY(!page.contains(version.toUtf8()));
        QVERIFY(Cp1251::decode(page).contains(QStringLiteral("Скачать архив базы данных")));
        QVERIFY(page.contains("charset=\"windows-1251\""));

        server.serveDirectory(site);
        storeUpdateSettings(server.base());
        // The answers are queued before the window exists, because the update begins at start-up
        // and its questions take them in this order.
        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::No);  // the program page
        MessageBoxes::pushAnswer(QMessageBox::Yes); // the database
        ViewFixture::Window w(
            -1, [](const QString &path) { TestSupport::makeDatabase(path, 20, QStringLiteral("3.0 [20]")); });
        // The old database is shown first: 20 records and the header row.
        QCOMPARE(w.grid().RowCount(), 21);

        QTRY_COMPARE_WITH_TIMEOUT(w.session().localBaseVersion(), version, 20000);
        // The new version can be in place before the check has ended, so the boxes are collected
        // only after both waits.
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 20000);
        QCOMPARE(TestSupport::takeBoxes(),
                 (QStringList{QStringLiteral("Найдено обновление программы|Вышла новая версия программы vantor ZARNE: "
                                             "1.20\nДанная версия: 1.00\n\nПерейти на веб-страницу программы?"),
                              QStringLiteral("Найдено обновление базы данных|Найден новый файл базы данных:\nверсия: "
                                             "%1\nчисло записей: 30\n\nЗагрузить этот файл?")
                                  .arg(version),
                              QStringLiteral("vantor ZARNE|База данных была успешно обновлена до версии ") + version}));
        QCOMPARE(w.grid().RowCount(), 31);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 30  (из 30)"));
        // One request each: the page and the archive are not fetched a second time.
        QCOMPARE(server.requests(PagePath), 1);
        QCOMPARE(server.requests(QStringLiteral("/programs/vantor_ZARNE/vzdb.zip")), 1);
        const QString folder = ProgramFolder::path();
        QCOMPARE(fileBytes(folder + QStringLiteral("vzhelp/100.html")), QByteArray("<html>новая справка</html>"));
        QCOMPARE(fileBytes(folder + QStringLiteral("vzhelp/pictures/1.png")), QByteArray("png"));
        // The database is closed before its bytes are compared with the published file.
        w.closeDatabase();
        QCOMPARE(fileBytes(folder + QStringLiteral("vzdb.mdb")), fileBytes(db));
        // No working folder of the update may stay behind in the program's folder.
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".vzupdate-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
};

VZ_TEST_MAIN(TestUpdatePublish)
#include "tst_update_publish.moc"
