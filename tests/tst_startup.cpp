#include "TestSupport.h"
#include "app/CMainFrame.h"
#include "app/CvantorZARNEApp.h"
#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

// Start-up: the single running copy with real processes, the Russian standard
// texts, the frame shown maximised with the program's caption.
class TestStartup : public QObject
{
    Q_OBJECT

    QString m_home;

    // A portable copy of the program in its own folder, with its own settings
    // and runtime folders.
    QProcess *startCopy(const QString &folder, const QStringList &args = {})
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProgram(folder + QStringLiteral("/vantorZARNE"));
        p->setArguments(args);
        p->start();
        return p;
    }

    QString makeCopy(const QString &name)
    {
        const QString folder = m_home + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        QFile::remove(folder + QStringLiteral("/vantorZARNE"));
        if (!QFile::copy(TestSupport::programExecutable(), folder + QStringLiteral("/vantorZARNE")))
            return {};
        TestSupport::makeDatabase(folder + QStringLiteral("/vzdb.mdb"), 20);
        return folder;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::root() + QStringLiteral("/home");
        QDir().mkpath(m_home + QStringLiteral("/runtime"));
        QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(QFile::exists(TestSupport::programExecutable()), qPrintable(TestSupport::programExecutable()));
    }

    void secondCopyEndsAndRaisesTheFirst()
    {
        const QString folder = makeCopy(QStringLiteral("copy"));
        QVERIFY(!folder.isEmpty());
        QProcess *first = startCopy(folder);
        QVERIFY(first->waitForStarted());
        const QString socket = m_home + QStringLiteral("/runtime/vantor ZARNE-5D3A90E4-1B6C-4f27-8E5D-C0A47B21F963.socket");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

        QElapsedTimer t;
        t.start();
        QProcess *second = startCopy(folder);
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        // The second copy wrote no settings of its own; the first still runs.
        QVERIFY(!QFile::exists(m_home + QStringLiteral("/config/Tesmaro/vantor ZARNE.conf")));
        QCOMPARE(first->state(), QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        // Once the first copy is gone, a new one runs normally.
        QProcess *third = startCopy(folder, {folder + QStringLiteral("/vzdb.mdb")});
        QVERIFY(third->waitForStarted());
        QTest::qWait(0);
        QVERIFY(!third->waitForFinished(1500));
        third->terminate();
        QVERIFY(third->waitForFinished(10000));
    }

    void unopenableLockCountsAsRunningCopy()
    {
        const QString folder = makeCopy(QStringLiteral("copy2"));
        const QString lock = m_home + QStringLiteral("/runtime/vantor ZARNE-5D3A90E4-1B6C-4f27-8E5D-C0A47B21F963.lock");
        QFile::remove(lock);
        QVERIFY(QDir().mkpath(lock)); // exists, but cannot be opened as a lock
        QProcess *p = startCopy(folder);
        QVERIFY(p->waitForFinished(5000));
        QCOMPARE(p->exitCode(), 0);
        QDir(lock).removeRecursively();
    }

    // A second start brings back a minimised first copy as it was before.
    void secondStartRestoresTheStateBeforeMinimising_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
    }
    void secondStartRestoresTheStateBeforeMinimising()
    {
        QFETCH(bool, maximised);
        QWidget window;
        window.resize(400, 300);
        if (maximised)
            window.showMaximized();
        else
            window.showNormal();
        QTRY_COMPARE(bool(window.windowState() & Qt::WindowMaximized), maximised);
        SingleInstance instance;
        QVERIFY(instance.acquire());
        instance.setMainWindow(&window);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());

        QLocalSocket second;
        second.connectToServer(SingleInstance::serverName());
        QVERIFY(second.waitForConnected(2000));
        second.write("UWM_ARE_YOU_ME\n");
        second.flush();
        QTRY_VERIFY(second.canReadLine());
        QCOMPARE(second.readLine().trimmed(), QByteArray("UWM_ARE_YOU_ME"));
        QTRY_VERIFY(!window.isMinimized());
        QCOMPARE(bool(window.windowState() & Qt::WindowMaximized), maximised);
        QVERIFY(window.isVisible());
    }

    void standardButtonsSpeakRussian()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    }

    void frameIsShownMaximised()
    {
        TestSupport::makeDatabase(TestSupport::programFolder() + QStringLiteral("vzdb.mdb"), 5);
        CvantorZARNEApp app;
        QVERIFY(app.InitInstance());
        CMainFrame *frame = app.mainFrame();
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QVERIFY(frame->windowState() & Qt::WindowMaximized);
        QVERIFY(frame->windowTitle().startsWith(QStringLiteral("vantor ZARNE")));
    }
};

VZ_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
