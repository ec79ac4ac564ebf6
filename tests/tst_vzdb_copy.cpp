// vzdb-copy, the built tool run as a user runs it: a directory moved from a file
// to a server and back is the same directory, value for value; a copy that fails
// leaves the target exactly as it was; roles get the rights asked for; no
// password is ever taken in a URI or printed.
#include "ChangeListener.h"
#include "DirectoryDump.h"
#include "PgCluster.h"
#include "TestSupport.h"
#include "data/DatabaseCheck.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <libpq-fe.h>

namespace {

// exitCode stays -1 when the tool could not be started, ran too long or crashed, so a comparison
// with 0, 1 or 2 fails then instead of passing by chance.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and gathers what it said. The arguments go to the process as they are,
// with no shell between, so a libpq keyword string with spaces and quotes arrives as one argument.
Run vzdbCopy(const QStringList &args)
{
    QProcess p;
    p.setProgram(TestSupport::buildDir() + QStringLiteral("/vzdb-copy"));
    p.setArguments(args);
    p.start();
    Run r;
    // waitForFinished is false both for a process that never started and for one still running
    // after 120 seconds; a crash does finish, but not with NormalExit. All three give back the
    // untouched Run, with -1 and empty texts.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    // Decoded by the locale's encoding: the Cyrillic messages the cases compare with match only
    // where the tool writes in that same encoding.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Only puts the name together. Files under the root outlive the case that made them, so a case
// that needs a new file removes the old one itself.
QString path(const QString &name)
{
    return TestSupport::root() + QLatin1Char('/') + name;
}

// A directory with what a copy could get wrong: NULL beside empty texts, the
// characters that separate COPY's fields and rows, a backslash, a text of exactly
// 255 characters, ids with gaps and a high one.
QString makeSource(const QString &name, int records)
{
    const QString file = path(name);
    // copyReplacesTheTargetsRows makes bigger.mdb once for each of its data rows, so a file of
    // that name may be there already.
    QFile::remove(file);
    // The version text keeps the number asked for, not the number left below: 300 gives "3.1
    // [300]", which rolesGetWhatTheyWereGranted reads back from the server although 299 records
    // remain.
    TestSupport::makeDatabase(file, records, QStringLiteral("3.1 [%1]").arg(records), QStringLiteral("Спасибо кафедре"),
                              true);
    // 255 letters Ж are 510 bytes in UTF-8, so a limit counted in bytes instead of characters
    // would refuse this text.
    const QString longText = QString(255, QChar(0x0416));
    // The counts the cases expect come from here: two records deleted and one inserted turn 300
    // into 299 and 40 into 39. ID 15 gets both a NULL comment and an empty URL. The \\N in the C++
    // text is a backslash and an N in the record, which is how COPY's text format writes NULL, so
    // it must come back as text.
    const bool ok = TestSupport::exec(
        file, QStringLiteral("UPDATE ZARNE SET COMMENT = NULL WHERE ID % 3 = 0;"
                             "UPDATE ZARNE SET URL = '' WHERE ID % 5 = 0;"
                             "UPDATE ZARNE SET COMMENT = 'таб\tперевод\nстроки\r\\N обратная \\ черта' WHERE ID = 7;"
                             "UPDATE ZARNE SET NAME = '%1' WHERE ID = 8;"
                             "DELETE FROM ZARNE WHERE ID IN (10, 11);"
                             "INSERT INTO ZARNE (ID, NAME, EMAIL) VALUES (5000, 'Последняя запись', NULL);")
                  .arg(longText));
    // QVERIFY is made for void test functions; here the whole run ends, because a case working on
    // a half-made source would prove nothing.
    if (!ok)
        qFatal("makeSource %s", qPrintable(file));
    return file;
}

// The server's answer to one statement as `user`: its first value, or
// "ERROR <state>".
QString valueAs(const QString &uri, const char *sql)
{
    // A failed connection needs no branch of its own: PQexec then gives a null result, which libpq
    // reads as a fatal error without a state, and the answer is "ERROR " with nothing after it.
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    PGresult *r = PQexec(conn, sql);
    QString result;
    // A statement that succeeds without rows, such as an UPDATE without RETURNING, gives an empty
    // string, and so does a NULL value. A case that must tell these apart has to ask for something
    // visible.
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        result = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
        result = QStringLiteral("ERROR ") + QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    // PQgetvalue points into the result, so the text is copied into a QString before the result is
    // cleared. Each call closes its own connection and leaves no session open in the database.
    PQclear(r);
    PQfinish(conn);
    return result;
}

// Hidden files are listed too, so a temporary file with a leading dot is noticed. The order by
// name lets two listings be compared directly; folders are not listed.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The cluster and the source file are made once and shared. A case makes the databases it needs by
// name, and the same name is asked for again by further data rows, so createDatabase has to
// succeed for a name it has already made.
class TestVzdbCopy : public QObject
{
    Q_OBJECT
    PgCluster cluster;
    // The cases only read this file; a broken source is made from a copy of it. Changing it in one
    // case would upset the counts in the others.
    QString source;

private slots:
    // Qt Test runs this before the cases and skips them all when it fails, so a missing tool or a
    // cluster that does not start is reported once.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(TestSupport::buildDir() + QStringLiteral("/vzdb-copy")),
                 qPrintable(TestSupport::buildDir()));
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        // Roles belong to the whole PostgreSQL cluster and not to one database, so making them
        // once serves all the databases made later.
        QVERIFY2(cluster.createRole(QStringLiteral("vzreader")), qPrintable(cluster.error()));
        QVERIFY2(cluster.createRole(QStringLiteral("vzeditor")), qPrintable(cluster.error()));
        source = makeSource(QStringLiteral("source.mdb"), 300);
    }

