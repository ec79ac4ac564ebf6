// Where the directory lives, set in the settings dialog of the real main window:
// an address is stored and cleared, one that holds a password is refused and
// never reaches the settings file, "проверить соединение" says what the server
// answers, and the next start hands the stored address to the recordset.
#include "EditingHelpers.h"
#include "ModalDriver.h"
#include "PgCluster.h"
#include "ServerWindow.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "data/ServerSchema.h"
#include "data/ServerStore.h"
#include "platform/Profile.h"
#include "resources/ServerSettingsTexts.h"
#include "settings/CMainTools.h"
#include "settings/CServerGroup.h"
#include "settings/CTool.h"
#include "view/LiveRefresh.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <libpq-fe.h>

using namespace ViewFixture;
using namespace UserInput;
namespace T = ServerSettingsTexts;

namespace {

QByteArray settingsFileBytes()
{
    QFile f(TestSupport::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the settings command and lets `drive` work on the server group of the
// general page; the dialog is closed with "закрыть" afterwards.
bool withServerGroup(Window &w, const std::function<void(CServerGroup *, CTool *)> &drive)
{
    bool driven = false;
    ModalDriver::whenOpen<CTool>([&](CTool *d) {
        driven = true;
        drive(d->mainPage()->serverGroup(), d);
        if (d->isVisible())
            click(d->findChild<QPushButton *>(QStringLiteral("closeButton"), Qt::FindDirectChildrenOnly));
    });
    w.command(Cmd::Settings);
    return driven;
}

void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString status(CServerGroup *g)
{
    return g->findChild<QLabel *>(QStringLiteral("serverStatus"))->text();
}

} // namespace

class TestServerSettings : public QObject
{
    Q_OBJECT
    PgCluster cluster;

    // The cluster with an empty directory vzdb, made by the first test that needs it.
    void startCluster()
    {
        if (cluster.running())
            return;
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QVERIFY2(cluster.createDatabase(), qPrintable(cluster.error()));
        PGconn *conn = PQconnectdb(cluster.uri().toUtf8().constData());
        QVERIFY(ServerSchema::create(conn));
        PQfinish(conn);
    }

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void storedClearedOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");

        const QString old = QStringLiteral("postgresql://old.example/vzdb");
        const QString refused = T::BoxCaption + QLatin1Char('|') + T::PasswordRefused;
        // A server's address is asked about (answered "Нет": from the next start);
        // the file is the directory in use, so clearing the address asks nothing.
        auto later = [](const QString &uri) {
            return T::BoxCaption + QLatin1Char('|') + T::OpenNowQuestion.arg(T::FromServer.arg(uri));
        };
        QTest::newRow("a server") << "postgresql://dirhost/vzdb?sslmode=verify-full" << false
                                  << "postgresql://dirhost/vzdb?sslmode=verify-full" << T::SavedServer
                                  << later(QStringLiteral("postgresql://dirhost/vzdb?sslmode=verify-full"));
        QTest::newRow("by Enter, spaces around")
            << "  postgresql://dirhost:5433/vzdb  " << true << "postgresql://dirhost:5433/vzdb" << T::SavedServer
            << later(QStringLiteral("postgresql://dirhost:5433/vzdb"));
        QTest::newRow("a service file's entry")
            << "service=vzdir" << false << "service=vzdir" << T::SavedServer << later(QStringLiteral("service=vzdir"));
        QTest::newRow("cleared: the file again") << "" << false << "" << T::OpenedFile << QString();
        QTest::newRow("cleared by Enter") << "" << true << "" << T::OpenedFile << QString();
        QTest::newRow("user:password@") << "postgresql://vz:Sekret-42@dirhost/vzdb" << false << old << QString()
                                        << refused;
        QTest::newRow("user:password@ by Enter")
            << "postgresql://vz:Sekret-42@dirhost/vzdb" << true << old << QString() << refused;
        QTest::newRow("a password parameter")
            << "postgresql://dirhost/vzdb?password=Sekret-42" << false << old << QString() << refused;
        QTest::newRow("a password keyword")
            << "host=dirhost dbname=vzdb password=Sekret-42" << false << old << QString() << refused;
        QTest::newRow("not understood") << "postgresql://dirhost/vzdb?colour=blue" << false << old << QString()
                                        << T::BoxCaption + QLatin1Char('|')
                                               + T::NotUnderstoodBecause.arg(
                                                   QStringLiteral("invalid URI query parameter: \"colour\""));
        QTest::newRow("not understood, with a password")
            << "postgresql://vz:Sekret-42@dirhost/vzdb?colour=blue" << false << old << QString()
            << T::BoxCaption + QLatin1Char('|') + T::NotUnderstood;
    }

    void storedClearedOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        Window w(5);
        w.view()->timerTicks = 5;
        // Stored after this start, so that this window works on its file.
        QVERIFY(Profile::setDatabaseServer(QStringLiteral("postgresql://old.example/vzdb")));

        MessageBoxes::pushAnswer(QMessageBox::No);
        QString before, after;
        bool stillOpen = false;
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *d) {
            before = g->uriEdit()->text();
            retype(g->uriEdit(), typed);
            if (byEnter)
                QTest::keyClick(g->uriEdit(), Qt::Key_Return);
            else
                click(g->saveButton());
            stillOpen = d->isVisible();
            after = status(g);
        }));
        QCOMPARE(before, QStringLiteral("postgresql://old.example/vzdb"));
        // Enter stores the address; it does not close the dialog.
        QVERIFY(stillOpen);
        QCOMPARE(Profile::databaseServer(), stored);
        QCOMPARE(after, shown);
        QCOMPARE(TestSupport::takeBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        QVERIFY(!settingsFileBytes().contains("Sekret"));
        QCOMPARE(settingsFileBytes().contains("databaseServer"), !stored.isEmpty());

        // The window stays on its file.
        QVERIFY(w.frame()->windowTitle().endsWith(w.dbPath()));
        QCOMPARE(w.view()->shownRecordCount(), 5);
        // The dialog shows what is stored when it opens again.
        QString reopened;
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *) { reopened = g->uriEdit()->text(); }));
        QCOMPARE(reopened, stored);
        // And the next start puts the directory there.
        CvantorZARNEDoc next;
        auto *server = qobject_cast<ServerStore *>(&next.store());
        QCOMPARE(server != nullptr, !stored.isEmpty());
        if (server)
            QCOMPARE(server->uri(), stored);
    }

    // An address typed but not stored when the dialog is left with Esc is
    // asked about, never dropped unseen; the question shows no password.
    void anUnsavedAddressIsAskedAbout_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        const QString old = QStringLiteral("postgresql://old.example/vzdb");
        const QString other = QStringLiteral("postgresql://new.example/vzdb");
        QTest::newRow("saved") << other << true << other << other;
        QTest::newRow("dropped") << other << false << other << old;
        QTest::newRow("cleared and saved") << QString() << true << T::NothingToTest << QString();
        QTest::newRow("with a password") << QStringLiteral("postgresql://vz:Sekret-42@new.example/vzdb") << true
                                         << QStringLiteral("postgresql://vz…") << old;
    }
    void anUnsavedAddressIsAskedAbout()
    {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        Window w(5);
        w.view()->timerTicks = 5;
        QVERIFY(Profile::setDatabaseServer(QStringLiteral("postgresql://old.example/vzdb")));
        MessageBoxes::pushAnswer(save ? QMessageBox::Yes : QMessageBox::No);
        // A server's address saved is opened from the next start.
        MessageBoxes::pushAnswer(QMessageBox::No);
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *d) {
            retype(g->uriEdit(), typed);
            QTest::keyClick(d, Qt::Key_Escape);
        }));
        const QStringList boxes = TestSupport::takeBoxes();
        QVERIFY2(!boxes.isEmpty() && boxes.first() == T::BoxCaption + QLatin1Char('|') + T::UnsavedQuestion.arg(shown),
                 qPrintable(boxes.join(QLatin1Char('\n'))));
        QVERIFY(!boxes.join(QString()).contains(QLatin1String("Sekret")));
        QCOMPARE(Profile::databaseServer(), stored);
        QVERIFY(!settingsFileBytes().contains("Sekret"));
    }

    void testConnectionSaysWhatTheServerAnswers_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("mustSay");
        QTest::newRow("a directory") << "vzdb"
                                     << "vzadmin";
        QTest::newRow("no such database") << "nosuchdb"
                                          << "nosuchdb";
    }

    void testConnectionSaysWhatTheServerAnswers()
    {
        QFETCH(QString, database);
        QFETCH(QString, mustSay);
        startCluster();
        if (QTest::currentTestFailed())
            return;
        const QString uri = cluster.uri(database);
        QString expected;
        ServerStore::testServer(uri, &expected);
        QVERIFY2(expected.contains(mustSay), qPrintable(expected));

        Window w(5);
        w.view()->timerTicks = 5;
        QString said, saidForNothing;
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *) {
            retype(g->uriEdit(), QString());
            click(g->testButton());
            saidForNothing = status(g);
            retype(g->uriEdit(), uri);
            click(g->testButton());
            said = status(g);
        }));
        QCOMPARE(saidForNothing, T::NothingToTest);
        QCOMPARE(said, expected);
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
        // Testing stores nothing.
        QCOMPARE(Profile::databaseServer(), QString());
    }

    // A new address opens the directory there at once, after the question, and a
    // cleared one goes back to the file: each time the rows shown, the blank
    // rows and the undo history of the directory left behind go, and the window
    // reads, edits and follows the one it went to.
    void aNewAddressOpensAtOnceAndAClearedOneGoesBackToTheFile()
    {
        startCluster();
        if (QTest::currentTestFailed())
            return;
        QString error;
        QVERIFY2(ServerWindow::makeDirectory(cluster, QStringLiteral("vzdir"), 7, TestSupport::root(), &error),
                 qPrintable(error));
        const QString uri = cluster.uri(QStringLiteral("vzdir"), QLatin1String(ServerWindow::Editor));
        ServerWindow::Client admin(cluster.uri(QStringLiteral("vzdir")));
        QVERIFY(admin.ok());

        Window w(5);
        w.view()->timerTicks = 5;
        CGridCtrl &g = w.grid();
        const QString fileCaption = w.frame()->windowTitle();
        // Something to undo, and a blank row, on the file.
        w.command(Cmd::AddRow);
        QCOMPARE(w.session().blankRowCount(), 1);
        TYPE_INTO(w, 1, 10, QStringLiteral("111-11-11"));
        QVERIFY(w.enabled(Cmd::Undo));

        auto openAt = [&](const QString &address, QString *said) {
            MessageBoxes::pushAnswer(QMessageBox::Yes);
            return withServerGroup(w, [&](CServerGroup *group, CTool *) {
                retype(group->uriEdit(), address);
                click(group->saveButton());
                *said = status(group);
            });
        };
        QString said;
        QVERIFY(openAt(uri, &said));
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList{T::BoxCaption + QLatin1Char('|') + T::OpenNowQuestion.arg(T::FromServer.arg(uri))});
        QCOMPARE(said, T::OpenedServer);
        QCOMPARE(Profile::databaseServer(), uri);
        // The server's rows, nothing of the file's.
        QCOMPARE(g.RowCount(), 8);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 7  (из 7)"));
        const QStringList serverIds = admin.column("SELECT id FROM zarne ORDER BY id");
        QStringList shownIds;
        for (int r = 1; r < g.RowCount(); ++r)
            shownIds << g.CellText(r, 1);
        QCOMPARE(sorted(shownIds), sorted(serverIds));
        QCOMPARE(w.session().blankRowCount(), 0);
        QVERIFY(!w.view()->blankCounter()->isVisible());
        QVERIFY(!w.enabled(Cmd::Undo));
        QVERIFY2(w.frame()->windowTitle().contains(QStringLiteral("vzeditor@")), qPrintable(w.frame()->windowTitle()));
        QVERIFY(w.view()->liveRefresh());
        // Another user's change shows; an edit reaches the server.
        const QString otherId = g.CellText(3, 1);
        QVERIFY(admin.exec("UPDATE zarne SET telephone = '222-22-22' WHERE id = $1", {otherId.toUtf8()}));
        auto rowOf = [&g](const QString &id) {
            for (int r = 1; r < g.RowCount(); ++r)
                if (g.CellText(r, 1) == id)
                    return r;
            return -1;
        };
        QTRY_COMPARE(g.CellText(rowOf(otherId), 10), QStringLiteral("222-22-22"));
        const QString editedId = g.CellText(2, 1);
        TYPE_INTO(w, 2, 10, QStringLiteral("333-33-33"));
        QCOMPARE(admin.value("SELECT telephone FROM zarne WHERE id = $1", {editedId.toUtf8()}),
                 QStringLiteral("333-33-33"));
        w.command(Cmd::AddRow);
        QCOMPARE(w.session().blankRowCount(), 1);
        TYPE_INTO(w, 3, 10, QStringLiteral("555-55-55"));
        QVERIFY(w.enabled(Cmd::Undo));

        // Cleared: the file again, as the window left it.
        QVERIFY(openAt(QString(), &said));
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList{T::BoxCaption + QLatin1Char('|') + T::OpenNowQuestion.arg(T::FromFile)});
        QCOMPARE(said, T::OpenedFile);
        QCOMPARE(Profile::databaseServer(), QString());
        QCOMPARE(g.RowCount(), 6);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Показано записей: 5  (из 5)"));
        QCOMPARE(w.frame()->windowTitle(), fileCaption);
        QCOMPARE(w.session().blankRowCount(), 0);
        QVERIFY(!w.enabled(Cmd::Undo));
        QVERIFY(!w.view()->liveRefresh());
        QVERIFY(w.frame()->findChildren<QSocketNotifier *>().isEmpty());
        QCOMPARE(g.CellText(1, 10), QStringLiteral("111-11-11"));
        TYPE_INTO(w, 1, 10, QStringLiteral("444-44-44"));
        QVERIFY(w.enabled(Cmd::Undo));
        // The server kept what was written there, and the file what was written to it.
        QCOMPARE(admin.value("SELECT telephone FROM zarne WHERE id = $1", {editedId.toUtf8()}),
                 QStringLiteral("333-33-33"));
        w.closeDatabase();
        QCOMPARE(TestSupport::takeBoxes(), QStringList());
    }

    // A server that cannot be reached is said so, the window shows nothing, and
    // going back to the file shows its rows again.
    void anAddressThatCannotBeOpenedLeavesNothingShown()
    {
        startCluster();
        if (QTest::currentTestFailed())
            return;
        Window w(5);
        w.view()->timerTicks = 5;
        const QString uri = cluster.uri(QStringLiteral("nosuchdb"));
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        QString said;
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *) {
            retype(g->uriEdit(), uri);
            click(g->saveButton());
            said = status(g);
        }));
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.at(1).startsWith(QStringLiteral("Ошибка|")), qPrintable(boxes.at(1)));
        QCOMPARE(said, T::NotOpened);
        QCOMPARE(w.grid().RowCount(), 1);
        QCOMPARE(w.view()->countLabel()->text(), QStringLiteral("Нет связи с базой данных"));
        QVERIFY(!w.enabled(Cmd::AddRow));
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *) {
            retype(g->uriEdit(), QString());
            click(g->saveButton());
            said = status(g);
        }));
        QCOMPARE(said, T::OpenedFile);
        QCOMPARE(w.grid().RowCount(), 6);
    }

    void testingAPasswordIsRefusedToo()
    {
        Window w(5);
        w.view()->timerTicks = 5;
        QString said;
        QVERIFY(withServerGroup(w, [&](CServerGroup *g, CTool *) {
            retype(g->uriEdit(), QStringLiteral("postgresql://vz:Sekret-42@dirhost/vzdb"));
            click(g->testButton());
            said = status(g);
        }));
        QCOMPARE(said, QString());
        QCOMPARE(TestSupport::takeBoxes(), QStringList{T::BoxCaption + QLatin1Char('|') + T::PasswordRefused});
        QCOMPARE(Profile::databaseServer(), QString());
    }
};

VZ_TEST_MAIN(TestServerSettings)
#include "tst_server_settings.moc"
