// The online update of a directory kept on a server, in the real main window
// connected to a throwaway cluster: the owner of the tables is offered the new
// database, and taking it replaces every row of both tables in one transaction
// (listening clients are told "reload" and nothing else); a failure leaves the
// server as it was; a user who may only read or edit records is never asked,
// while the program-version question stays for everyone.
#include "ChangeListener.h"
#include "DirectoryDump.h"
#include "ModalDriver.h"
#include "PgCluster.h"
#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "data/DirectoryCopy.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "resources/ServerSettingsTexts.h"
#include "resources/UpdateTexts.h"
#include "settings/CTool.h"
#include "settings/CUpdlg.h"
#include "update/CUprocess.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePage.h"

#include <QDate>
#include <QPushButton>

using namespace UpdateTest;

namespace {

const QString OldVersion = QStringLiteral("3.0 [8]");
constexpr int OldRecords = 8;
const QString NewVersion = QStringLiteral("3.1 [25]");
constexpr int NewRecords = 25;
const QByteArray HelpTopic = "<html><body>Новая справка</body></html>";
const QString ZipPath = QStringLiteral("/files/vzdb.zip");

QString app(const QString &text)
{
    return QStringLiteral("vantor ZARNE|") + text;
}

QString file(const QString &name)
{
    return TestSupport::root() + QLatin1Char('/') + name;
}

// "проверить обновления" on the update page of the settings dialog (Ctrl+U).
bool runManualUpdate(ViewFixture::Window &w)
{
    bool driven = false;
    ModalDriver::whenOpen<CTool>([&](CTool *d) {
        driven = true;
        UserInput::click(d->updatePage()->findChild<QPushButton *>(QStringLiteral("checkNow")));
        UserInput::click(d->findChild<QPushButton *>(QStringLiteral("closeButton"), Qt::FindDirectChildrenOnly));
    });
    w.command(Cmd::Update);
    return driven;
}

void runAutomaticCheck(ViewFixture::Window &w)
{
    w.session().setUpdateCheckStarted(0);
    UpdateCheck::OnViewTimerTick(w.session(), 5);
    QCOMPARE(w.session().updateCheckStarted(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 30000);
}

} // namespace

class TestServerUpdate : public QObject
{
    Q_OBJECT
    PgCluster cluster;
    HttpServer *m_http = nullptr;
    QString m_oldFile;
    QString m_newFile;
    QStringList m_opened;

    // The program on the server as `user`, its directory loaded; no file beside it.
    std::unique_ptr<ViewFixture::Window> startAs(const QString &user)
    {
        Profile::setDatabaseServer(cluster.uri(QStringLiteral("vzdb"), user));
        auto w = std::make_unique<ViewFixture::Window>(-1, [](const QString &path) { QFile::remove(path); });
        return w;
    }

    void serveUpdate(const QString &database)
    {
        m_http->clearRoutes();
        m_http->resetCounts();
        Response page;
        page.body =
            updatePage("1.01", NewVersion.toUtf8(), QByteArray::number(NewRecords), m_http->url(ZipPath).toUtf8());
        m_http->serve(PagePath, page);
        Response zip;
        // The help topics come with the directory, as they do for the file.
        zip.body = makeZip({{"vzdb.mdb", fileBytes(database)}, {"vzhelp/101.html", HelpTopic}});
        m_http->serve(ZipPath, zip);
    }

private slots:
    void initTestCase()
    {
        CUprocess::setTimerPeriod(10);
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QVERIFY2(cluster.createDatabase(), qPrintable(cluster.error()));
        QVERIFY(cluster.createRole(QStringLiteral("vzreader")));
        QVERIFY(cluster.createRole(QStringLiteral("vzeditor")));
        m_oldFile = TestSupport::makeDatabase(file(QStringLiteral("old.mdb")), OldRecords, OldVersion);
        m_newFile = TestSupport::makeDatabase(file(QStringLiteral("new.mdb")), NewRecords, NewVersion,
                                              QStringLiteral("Спасибо"), true);
        m_http = new HttpServer;
        ShellOpen::setObserver([this](const QString &a) { m_opened << a; });
    }

    void cleanupTestCase()
    {
        ShellOpen::setObserver({});
        delete m_http;
    }