    // The order matters: both copies are compared with the original first, and only then are rows
    // added and changed on the server.
    void bothWaysGiveTheSameDirectory()
    {
        QVERIFY(cluster.createDatabase(QStringLiteral("both")));
        const QString server = cluster.uri(QStringLiteral("both"));
        const QString back = path(QStringLiteral("back.mdb"));
        QFile::remove(back);
        const QStringList original = DirectoryDump::ofFile(source);
        // 299 is the number of records in the source. Checking the size first keeps two empty
        // dumps from passing as equal further down.
        QCOMPARE(original.size(), 299 + 1 + 1 + 1);

        // Opened before the copy, because PostgreSQL delivers a notification only to sessions that
        // are already listening when it is sent.
        ChangeListener listener(server);
        const Run up = vzdbCopy({source, server});
        QCOMPARE(up.exitCode, 0);
        QCOMPARE(up.out, QStringLiteral("скопировано записей: 299\n"));
        // Making the schema says nothing of the server's notices.
        QCOMPARE(up.err, QString());
        QCOMPARE(DirectoryDump::ofServer(server), original);
        // Clients are told to read everything again, not record after record.
        const QStringList told = listener.take();
        // One "reload" or several will do, but nothing else: a list of "reload" and "update 1" has
        // a count of 1 and a size of 2, and fails.
        QVERIFY2(!told.isEmpty() && told.count(QStringLiteral("reload")) == told.size(), qPrintable(told.join(',')));

        const Run down = vzdbCopy({server, back});
        QCOMPARE(down.exitCode, 0);
        QCOMPARE(down.out, QStringLiteral("скопировано записей: 299\n"));
        // Compared with the dump of the first file and not of the server, so a value lost on
        // either leg shows.
        QCOMPARE(DirectoryDump::ofFile(back), original);
        // A file the program takes as its own.
        QVERIFY2(DatabaseCheck::of(back).ok, qPrintable(DatabaseCheck::of(back).reason));
        QCOMPARE(filesIn(TestSupport::root()).filter(QStringLiteral("vzcopy")), QStringList());

        // A record added on the server afterwards gets an id past every copied one.
        QCOMPARE(valueAs(server, "INSERT INTO zarne (name) VALUES ('Новая') RETURNING id"), QStringLiteral("5001"));
        // And the per-row trigger is on again.
        ChangeListener after(server);
        valueAs(server, "UPDATE zarne SET name = 'x' WHERE id = 1");
        QCOMPARE(after.take(), QStringList{QStringLiteral("update 1")});
    }

    void copyReplacesTheTargetsRows_data()
    {
        QTest::addColumn<bool>("toServer");
        QTest::newRow("server") << true;
        QTest::newRow("file") << false;
    }

