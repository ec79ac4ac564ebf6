#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "ViewFixture.h"

#include "update/UpdateCheck.h"

#include <QLabel>

using namespace UpdateTest;

// The automatic update check of the real program: started by the main view's
// timer after start-up, it asks, downloads, installs and the grid shows the new
// directory.
class TestUpdateApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ViewFixture::Window::startupTicks = true;
        ViewFixture::Window::timerPeriodMs = ViewFixture::Window::FastTimerPeriodMs;
    }

    void automaticCheckAfterStartup()
    {
        HttpServer server;
        storeUpdateSettings(server.base());

        const QString newVersion = QStringLiteral("3.1 [30]");
        serveDatabaseUpdate(server, 30, newVersion);

        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::Yes); // the database question
        ViewFixture::Window w(20);
        QCOMPARE(w.grid().RowCount(), 21);

        // The check starts on the fifth tick (about 2.5 s after start-up at the real period).
        QTRY_COMPARE_WITH_TIMEOUT(w.session().localBaseVersion(), newVersion, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 20000);
        QCOMPARE(w.grid().RowCount(), 31);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 30  (из 30)"));
        QCOMPARE(server.requests(PagePath), 1);
        QCOMPARE(server.requests(QStringLiteral("/base.zip")), 1);
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[0].startsWith(QStringLiteral("Найдено обновление базы данных|")));
        QVERIFY(boxes[1].endsWith(QStringLiteral("успешно обновлена до версии ") + newVersion));
        // The old directory went to the archive folder only when it exists; it does not here.
        QVERIFY(!QFile::exists(TestSupport::programFolder() + QStringLiteral("archive")));
        QCOMPARE(w.session().settings.lastUpdateYear, QDate::currentDate().year());
    }

    // An archive whose database the program could not show (over the record
    // limit) is not installed: the directory stays as it was, and no success is
    // claimed.
    void overLimitDatabaseIsNotInstalled()
    {
        HttpServer server;
        storeUpdateSettings(server.base());
        serveDatabaseUpdate(server, 40000, QStringLiteral("3.1 [40000]"));

        MessageBoxes::clear();
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        ViewFixture::Window w(20);
        const QByteArray before = fileBytes(w.dbPath());
        const QString version = w.session().localBaseVersion();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(QStringLiteral("/base.zip")), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 20000);
        QCOMPARE(TestSupport::takeBoxes(),
                 (QStringList{QStringLiteral("Найдено обновление базы данных|Найден новый файл базы данных:\nверсия: "
                                             "3.1 [40000]\nчисло записей: 40000\n\nЗагрузить этот файл?"),
                              QStringLiteral("vantor ZARNE|Не удалось распаковать архив"),
                              QStringLiteral("vantor ZARNE|Не удалось завершить обновление!")}));
        QCOMPARE(w.grid().RowCount(), 21);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 20  (из 20)"));
        QCOMPARE(w.session().localBaseVersion(), version);
        QCOMPARE(w.session().settings.lastUpdateYear, 0);
        w.closeDatabase();
        QCOMPARE(fileBytes(w.dbPath()), before);
    }

    void noRequestWithoutAutomaticCheck()
    {
        HttpServer server;
        storeUpdateSettings(server.base(), [](SettingsRecord &r) { r.autoCheck = 0; });
        ViewFixture::Window w(5);
        // The fifth tick would start a check; give it one more tick to try.
        QTRY_VERIFY_WITH_TIMEOUT(w.view()->timerTicks >= 5, 10000);
        w.waitTicks(2);
        QCOMPARE(server.totalRequests(), 0);
        QCOMPARE(w.session().updateCheckStarted(), 0);
    }
};

VZ_TEST_MAIN(TestUpdateApp)
#include "tst_update_app.moc"
