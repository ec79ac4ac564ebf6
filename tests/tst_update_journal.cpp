#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "update/DatabaseInstaller.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <csignal>
#include <unistd.h>

using namespace UpdateTest;

// The items of an update change together: a process killed at any step of the
// placement, of the commit or of putting the old set back leaves, once the next
// start has recovered, either the old set or the new set, never a mix, and no
// staging folder.
//
// The installations run in child processes (this executable started with
// --child), each killed by SIGKILL at a chosen step.

namespace {

using Files = QMap<QString, QByteArray>;

// Every file and folder under a folder, with the files' bytes.
Files snapshot(const QString &folder)
{
    Files out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        out[rel] = it.fileInfo().isDir() ? QByteArray("<folder>") : fileBytes(path);
    }
    return out;
}

QString describe(const Files &f)
{
    QStringList l;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        l << it.key() + QLatin1Char('=') + QString::number(qHash(it.value()));
    return l.join(QLatin1Char(' '));
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("writeFile %s", qPrintable(path));
}

// The child: installs (and commits) or recovers, killed at step `killAt`.
int child(const QStringList &args)
{
    const QString mode = args.value(2);
    const QString folder = args.value(3);
    const int killAt = args.value(4).toInt();
    DatabaseInstaller::setStepHook([killAt](int step) {
        if (step == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    if (mode == QLatin1String("recover")) {
        DatabaseInstaller::recoverInterrupted(folder);
        return 0;
    }
    DatabaseInstaller installer(folder);
    if (installer.install(args.value(5)) != DatabaseInstaller::Outcome::Installed)
        return 3;
    if (mode == QLatin1String("install-rollback")) {
        installer.rollBack();
        return 0;
    }
    return installer.commit() ? 0 : 4;
}

} // namespace

class TestUpdateJournal : public QObject
{
    Q_OBJECT

    QString m_folder;
    QString m_zip;
    Files m_old;
    Files m_new;

    // Runs a child; true when it was killed, false when it ran to its end.
    bool runChild(const QString &mode, int killAt)
    {
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({QStringLiteral("--child"), mode, m_folder, QString::number(killAt), m_zip});
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        if (!p.waitForFinished(60000))
            qFatal("child did not end");
        if (p.exitStatus() == QProcess::CrashExit)
            return true;
        if (p.exitCode() != 0)
            qFatal("child failed with %d", p.exitCode());
        return false;
    }

    void makeOldSet()
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        TestSupport::makeDatabase(m_folder + QStringLiteral("/vzdb.mdb"), 7, QStringLiteral("3.0"));
        writeFile(m_folder + QStringLiteral("/vzhelp/100.html"), "old 100");
        writeFile(m_folder + QStringLiteral("/vzhelp/101.html"), "old 101");
        writeFile(m_folder + QStringLiteral("/readme.txt"), "old readme");
        writeFile(m_folder + QStringLiteral("/vzdb.mdb-journal"), "");
    }

    // Which set the folder holds; fails on anything else.
    QString whichSet()
    {
        const Files now = snapshot(m_folder);
        if (now == m_old)
            return QStringLiteral("old");
        if (now == m_new)
            return QStringLiteral("new");
        qWarning("old: %s", qPrintable(describe(m_old)));
        qWarning("new: %s", qPrintable(describe(m_new)));
        qWarning("now: %s", qPrintable(describe(now)));
        return QStringLiteral("a mix");
    }

private slots:
    void initTestCase()
    {
        m_folder = TestSupport::root() + QStringLiteral("/installed");
        m_zip = TestSupport::root() + QStringLiteral("/update.zip");
        writeFile(m_zip, makeZip({{"vzhelp/", ""},
                                  {"vzhelp/100.html", "new 100"},
                                  {"vzhelp/101.html", "new 101"},
                                  {"vzhelp/105.html", "new 105"},
                                  {"extra/deep/new.txt", "new file in new folders"},
                                  {"readme.txt", "new readme"},
                                  {"vzdb.mdb", databaseBytes(11, QStringLiteral("3.1"))}}));
        // The two sets, as a run without a crash leaves them.
        makeOldSet();
        m_old = snapshot(m_folder);
        QVERIFY(!runChild(QStringLiteral("install"), -1));
        m_new = snapshot(m_folder);
        QVERIFY(m_new != m_old);
        QCOMPARE(m_new.value(QStringLiteral("vzhelp/105.html")), QByteArray("new 105"));
        QVERIFY(!m_new.contains(QStringLiteral("vzdb.mdb-journal")));
        QCOMPARE(
            TestSupport::query(m_folder + QStringLiteral("/vzdb.mdb"), QStringLiteral("SELECT VERSION FROM OPTIONS")),
            QStringList{QStringLiteral("3.1")});
        makeOldSet();
        QVERIFY(!runChild(QStringLiteral("install-rollback"), -1));
        QCOMPARE(whichSet(), QStringLiteral("old"));
    }

    // Killed at every step of the placement and the commit, then started again.
    void killedWhileInstalling()
    {
        QStringList outcomes;
        for (int step = 0;; ++step) {
            makeOldSet();
            const bool killed = runChild(QStringLiteral("install"), step);
            if (killed) {
                bool staging = false;
                for (const QString &name : QDir(m_folder).entryList(QDir::Dirs | QDir::Hidden))
                    staging = staging || name.startsWith(QLatin1String(".vzupdate-"));
                QVERIFY(staging);
            }
            DatabaseInstaller::recoverInterrupted(m_folder);
            const QString set = whichSet();
            QVERIFY2(set != QLatin1String("a mix"), qPrintable(QStringLiteral("killed at step %1").arg(step)));
            outcomes << set;
            if (!killed)
                break;
        }
        // Up to the commit the old set comes back; from the commit on the new one stays.
        QVERIFY(outcomes.size() > 10);
        const qsizetype firstNew = outcomes.indexOf(QStringLiteral("new"));
        QVERIFY(firstNew > 5);
        QCOMPARE(outcomes.count(QStringLiteral("new")), outcomes.size() - firstNew);
    }

    // Killed again while the next start puts the old set back, at every step of
    // that, for a crash at every step of the placement.
    void killedWhileRecovering()
    {
        int crashes = 0;
        for (int step = 0;; ++step) {
            makeOldSet();
            if (!runChild(QStringLiteral("install"), step))
                break;
            const Files crashed = snapshot(m_folder);
            for (int recoveryStep = 0;; ++recoveryStep) {
                if (recoveryStep > 0) {
                    // The same crashed state again.
                    QDir(m_folder).removeRecursively();
                    for (auto it = crashed.cbegin(); it != crashed.cend(); ++it) {
                        if (it.value() == "<folder>")
                            QDir().mkpath(m_folder + QLatin1Char('/') + it.key());
                        else
                            writeFile(m_folder + QLatin1Char('/') + it.key(), it.value());
                    }
                }
                const bool killed = runChild(QStringLiteral("recover"), recoveryStep);
                DatabaseInstaller::recoverInterrupted(m_folder);
                const QString set = whichSet();
                QVERIFY2(set != QLatin1String("a mix"),
                         qPrintable(QStringLiteral("placement step %1, recovery step %2").arg(step).arg(recoveryStep)));
                crashes += killed;
                if (!killed)
                    break;
            }
        }
        QVERIFY(crashes > 10);
    }

    // Staging folders left without a journal (a crash while unpacking) are removed;
    // a link of that name is not followed.
    void staleStagingFoldersRemoved()
    {
        makeOldSet();
        writeFile(m_folder + QStringLiteral("/.vzupdate-aaaaaa/item0"), "half unpacked");
        writeFile(m_folder + QStringLiteral("/.vzupdate-bbbbbb/journal.tmp"), "{");
        const QString outside = TestSupport::root() + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/keep.txt"), "keep");
        QVERIFY(QFile::link(outside, m_folder + QStringLiteral("/.vzupdate-cccccc")));
        DatabaseInstaller::recoverInterrupted(m_folder);
        QFile::remove(m_folder + QStringLiteral("/.vzupdate-cccccc"));
        QCOMPARE(whichSet(), QStringLiteral("old"));
        QCOMPARE(fileBytes(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    // The program itself recovers at start-up, before it opens the database.
    void startUpRecovers()
    {
        makeOldSet();
        QVERIFY(runChild(QStringLiteral("install"), 9));
        QVERIFY(snapshot(m_folder) != m_old);
        const QString exe = m_folder + QStringLiteral("/vantorZARNE");
        QVERIFY(QFile::copy(TestSupport::programExecutable(), exe));
        m_old[QStringLiteral("vantorZARNE")] = fileBytes(exe);

        const QString home = TestSupport::root() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProgram(exe);
        p.start();
        QVERIFY(p.waitForStarted());
        // Recovered once the database is open: the exclusive lock keeps others out.
        // A program built with the sanitizers, on a machine busy with the other
        // tests, may take a while to get there.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestSupport::query(m_folder + QStringLiteral("/vzdb.mdb"), QStringLiteral("SELECT VERSION FROM OPTIONS"))
                .value(0)
                .startsWith(QLatin1String("<error")),
            60000);
        p.kill();
        p.waitForFinished();
        m_old.remove(QStringLiteral("vzdb.mdb-journal"));
        Files now = snapshot(m_folder);
        now.remove(QStringLiteral("vzdb.mdb-journal"));
        QCOMPARE(describe(now), describe(m_old));
        m_old = snapshot(m_folder);
        QVERIFY(QFile::remove(exe));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(app.arguments());
    }
    TestSupport::Process process;
    QApplication app(argc, argv);
    TestSupport::initApplication();
    TestUpdateJournal tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_update_journal.moc"
