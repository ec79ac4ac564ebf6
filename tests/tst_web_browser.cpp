/*
 * Builds a test database, loads it into a database cluster behind the web server, and lets a Node
 * script check the page against what the desktop window shows. The expected cards are read from
 * the desktop grid and handed to the script in a JSON file, with the server's address and the
 * browser's path. While the script runs, its output is watched for a marker, on which a row is
 * updated in the cluster and the script is told so through its standard input.
 */
#include "PgCluster.h"
#include "SearchFixture.h"
#include "ServerDirectory.h"
#include "TestSupport.h"
#include "ViewFixture.h"
#include "WebServerProcess.h"

#include "components/CMyEdit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
// These go into quoted SQL below without escaping, so a name here must not contain an apostrophe.
// "Ivanov Ivan" is also the row the UPDATE looks for by its exact spelling, so the two have to
// change together.
const char *const ExtraNames[] = {"<script>alert(1)</script> Скриптов",
                                  "Ёлкин Ёж Ёжикович",
                                  "ёлкина Анна Петровна",
                                  "Елкин Борис Ильич",
                                  "Ivanov Ivan",
                                  "ivanova Irina"};
// As many cards as the page shows at once.
constexpr int Shown = 20;
} // namespace

// vzweb's page in a real browser (Debian's chromium, headless, driven by
// tests/web/page.mjs through puppeteer-core), over a directory on a server: the
// cards for typed letters are the people the desktop's quick search shows for
// them, a change on the server reaches the open page, the form works without
// JavaScript, and axe finds nothing to report.
class TestWebBrowser : public QObject
{
    Q_OBJECT

private slots:
    void thePageInABrowser()
    {
        const QString scripts = QStringLiteral(VZ_SOURCE_DIR "/tests/web");
        QVERIFY2(QFile::exists(scripts + QStringLiteral("/node_modules/puppeteer-core/package.json")),
                 "the browser tests' tools are missing: run `npm ci` in tests/web (./test.sh does)");
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        QVERIFY2(!node.isEmpty() && !chromium.isEmpty(), "node and chromium (Debian packages) are needed");

        const QString fixture = TestSupport::root() + QStringLiteral("/browser.mdb");
        TestSupport::makeDatabase(fixture, 2745);
        for (const char *n : ExtraNames)
            QVERIFY(TestSupport::exec(fixture, QStringLiteral("INSERT INTO ZARNE (NAME, FAK, TELEPHONE, EMAIL, URL) "
                                                              "VALUES ('%1', 'ФИТ', '(495) 111-22-33', "
                                                              "'x@tu.example', 'https://staff.tu.example/x')")
                                                   .arg(QString::fromUtf8(n))));
        // Declared before the web server, so it is destroyed after it, even when a failed check
        // returns early.
        PgCluster cluster;
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QVERIFY2(cluster.createDatabase(), qPrintable(cluster.error()));
        QString error;
        QVERIFY2(ServerDirectory::copyFile(fixture, cluster.uri(), &error), qPrintable(error));
        WebServerProcess web;
        QVERIFY2(web.start(cluster.uri()), qPrintable(web.log()));

        // What the desktop's quick search shows for each case, typed into its box.
        QJsonArray cases;
        {
            // The window gets its own copy of the fixture, and the inner block destroys it before
            // the browser script starts.
            ViewFixture::Window w(-1, [&](const QString &path) { QFile::copy(fixture, path); });
            auto *box = static_cast<CMyEdit *>(w.view()->quickSearchBox());
            box->setFocus();
            for (const QString &letters : {QStringLiteral("Ив"), QStringLiteral("ив"), QStringLiteral("Ё"),
                                           QStringLiteral("ел"), QStringLiteral("Ivan"), QStringLiteral("<")}) {
                box->lineEdit()->clear();
                SearchFixture::type(box, letters);
                QJsonArray names;
                int found = 0;
                for (int r = 1; r < w.grid().RowCount(); ++r) {
                    if (w.grid().CellText(r, 1).isEmpty())
                        continue;
                    // The count goes on after the list is full: with 35 matching rows, found ends
                    // at 35 while names holds the first 20 in grid order.
                    if (found++ < Shown)
                        names.append(w.grid().CellText(r, 2));
                }
                // A case that matches nobody would give the page an empty list to agree with and
                // prove little.
                QVERIFY(found > 0);
                cases.append(QJsonObject{{"letters", letters},
                                         {"names", names},
                                         {"found", found},
                                         {"total", 2745 + int(std::size(ExtraNames))}});
            }
        }
        const QString shots = qEnvironmentVariable("VZ_WEB_SHOTS");
        // The new name under "change" has to equal the one written by the UPDATE below. The cases
        // were collected before that change, so they still expect the old name.
        const QJsonObject config{
            {"url", web.url()},
            {"chromium", chromium},
            {"cases", cases},
            {"shots", shots},
            {"change", QJsonObject{{"letters", "Ivan"}, {"name", QStringLiteral("Ivanov Ivan Изменённый")}}}};
        const QString configFile = TestSupport::root() + QStringLiteral("/browser.json");
        QFile f(configFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(config).toJson());
        f.close();

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PUPPETEER_SKIP_DOWNLOAD"), QStringLiteral("1"));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(scripts);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(node, {scripts + QStringLiteral("/page.mjs"), configFile});
        QVERIFY(run.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer t;
        t.start();
        bool changed = false;
        // Each turn waits at most 100 ms for output, so the loop also notices the exit of the
        // process and the limit of four minutes.
        while (run.state() != QProcess::NotRunning && t.elapsed() < 240000) {
            run.waitForReadyRead(100);
            output += run.readAll();
            // The search runs over the whole output so far, since the marker may arrive split
            // between two reads. The flag keeps the change from being made again on later turns.
            if (!changed && output.contains("change now")) {
                changed = true;
                QVERIFY2(cluster.exec(QStringLiteral("UPDATE zarne SET name = 'Ivanov Ivan Изменённый' "
                                                     "WHERE name = 'Ivanov Ivan'")),
                         qPrintable(cluster.error()));
                // Sent after the UPDATE has been reported successful, so the script can take it as
                // the sign that the new name is in the database.
                run.write("done\n");
            }
        }
        output += run.readAll();
        if (run.state() != QProcess::NotRunning) {
            // Asked first, so that it closes its browser; then made to.
            run.terminate();
            if (!run.waitForFinished(10000))
                run.kill();
            run.waitForFinished(5000);
        }
        qInfo().noquote() << QString::fromUtf8(output);
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 0, "the browser checks failed (see above)");
        QVERIFY(output.contains("0 failed"));
    }
};

VZ_TEST_MAIN(TestWebBrowser)
#include "tst_web_browser.moc"