    void init()
    {
        // The server holds the old directory, readable by one role, editable by another.
        DirectoryCopy::Options grants;
        grants.readers = QStringList{QStringLiteral("vzreader")};
        grants.editors = QStringList{QStringLiteral("vzeditor")};
        const DirectoryCopy::Result r = DirectoryCopy::copy(m_oldFile, cluster.uri(), grants);
        QVERIFY2(r.ok, qPrintable(r.error));
        QDir(ProgramFolder::path()).removeRecursively();
        QDir().mkpath(ProgramFolder::path());
        storeUpdateSettings(m_http->base());
        serveUpdate(m_newFile);
        m_opened.clear();
        MessageBoxes::clear();
        updateState() = UpdateState();
    }

    void cleanup() { QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList()); }

    void theOwnerReplacesTheServersDirectory_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("earlierCopy"); // the archive folder already holds a copy of that version
        QTest::newRow("asked by the button") << false << false << false;
        QTest::newRow("asked by the automatic check") << true << false << false;
        QTest::newRow("the old directory archived") << false << true << false;
        QTest::newRow("archived beside an earlier copy") << false << true << true;
    }

    void theOwnerReplacesTheServersDirectory()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, archive);
        QFETCH(bool, earlierCopy);
        const QStringList oldDump = DirectoryDump::ofServer(cluster.uri());
        if (archive)
            QDir().mkpath(ProgramFolder::filePath(QStringLiteral("archive")));
        const QString earlier = ProgramFolder::filePath(QStringLiteral("archive/3.0 [8].mdb"));
        if (earlierCopy) {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("an earlier copy");
        }
        auto w = startAs(QString());
        auto &st = w->session();
        st.settings.archiveOldBase = archive ? 1 : 0;
        QCOMPARE(st.databaseReady(), 1);
        QCOMPARE(st.totalRecordCount(), OldRecords);
        QCOMPARE(st.localBaseVersion(), OldVersion);
        QVERIFY(st.store->rights().ownsTables);
        const QString where = st.store->displayName();
        MessageBoxes::clear();

        ChangeListener listener(cluster.uri());
        QStringList expected;
        const QString done = app(UpdateTexts::UpdatedTo + NewVersion);
        if (automatic) {
            MessageBoxes::pushAnswer(QMessageBox::No);  // program
            MessageBoxes::pushAnswer(QMessageBox::Yes); // database
            MessageBoxes::pushAnswer(QMessageBox::Ok);
            runAutomaticCheck(*w);
            expected = QStringList{programQuestion("1.01"), baseQuestion(NewVersion, NewRecords), done};
        } else {
            MessageBoxes::pushAnswer(QMessageBox::Yes); // database
            MessageBoxes::pushAnswer(QMessageBox::Ok);
            MessageBoxes::pushAnswer(QMessageBox::No); // program
            QVERIFY(runManualUpdate(*w));
            expected = QStringList{
                UpdateTexts::LoadCaption + QLatin1Char('|')
                    + ServerSettingsTexts::ServerFileFoundText.arg(NewVersion, QString::number(NewRecords), where),
                done, programQuestion("1.01")};
        }
        QCOMPARE(TestSupport::takeBoxes(), expected);
        QCOMPARE(m_opened, QStringList());

        // Every value of both tables is the new database's, and the clients were
        // told once to read everything again.
        QCOMPARE(DirectoryDump::ofServer(cluster.uri()), DirectoryDump::ofFile(m_newFile));
        const QStringList told = listener.take();
        QVERIFY2(!told.isEmpty() && told.count(QStringLiteral("reload")) == told.size(), qPrintable(told.join(',')));
        // The program shows it.
        QCOMPARE(st.databaseReady(), 1);
        QCOMPARE(st.totalRecordCount(), NewRecords);
        QCOMPARE(st.localBaseVersion(), NewVersion);
        QCOMPARE(w->grid().RowCount(), NewRecords + 1);
        const QDate today = QDate::currentDate();
        SettingsRecord stored;
        QVERIFY(stored.read());
        QCOMPARE(stored.lastUpdateYear, today.year());
        QCOMPARE(stored.lastUpdateDay, today.day());

        // The program's folder holds no database of its own, but the help topics
        // that came with it; the archive, the old directory when asked.
        QVERIFY(!QFile::exists(ProgramFolder::filePath(QStringLiteral("vzdb.mdb"))));
        QCOMPARE(fileBytes(ProgramFolder::filePath(QStringLiteral("vzhelp/101.html"))), HelpTopic);
        QCOMPARE(listFiles(ProgramFolder::path()).filter(QStringLiteral(".part")), QStringList());
        QCOMPARE(listFiles(ProgramFolder::path()).filter(QStringLiteral(".vzupdate")), QStringList());
        QVERIFY(!QFile::exists(UpdateTempFile()));
        if (archive && !earlierCopy)
            QCOMPARE(DirectoryDump::ofFile(ProgramFolder::filePath(QStringLiteral("archive/3.0 [8].mdb"))), oldDump);
        // A copy already there is never written over: the new one takes the next number.
        if (earlierCopy) {
            QCOMPARE(fileBytes(earlier), QByteArray("an earlier copy"));
            QCOMPARE(DirectoryDump::ofFile(ProgramFolder::filePath(QStringLiteral("archive/3.0 [8](1).mdb"))), oldDump);
        }
        if (archive)
            QCOMPARE(listFiles(ProgramFolder::filePath(QStringLiteral("archive"))),
                     (earlierCopy ? QStringList{"3.0 [8](1).mdb", "3.0 [8].mdb"} : QStringList{"3.0 [8].mdb"}));
    }

    void aFailedReplacementLeavesTheServerAsItWas()
    {
        // A database the check accepts but the server's columns do not: one text
        // too long, found only while the rows go in.
        const QString tooLong = file(QStringLiteral("too-long.mdb"));
        QFile::remove(tooLong);
        QVERIFY(QFile::copy(m_newFile, tooLong));
        QVERIFY(TestSupport::exec(tooLong, QStringLiteral("UPDATE ZARNE SET PREDMET = '%1' WHERE ID = %2")
                                               .arg(QString(256, QChar(0x0431)))
                                               .arg(NewRecords)));
        serveUpdate(tooLong);
        const QStringList before = DirectoryDump::ofServer(cluster.uri());
        auto w = startAs(QString());
        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        MessageBoxes::pushAnswer(QMessageBox::Ok);
        MessageBoxes::pushAnswer(QMessageBox::Ok);
        MessageBoxes::pushAnswer(QMessageBox::No);
        QVERIFY(runManualUpdate(*w));
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 4);
        QVERIFY2(boxes[1].startsWith(app(ServerSettingsTexts::ServerUpdateFailed.arg(QString())))
                     && boxes[1].contains(QStringLiteral("длиной 256 символов")),
                 qPrintable(boxes[1]));
        QCOMPARE(boxes[2], app(UpdateTexts::UpdateFailed));
        QCOMPARE(boxes[3], programQuestion("1.01"));
        QCOMPARE(DirectoryDump::ofServer(cluster.uri()), before);
        // Nor did its help topics take the old ones' place.
        QVERIFY(!QFile::exists(ProgramFolder::filePath(QStringLiteral("vzhelp/101.html"))));
        QCOMPARE(listFiles(ProgramFolder::path()).filter(QStringLiteral(".part")), QStringList());
        QCOMPARE(w->session().databaseReady(), 1);
        QCOMPARE(w->session().totalRecordCount(), OldRecords);
        SettingsRecord stored;
        QVERIFY(stored.read());
        QCOMPARE(stored.lastUpdateYear, 0);
    }

    void othersAreNeverAsked_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("a reader, the button") << "vzreader" << false;
        QTest::newRow("a reader, the automatic check") << "vzreader" << true;
        QTest::newRow("an editor, the button") << "vzeditor" << false;
        QTest::newRow("an editor, the automatic check") << "vzeditor" << true;
    }

    void othersAreNeverAsked()
    {
        QFETCH(QString, user);
        QFETCH(bool, automatic);
        const QStringList before = DirectoryDump::ofServer(cluster.uri());
        auto w = startAs(user);
        QCOMPARE(w->session().databaseReady(), 1);
        QCOMPARE(w->session().totalRecordCount(), OldRecords);
        QVERIFY(!w->session().store->rights().ownsTables);
        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::No);
        if (automatic)
            runAutomaticCheck(*w);
        else
            QVERIFY(runManualUpdate(*w));
        // The program's newer version is still told; the database is not offered.
        QCOMPARE(TestSupport::takeBoxes(), QStringList{programQuestion("1.01")});
        QCOMPARE(m_http->requests(PagePath), 1);
        QCOMPARE(m_http->requests(ZipPath), 0);
        QCOMPARE(DirectoryDump::ofServer(cluster.uri()), before);
        QVERIFY(!QFile::exists(UpdateTempFile()));
    }
};

VZ_TEST_MAIN(TestServerUpdate)
#include "tst_server_update.moc"