    // The target is filled twice. The first copy leaves 39 records, id 5000 among them; the second
    // brings 5. Rows merely added or overwritten by id would leave some of the 39 behind, and the
    // dump would differ from that of the smaller file.
    void copyReplacesTheTargetsRows()
    {
        QFETCH(bool, toServer);
        QVERIFY(cluster.createDatabase(QStringLiteral("replace")));
        const QString server = cluster.uri(QStringLiteral("replace"));
        const QString bigger = makeSource(QStringLiteral("bigger.mdb"), 40);
        const QString smaller = path(QStringLiteral("smaller.mdb"));
        TestSupport::makeDatabase(smaller, 5, QStringLiteral("1.0 [5]"));
        const QString target = toServer ? server : path(QStringLiteral("replaced.mdb"));
        // For the server row the target is a URI that names no file, so this does nothing there.
        QFile::remove(target);
        QCOMPARE(vzdbCopy({bigger, target}).exitCode, 0);
        const Run r = vzdbCopy({smaller, target});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("скопировано записей: 5\n"));
        const QStringList now = toServer ? DirectoryDump::ofServer(target) : DirectoryDump::ofFile(target);
        QCOMPARE(now, DirectoryDump::ofFile(smaller));
    }

    void aFailureLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<QString>("target"); // "server", "file" or "new file"
        // SQL run on a copy of the source to spoil it; "<garbage>" instead asks for a file that is
        // no database at all.
        QTest::addColumn<QString>("sourceSql");
        // Options put before the two places on the command line.
        QTest::addColumn<QStringList>("extra");
        // A part of the expected error, not the whole of it; the failing record or place may be
        // named around it.
        QTest::addColumn<QString>("message");

        // One character more than the longest text makeSource puts in, so the two together pin the
        // limit: 255 is copied, 256 is refused.
        const QString tooLong =
            QStringLiteral("UPDATE ZARNE SET KAFEDRA = '%1' WHERE ID = 3").arg(QString(256, QChar(0x0444)));
        QTest::newRow("a text over 255 characters, server")
            << "server" << tooLong << QStringList() << "поле KAFEDRA длиной 256 символов";
        QTest::newRow("a text over 255 characters, file")
            << "file" << tooLong << QStringList() << "поле KAFEDRA длиной 256 символов";
        QTest::newRow("a text over 255 characters, new file")
            << "new file" << tooLong << QStringList() << "поле KAFEDRA длиной 256 символов";
        QTest::newRow("a source that is not a database, server")
            << "server"
            << "<garbage>" << QStringList() << "не является базой данных";
        QTest::newRow("a source that is not a database, new file")
            << "new file"
            << "<garbage>" << QStringList() << "не является базой данных";
        QTest::newRow("a source without a column")
            << "server"
            << "ALTER TABLE ZARNE DROP COLUMN PREDMET" << QStringList() << "ZARNE не читается";
        QTest::newRow("a source without OPTIONS") << "file"
                                                  << "DROP TABLE OPTIONS" << QStringList() << "OPTIONS не читается";
        // Leaves 98 records, ids 1 to 100 without 10 and 11. The server target holds 299 before,
        // so rows that were not rolled back could not be mistaken for the old ones.
        const QString fewer = QStringLiteral("DELETE FROM ZARNE WHERE ID > 100");
        // The rows are already in when the grant fails: all of it goes back.
        QTest::newRow("a role that does not exist")
            << "server" << fewer << QStringList{QStringLiteral("--editors"), QStringLiteral("nobody_here")}
            << "роли nobody_here не дано право изменения";
        // The source itself is good here, so the option alone has to cause the refusal.
        QTest::newRow("roles for a file")
            << "file" << fewer << QStringList{QStringLiteral("--readers"), QStringLiteral("vzreader")}
            << "только на сервере";
    }

    // Each row fills the target, notes its contents and the files beside it, spoils a source, runs
    // the tool and then compares everything with the notes.
    void aFailureLeavesTheTargetAsItWas()
    {
        QFETCH(QString, target);
        QFETCH(QString, sourceSql);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);

        QString to;
        const QString folder = path(QStringLiteral("failing"));
        // Emptied for each row, so the listing below holds only what this row has made.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        if (target == QLatin1String("server")) {
            QVERIFY(cluster.createDatabase(QStringLiteral("failing")));
            to = cluster.uri(QStringLiteral("failing"));
            // The target gets its tables and 299 records from the good source, so a failure has
            // something to damage.
            QCOMPARE(vzdbCopy({source, to}).exitCode, 0);
        } else {
            to = folder + QStringLiteral("/target.mdb");
            if (target == QLatin1String("file"))
                TestSupport::makeDatabase(to, 12, QStringLiteral("2.0 [12]"));
        }
        const QStringList before =
            target == QLatin1String("server") ? DirectoryDump::ofServer(to) : DirectoryDump::ofFile(to);
        // For "new file" this listing is the check that counts: the contents are not compared
        // afterwards, and a target made in spite of the error would appear as a new name.
        const QStringList filesBefore = filesIn(folder);

        const QString from = path(QStringLiteral("broken.mdb"));
        // QFile::copy refuses to overwrite, so the file spoiled by the row before has to go first.
        QFile::remove(from);
        if (sourceSql == QLatin1String("<garbage>")) {
            // The file is closed, and so written out, when f goes out of scope at the end of this
            // block, before the tool reads it.
            QFile f(from);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        } else {
            QVERIFY(QFile::copy(source, from));
            if (!sourceSql.isEmpty())
                QVERIFY(TestSupport::exec(from, sourceSql));
        }

        const Run r = vzdbCopy(extra + QStringList{from, to});
        // 1 is a copy that was tried or refused, 2 a command line that cannot be understood, as
        // usage() checks. Roles asked for a file target count as the first.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QLatin1String("vzdb-copy: ")) && r.err.contains(message), qPrintable(r.err));
        if (target == QLatin1String("server"))
            QCOMPARE(DirectoryDump::ofServer(to), before);
        else if (target == QLatin1String("file"))
            QCOMPARE(DirectoryDump::ofFile(to), before);
        // Nothing half-made is left beside it, and a new target is not made at all.
        QCOMPARE(filesIn(folder), filesBefore);
        // Reached only by the row with the unknown role. A count straight from the server does not
        // depend on DirectoryDump: 299 means the old rows, 98 would mean the new ones stayed.
        if (target == QLatin1String("server") && !extra.isEmpty())
            QCOMPARE(valueAs(cluster.uri(QStringLiteral("failing")), "SELECT count(*) FROM zarne"),
                     QStringLiteral("299"));
    }

    // Each role connects under its own name and tries what it may and may not do. 42501 is
    // PostgreSQL's state for insufficient privilege, so a statement failing for another reason
    // does not pass as a refusal.
    void rolesGetWhatTheyWereGranted()
    {
        QVERIFY(cluster.createDatabase(QStringLiteral("granted")));
        const Run r = vzdbCopy({QStringLiteral("--readers"), QStringLiteral("vzreader"), QStringLiteral("--editors"),
                                QStringLiteral("vzeditor"), source, cluster.uri(QStringLiteral("granted"))});
        QCOMPARE(r.exitCode, 0);
        const QString reader = cluster.uri(QStringLiteral("granted"), QStringLiteral("vzreader"));
        const QString editor = cluster.uri(QStringLiteral("granted"), QStringLiteral("vzeditor"));
        QCOMPARE(valueAs(reader, "SELECT count(*) FROM zarne"), QStringLiteral("299"));
        QCOMPARE(valueAs(reader, "SELECT version FROM options"), QStringLiteral("3.1 [300]"));
        QCOMPARE(valueAs(reader, "UPDATE zarne SET name = 'x' WHERE id = 1"), QStringLiteral("ERROR 42501"));
        QCOMPARE(valueAs(reader, "DELETE FROM zarne"), QStringLiteral("ERROR 42501"));
        // WHERE and RETURNING read columns, and PostgreSQL asks for the right to SELECT for that,
        // so this passes only if an editor may read as well as change.
        QCOMPARE(valueAs(editor, "UPDATE zarne SET name = 'Правка' WHERE id = 1 RETURNING name"),
                 QStringLiteral("Правка"));
        // No id is given, so the editor must also be able to draw the next one, again the one
        // after 5000.
        QCOMPARE(valueAs(editor, "INSERT INTO zarne (name) VALUES ('Новая') RETURNING id"), QStringLiteral("5001"));
        // TRUNCATE is a right of its own in PostgreSQL, apart from DELETE, and editors do not get
        // it.
        QCOMPARE(valueAs(editor, "TRUNCATE zarne"), QStringLiteral("ERROR 42501"));
    }

    void aLongCopySaysHowFarItIs_data()
    {
        QTest::addColumn<bool>("viaServer");
        QTest::newRow("file to file") << false;
        // Rows go to the server in several blocks of COPY data.
        QTest::newRow("file to server to file") << true;
    }

    void aLongCopySaysHowFarItIs()
    {
        QFETCH(bool, viaServer);
        const QString big = path(QStringLiteral("big.mdb"));
        // Both data rows read the same 6000 records and do not change them, so the file is made
        // once.
        if (!QFile::exists(big))
            TestSupport::makeDatabase(big, 6000, QStringLiteral("4.0 [6000]"));
        const QString copied = path(QStringLiteral("big-copy.mdb"));
        QFile::remove(copied);
        QVERIFY(cluster.createDatabase(QStringLiteral("big")));
        const QString server = cluster.uri(QStringLiteral("big"));
        const Run r = vzdbCopy({big, viaServer ? server : copied});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("скопировано записей: 6000\n"));
        // Nine lines are expected, for 10 to 90 percent. The end is told by the count on standard
        // output, not by a line for 100.
        QStringList tenths;
        for (int t = 1; t <= 9; ++t)
            tenths << QStringLiteral("vzdb-copy: %1 %").arg(t * 10);
        QStringList seen;
        // Keeps the first three words of a line, as in "vzdb-copy: 50 %", and drops the counts
        // after them. As the lists are compared whole, a tenth that is missing, repeated or out of
        // order fails.
        for (const QString &line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen << line.section(QLatin1Char(' '), 0, 2);
        QCOMPARE(seen, tenths);
        QVERIFY(r.err.contains(QStringLiteral("(3000 из 6000)")));
        // The tool has filled only the server so far; the second copy makes the file, so that the
        // comparison below serves both data rows.
        if (viaServer) {
            QCOMPARE(DirectoryDump::ofServer(server), DirectoryDump::ofFile(big));
            QCOMPARE(vzdbCopy({server, copied}).exitCode, 0);
        }
        QCOMPARE(DirectoryDump::ofFile(copied), DirectoryDump::ofFile(big));
        // A short copy says nothing but its count.
        QFile::remove(copied);
        // 299 records are too few for progress lines, and standard error must stay empty.
        const Run small = vzdbCopy({source, copied});
        QCOMPARE(small.err, QString());
    }

    void noPasswordIsTakenOrPrinted_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("asTarget");
        // The host is a folder for a Unix socket, and its slashes would end the host part of a
        // URI, so they are percent-encoded.
        const QString host = QString::fromLatin1(QUrl::toPercentEncoding(cluster.socketFolder()));
        const QString port = QString::number(cluster.port());
        // Both values go in with one call of arg. In a chain, the %2F of the encoded folder, once
        // inserted, would be taken by the second call for the place of the port.
        QTest::newRow("user:password@ target")
            << QStringLiteral("postgresql://vzadmin:Sekret-42@%1:%2/vzdb").arg(host, port) << true;
        QTest::newRow("user:password@ source")
            << QStringLiteral("postgresql://vzadmin:Sekret-42@%1:%2/vzdb").arg(host, port) << false;
        QTest::newRow("password parameter")
            << QStringLiteral("postgresql://vzadmin@%1:%2/vzdb?password=Sekret-42").arg(host, port) << true;
        // A keyword string is no URI, so the folder stands in it unencoded.
        QTest::newRow("a keyword string with a password")
            << QStringLiteral("host=%1 port=%2 dbname=vzdb user=vzadmin password=Sekret-42")
                   .arg(cluster.socketFolder(), port)
            << true;
        QTest::newRow("a keyword string with a password, source")
            << QStringLiteral("host=%1 port=%2 dbname=vzdb password='Sekret-42'").arg(cluster.socketFolder(), port)
            << false;
        // The closing quote is missing, so libpq cannot split this string into its keywords, and
        // the password must be kept out of the message all the same.
        QTest::newRow("a keyword string libpq does not understand")
            << QStringLiteral("host=%1 port=%2 dbname=vzdb password='Sekret-42").arg(cluster.socketFolder(), port)
            << true;
        QTest::newRow("a URI libpq does not understand")
            << QStringLiteral("postgresql://vzadmin:Sekret-42@%1:%2/vzdb?nonsense=1").arg(host, port) << true;
    }

    void noPasswordIsTakenOrPrinted()
    {
        QFETCH(QString, uri);
        QFETCH(bool, asTarget);
        // The database exists, so the refusal cannot come from its absence.
        QVERIFY(cluster.createDatabase(QStringLiteral("vzdb")));
        const QString file = path(QStringLiteral("pw.mdb"));
        QFile::remove(file);
        const Run r = vzdbCopy(asTarget ? QStringList{source, uri} : QStringList{uri, file});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(!r.err.contains(QLatin1String("Sekret")) && !r.out.contains(QLatin1String("Sekret")),
                 qPrintable(r.err));
        // The message has to name the place where libpq looks for passwords itself.
        QVERIFY2(r.err.contains(QLatin1String("~/.pgpass")), qPrintable(r.err));
        QVERIFY(!QFile::exists(file));
        // to_regclass gives NULL for a table that does not exist, so "t" means that no directory
        // was begun on the server before the refusal.
        QCOMPARE(valueAs(cluster.uri(), "SELECT to_regclass('zarne') IS NULL"), QStringLiteral("t"));
    }

    // A libpq keyword string names a server as a URI does: the directory goes
    // there and back, and no file is made under the string's name.
    void aKeywordStringIsAServer()
    {
        QVERIFY(cluster.createDatabase(QStringLiteral("vzdb")));
        const QString keywords =
            QStringLiteral("host=%1 port=%2 dbname=vzdb user=vzadmin").arg(cluster.socketFolder()).arg(cluster.port());
        const Run there = vzdbCopy({source, keywords});
        QVERIFY2(there.exitCode == 0, qPrintable(there.err));
        QCOMPARE(DirectoryDump::ofServer(cluster.uri()), DirectoryDump::ofFile(source));
        const QString back = path(QStringLiteral("back.mdb"));
        QFile::remove(back);
        const Run r = vzdbCopy({keywords, back});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(DirectoryDump::ofFile(back), DirectoryDump::ofFile(source));
        // The tool inherits the test's current folder, so a file made by taking the string for a
        // relative name would turn up here.
        QVERIFY(QDir(QDir::currentPath()).entryList({QStringLiteral("host=*")}).isEmpty());
    }

    void aServerThatCannotServeIsNamedWithoutSecrets_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("asTarget");
        QTest::addColumn<QString>("message");
        // %1 and %2 stay in the text until the test puts in the socket folder and the port.
        QTest::newRow("no such database")
            << "nosuchdb" << true << "не удаётся подключиться к серверу vzadmin@%1:%2/nosuchdb";
        QTest::newRow("no directory in it") << "emptydb" << false << "на сервере vzadmin@%1:%2/emptydb нет таблиц";
    }

    void aServerThatCannotServeIsNamedWithoutSecrets()
    {
        QFETCH(QString, database);
        QFETCH(bool, asTarget);
        QFETCH(QString, message);
        // Made for both rows and left without tables; "nosuchdb" is not made at all, which is the
        // point of its row.
        QVERIFY(cluster.createDatabase(QStringLiteral("emptydb")));
        const QString uri = QStringLiteral("postgresql://vzadmin@%1:%2/%3")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(cluster.socketFolder())),
                                     QString::number(cluster.port()), database);
        const QString file = path(QStringLiteral("unserved.mdb"));
        QFile::remove(file);
        const Run r = vzdbCopy(asTarget ? QStringList{source, uri} : QStringList{uri, file});
        QCOMPARE(r.exitCode, 1);
        // The folder is expected unencoded, although the URI had it percent-encoded: the message
        // names the server from its parsed parts and does not repeat the argument.
        QVERIFY2(r.err.contains(message.arg(cluster.socketFolder(), QString::number(cluster.port()))),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(file));
    }

    // The named files do not exist and need not: these command lines are to be refused with code 2
    // for their form, where a failed copy gives 1.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("one place") << QStringList{QStringLiteral("a.mdb")};
        QTest::newRow("three places") << QStringList{QStringLiteral("a.mdb"), QStringLiteral("b.mdb"),
                                                     QStringLiteral("c.mdb")};
        QTest::newRow("a role without a name")
            << QStringList{QStringLiteral("a.mdb"), QStringLiteral("b.mdb"), QStringLiteral("--readers")};
        QTest::newRow("an unknown option")
            << QStringList{QStringLiteral("--all"), QStringLiteral("a.mdb"), QStringLiteral("b.mdb")};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        const Run r = vzdbCopy(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(QLatin1String("usage: vzdb-copy")));
        QCOMPARE(vzdbCopy({QStringLiteral("--help")}).exitCode, 0);
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the output of moc is included after
// it; without that its meta-object would not be linked.
VZ_TEST_MAIN(TestVzdbCopy)
#include "tst_vzdb_copy.moc"
