// Where the directory lives, set in the settings dialog of the real main window:
// an address is stored and cleared, one that holds a password is refused and
// never reaches the settings file, "проверить соединение" says what the server
// answers, and the next start hands the stored address to the recordset.
#include "ModalDriver.h"
#include "PgCluster.h"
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

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
        QTest::newRow("a server") << "postgresql://dirhost/vzdb?sslmode=verify-full" << false
                                  << "postgresql://dirhost/vzdb?sslmode=verify-full" << T::SavedServer << QString();
        QTest::newRow("by Enter, spaces around") << "  postgresql://dirhost:5433/vzdb  " << true
                                                 << "postgresql://dirhost:5433/vzdb" << T::SavedServer << QString();
        QTest::newRow("a service file's entry")
            << "service=vzdir" << false << "service=vzdir" << T::SavedServer << QString();
        QTest::newRow("cleared: the file again") << "" << false << "" << T::SavedFile << QString();
        QTest::newRow("cleared by Enter") << "" << true << "" << T::SavedFile << QString();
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
        if (!cluster.running()) {
            QVERIFY2(cluster.start(), qPrintable(cluster.error()));
            QVERIFY2(cluster.createDatabase(), qPrintable(cluster.error()));
            PGconn *conn = PQconnectdb(cluster.uri().toUtf8().constData());
            QVERIFY(ServerSchema::create(conn));
            PQfinish(conn);
        }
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
