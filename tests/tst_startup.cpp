#include "TestSupport.h"
#include "app/CMainFrame.h"
#include "app/CvantorZARNEApp.h"
#include "app/SingleInstance.h"
#include "platform/LocalSocketName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

// Start-up: the single running copy with real processes, the Russian standard
// texts, the frame shown maximised with the program's caption.
class TestStartup : public QObject
{
    Q_OBJECT

    QString m_home;
    QStringList m_runtimes; // of the copies started

    QString runtimeFolder() const { return m_home + QStringLiteral("/runtime"); }

    // A runtime folder of this user's (as the desktop makes it: nobody else may
    // enter), made when missing.
    static bool makeRuntimeFolder(const QString &folder)
    {
        return QDir().mkpath(folder)
               && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A portable copy of the program in its own folder, with its own settings
    // and runtime folders.
    QProcess *startCopy(const QString &folder, const QStringList &args = {}, QString runtime = {})
    {
        if (runtime.isEmpty())
            runtime = runtimeFolder();
        if (!m_runtimes.contains(runtime))
            m_runtimes << runtime;
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProgram(folder + QStringLiteral("/vantorZARNE"));
        p->setArguments(args);
        p->start();
        return p;
    }

    // Returns an empty string when the executable can't be copied; otherwise the folder holds the
    // program and a directory of 20 records.
    QString makeCopy(const QString &name)
    {
        const QString folder = m_home + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        // QFile::copy refuses to overwrite, so an executable left from an earlier run has to go
        // first.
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
        QVERIFY(makeRuntimeFolder(runtimeFolder()));
        QVERIFY2(QFile::exists(TestSupport::programExecutable()), qPrintable(TestSupport::programExecutable()));
    }

    // The socket's path must fit the system's socket address: a runtime folder
    // deeper than that (or a deep temporary folder under the tests) puts the
    // socket under a short name, which the second copy finds as well.
    void secondCopyEndsAndRaisesTheFirst_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("runtime folder") << QStringLiteral("/runtime");
        QTest::newRow("runtime folder past the socket path limit")
            << QStringLiteral("/%1/runtime").arg(QString(LocalSocketName::maximumPathBytes() + 1, QLatin1Char('d')));
    }
    void secondCopyEndsAndRaisesTheFirst()
    {
        QFETCH(QString, runtime);
        runtime.prepend(m_home);
        QVERIFY(makeRuntimeFolder(runtime));
        const QString folder = makeCopy(QStringLiteral("copy"));
        QVERIFY(!folder.isEmpty());
        QProcess *first = startCopy(folder, {}, runtime);
        QVERIFY(first->waitForStarted());
        const QStringList names = SingleInstance::serverNames(runtime);
        QVERIFY(!names.isEmpty());
        const QString socket = names.first();
        QVERIFY(QFile::encodeName(socket).size() <= LocalSocketName::maximumPathBytes());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

        QProcess *second = startCopy(folder, {}, runtime);
        // Only that it hands over and ends; no speed is asserted in a test.
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The second copy wrote no settings of its own; the first still runs.
        QVERIFY(!QFile::exists(m_home + QStringLiteral("/config/Tesmaro/vantor ZARNE.conf")));
        QCOMPARE(first->state(), QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        // Once the first copy is gone, a new one runs normally.
        QProcess *third = startCopy(folder, {folder + QStringLiteral("/vzdb.mdb")}, runtime);
        QVERIFY(third->waitForStarted());
        // It runs as the first copy did: it listens on the socket for later copies.
        const auto listening = [&] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(200);
        };
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 10000);
        QCOMPARE(third->state(), QProcess::Running);
        third->terminate();
        QVERIFY(third->waitForFinished(10000));
    }

    // An installed copy (bin/ beside share/vantorZARNE/) works in the user's data
    // folder; a newer installed help replaces the user's copy of it, the user's
    // directory stays.
    void installedHelpReachesTheUsersFolder_data()
    {
        QTest::addColumn<QString>("userVersion"); // empty: no VERSION file
        QTest::addColumn<bool>("userDatabase");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("older help") << "1.0 old" << true << true;
        QTest::newRow("help from before versions") << "" << true << true;
        QTest::newRow("same version") << "1.1 new" << false << false;
    }
    void installedHelpReachesTheUsersFolder()
    {
        QFETCH(QString, userVersion);
        QFETCH(bool, userDatabase);
        QFETCH(bool, replaced);
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        const auto read = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        const QString prefix = m_home + QStringLiteral("/usr");
        const QString shared = prefix + QStringLiteral("/share/vantorZARNE");
        const QString user = m_home + QStringLiteral("/data/Tesmaro/vantor ZARNE");
        QDir(prefix).removeRecursively();
        QDir(user).removeRecursively();
        for (const QString &folder : {prefix + QStringLiteral("/bin"), shared, user})
            QDir().mkpath(folder);
        QVERIFY(QFile::copy(TestSupport::programExecutable(), prefix + QStringLiteral("/bin/vantorZARNE")));
        TestSupport::makeDatabase(shared + QStringLiteral("/vzdb.mdb"), 20);
        write(shared + QStringLiteral("/vzhelp/100.html"), "<p>new</p>");
        write(shared + QStringLiteral("/vzhelp/VERSION"), "1.1 new\n");
        write(user + QStringLiteral("/vzhelp/100.html"), "<p>old</p>");
        write(user + QStringLiteral("/vzhelp/gone.html"), "<p>old only</p>");
        if (!userVersion.isEmpty())
            write(user + QStringLiteral("/vzhelp/VERSION"), userVersion.toUtf8());
        if (userDatabase)
            TestSupport::makeDatabase(user + QStringLiteral("/vzdb.mdb"), 5);

        QProcess *p = startCopy(prefix + QStringLiteral("/bin"));
        // Ended also when a check fails, so that the next start is not a second copy.
        const auto stop = qScopeGuard([p] {
            p->kill();
            p->waitForFinished(10000);
        });
        QVERIFY(p->waitForStarted());
        // The user's folder is settled once the directory is there (it is copied last).
        QTRY_VERIFY_WITH_TIMEOUT(read(user + QStringLiteral("/vzhelp/VERSION")) == "1.1 new\n" || !replaced, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(user + QStringLiteral("/vzdb.mdb")), 10000);
        p->terminate();
        QVERIFY(p->waitForFinished(10000));

        QCOMPARE(read(user + QStringLiteral("/vzhelp/100.html")),
                 replaced ? QByteArray("<p>new</p>") : QByteArray("<p>old</p>"));
        QCOMPARE(QFile::exists(user + QStringLiteral("/vzhelp/gone.html")), !replaced);
        QCOMPARE(TestSupport::query(user + QStringLiteral("/vzdb.mdb"), QStringLiteral("SELECT count(*) FROM ZARNE")),
                 QStringList{QString::number(userDatabase ? 5 : 20)});
    }

    // A folder stands where the lock file belongs, so the lock can't be opened. The program must
    // then end quietly with code 0, as a second copy does.
    void unopenableLockCountsAsRunningCopy()
    {
        const QString folder = makeCopy(QStringLiteral("copy2"));
        const QString lock = m_home + QStringLiteral("/runtime/vantor ZARNE-5D3A90E4-1B6C-4f27-8E5D-C0A47B21F963.lock");
        QFile::remove(lock);
        QVERIFY(QDir().mkpath(lock)); // exists, but cannot be opened as a lock
        QProcess *p = startCopy(folder);
        QVERIFY(p->waitForFinished(5000));
        QCOMPARE(p->exitCode(), 0);
        // Cleared so that later starts in the same runtime folder can lock again.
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
        QCOMPARE(instance.listeningName(), SingleInstance::serverName());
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

    // A copy ended from outside leaves its socket behind (the next one replaces
    // it); a short name lies outside the test's folders.
    void cleanupTestCase()
    {
        for (const QString &runtime : std::as_const(m_runtimes))
            for (const QString &name : SingleInstance::serverNames(runtime))
                QLocalServer::removeServer(name);
    }

    void standardButtonsSpeakRussian()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The ampersand marks the shortcut letter; it is dropped so that only the wording is
        // compared.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    }

    // Quitting while the automatic update check waits for the author's site: the
    // site takes the request and never answers, and the process ends all the same,
    // with the settings written. (A check that the quit waited for would hold the
    // process until the transfer gave up, half a minute later.)
    void quitDoesNotWaitForAPendingUpdateCheck()
    {
        const QString folder = makeCopy(QStringLiteral("quitting"));
        QVERIFY(!folder.isEmpty());
        QByteArray request;
        QList<QTcpSocket *> held;
        QTcpServer site;
        QVERIFY(site.listen(QHostAddress::LocalHost));
        connect(&site, &QTcpServer::newConnection, &site, [&] {
            while (QTcpSocket *s = site.nextPendingConnection()) {
                held.append(s);
                connect(s, &QTcpSocket::readyRead, s, [&request, s] { request += s->readAll(); });
            }
        });
        const QString settingsFile = m_home + QStringLiteral("/config/Tesmaro/vantor ZARNE.conf");
        const auto cleanUp = qScopeGuard([&] { QFile::remove(settingsFile); });
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Options/authorSiteAddress"),
                              QStringLiteral("http://127.0.0.1:%1").arg(site.serverPort()));
        }

        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Closes the window through "Выход" a second after the check began,
        // dismissing the reminder on the way, as a user would.
        env.insert(QStringLiteral("VZ_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("quit"));
        p->setProcessEnvironment(env);
        p->setProgram(folder + QStringLiteral("/vantorZARNE"));
        const auto stop = qScopeGuard([p] {
            p->kill();
            p->waitForFinished(10000);
        });
        p->start();
        QVERIFY(p->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 15000);
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(p->readAllStandardOutput().contains("closed_ns "));
        // The check was under way: its request came, and no answer ever left.
        // (What arrived before the end may still wait in the socket to be read.)
        QTRY_VERIFY2_WITH_TIMEOUT(request.startsWith("GET /programs/vantor_ZARNE/ "), request.constData(), 2000);
        QCOMPARE(held.size(), 1);
        // The settings were written on the way out, column widths and all.
        QSettings settings(settingsFile, QSettings::IniFormat);
        QVERIFY(settings.contains(QStringLiteral("Settings/Default")));
        QVERIFY(!settings.value(QStringLiteral("Settings/Default")).toByteArray().isEmpty());
    }

    // The first screen loads neither the network library nor the print support:
    // they live in modules loaded at their first use. The dynamic loader lists
    // every library it starts until the grid has been painted.
    void theFirstScreenLoadsNoNetworkPrintingNorPicturePlugins()
    {
        const QString folder = makeCopy(QStringLiteral("firstscreen"));
        QVERIFY(!folder.isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VZ_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        p.setProcessEnvironment(env);
        p.start(folder + QStringLiteral("/vantorZARNE"), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("peak_rss_kb "));
        const QByteArray loaded = p.readAllStandardError();
        // The loader did report: the widgets library is there.
        QVERIFY(loaded.contains("libQt6Widgets.so"));
        // Nor the picture plugins (and libjpeg behind one): the first screen's
        // pictures are the program's own.
        for (const char *library : {"libQt6Network.so", "libQt6PrintSupport.so", "libvznet.so", "libvzprint.so",
                                    "/imageformats/", "libjpeg.so"})
            QVERIFY2(!loaded.contains(library), library);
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
        // The arrows for menus and buttons with no room, read when first drawn.
        for (const char *button : {"qt_menubar_ext_button", "qt_toolbar_ext_button"}) {
            auto *arrow = frame->findChild<QToolButton *>(QLatin1String(button));
            QVERIFY2(arrow, button);
            QVERIFY2(!arrow->icon().pixmap(16, 16).isNull(), button);
        }
    }
};

VZ_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
