// The directory's shape on a PostgreSQL server: what the schema refuses, what its
// trigger tells listening clients, and what the granted roles may do.
#include "ChangeListener.h"
#include "PgCluster.h"
#include "data/ServerSchema.h"

#include <QTest>
#include <libpq-fe.h>

namespace {

// Holds one libpq session for as long as the object lives: the constructor connects, the
// destructor finishes. The tests build it in place and pass only the raw conn to ServerSchema, so
// the handle keeps a single owner.
struct Connection
{
    // PQconnectdb waits until the attempt ends and hands back a handle even when it failed, so
    // ok() has to look at the status.
    explicit Connection(const QString &uri) : conn(PQconnectdb(uri.toUtf8().constData())) {}
    ~Connection() { PQfinish(conn); }
    bool ok() const { return PQstatus(conn) == CONNECTION_OK; }
    // The statement's first value, or the server's error as "ERROR: <state>".
    QString value(const char *sql, const std::vector<QByteArray> &params = {})
    {
        // These pointers borrow the bytes held by params, which outlives the call below.
        std::vector<const char *> values;
        for (const QByteArray &p : params)
            values.push_back(p.constData());
        // With no parameter types given the server infers them, so an id sent as text can be
        // compared with the id column. The lengths may be null because text parameters end at
        // their null byte, and the last 0 asks for text results.
        PGresult *r = PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        QString result;
        // A command without rows and a query that finds none both give an empty string, so empty
        // means no error. With no connection there is no state either, and the result is just
        // "ERROR: ".
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
            result = QString::fromUtf8(PQgetvalue(r, 0, 0));
        else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            result = QStringLiteral("ERROR: ") + QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
        return result;
    }
    // Notifications on channels this connection listens to, waiting up to a few
    // seconds for the first.
    QStringList notifications() { return takeNotifications(conn, 50, 0); }
    PGconn *conn;
};

} // namespace

class TstServerSchema : public QObject
{
    Q_OBJECT
    PgCluster cluster;

private slots:
    void initTestCase()
    {
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QVERIFY2(cluster.createDatabase(), qPrintable(cluster.error()));
        Connection admin(cluster.uri());
        QVERIFY(admin.ok());
        QVERIFY(!ServerSchema::exists(admin.conn));
        QString error;
        QVERIFY2(ServerSchema::create(admin.conn, &error), qPrintable(error));
        // Creating again changes nothing and fails nothing.
        QVERIFY2(ServerSchema::create(admin.conn, &error), qPrintable(error));
        QVERIFY(ServerSchema::exists(admin.conn));
    }

    void columnsInTheFilesOrder()
    {
        Connection admin(cluster.uri());
        QCOMPARE(
            admin.value("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                        "information_schema.columns WHERE table_name = 'zarne'"),
            QStringLiteral("name,kafedra,fak,work,zvanie,data_born,aducation,telephone,id,email,url,comment,predmet"));
    }

    void textsOverTheLimitAreRefused()
    {
        Connection admin(cluster.uri());
        const QByteArray limit = QString(255, QChar(0x0416)).toUtf8(); // 255 Cyrillic letters, 510 bytes
        const QByteArray over = QString(256, QLatin1Char('a')).toUtf8();
        QVERIFY(!admin.value("INSERT INTO zarne(name) VALUES ($1) RETURNING id", {limit})
                     .startsWith(QLatin1String("ERROR")));
        QCOMPARE(admin.value("INSERT INTO zarne(name) VALUES ($1) RETURNING id", {over}),
                 QStringLiteral("ERROR: 22001"));
    }

    void everyChangeIsAnnounced()
    {
        Connection admin(cluster.uri());
        Connection listener(cluster.uri());
        // Listening has to start before the first change, since PostgreSQL doesn't deliver earlier
        // notifications to a late listener.
        QVERIFY(listener.value("LISTEN vz_changes").isEmpty());
        const QString id = admin.value("INSERT INTO zarne(name) VALUES ('Иванов') RETURNING id");
        // Comparing the whole list also catches a change announced twice.
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("insert ") + id});
        admin.value("UPDATE zarne SET fak = 'ФИТ' WHERE id = $1", {id.toUtf8()});
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("update ") + id});
        admin.value("DELETE FROM zarne WHERE id = $1", {id.toUtf8()});
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("delete ") + id});
        // A change inside a transaction is told at its commit, not before.
        admin.value("BEGIN");
        const QString second = admin.value("INSERT INTO zarne(name) VALUES ('Петров') RETURNING id");
        // PQnotifies looks only at input already read, so the socket is read first, without
        // waiting.
        PQconsumeInput(listener.conn);
        QVERIFY(PQnotifies(listener.conn) == nullptr);
        admin.value("COMMIT");
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("insert ") + second});
        // Emptying the table names no single row, so clients get one "reload" without an id.
        admin.value("TRUNCATE zarne");
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("reload")});
        admin.value("INSERT INTO options VALUES ('1.00', 'спасибо')");
        QCOMPARE(listener.notifications(), QStringList{QStringLiteral("reload")});
    }

    void grantedRolesMayWhatTheyShould()
    {
        QVERIFY2(cluster.createRole(QStringLiteral("student")), qPrintable(cluster.error()));
        QVERIFY2(cluster.createRole(QStringLiteral("office")), qPrintable(cluster.error()));
        QVERIFY2(cluster.createRole(QStringLiteral("stranger")), qPrintable(cluster.error()));
        {
            Connection admin(cluster.uri());
            QString error;
            QVERIFY2(ServerSchema::grantReaders(admin.conn, QStringLiteral("student"), &error), qPrintable(error));
            QVERIFY2(ServerSchema::grantEditors(admin.conn, QStringLiteral("office"), &error), qPrintable(error));
            // A role name is a name, never more SQL.
            QVERIFY(!ServerSchema::grantReaders(admin.conn, QStringLiteral("x; DROP TABLE zarne"), &error));
            QVERIFY(ServerSchema::exists(admin.conn));
            admin.value("INSERT INTO zarne(name) VALUES ('Сидоров')");
        }
        Connection student(cluster.uri(QStringLiteral("vzdb"), QStringLiteral("student")));
        QVERIFY(student.ok());
        QCOMPARE(student.value("SELECT count(*) FROM zarne WHERE name = 'Сидоров'"), QStringLiteral("1"));
        QCOMPARE(student.value("SELECT count(*) FROM options"), QStringLiteral("1"));
        QCOMPARE(student.value("UPDATE zarne SET fak = 'x'"), QStringLiteral("ERROR: 42501"));
        QCOMPARE(student.value("INSERT INTO zarne(name) VALUES ('x')"), QStringLiteral("ERROR: 42501"));

        Connection office(cluster.uri(QStringLiteral("vzdb"), QStringLiteral("office")));
        QVERIFY(!office.value("INSERT INTO zarne(name) VALUES ('Новиков') RETURNING id")
                     .startsWith(QLatin1String("ERROR")));
        QCOMPARE(office.value("UPDATE zarne SET fak = 'ФЭ' WHERE name = 'Новиков' RETURNING fak"),
                 QStringLiteral("ФЭ"));
        QCOMPARE(office.value("DELETE FROM zarne WHERE name = 'Новиков' RETURNING name"), QStringLiteral("Новиков"));
        QCOMPARE(office.value("UPDATE options SET version = '9'"), QStringLiteral("ERROR: 42501"));

        Connection stranger(cluster.uri(QStringLiteral("vzdb"), QStringLiteral("stranger")));
        QCOMPARE(stranger.value("SELECT count(*) FROM zarne"), QStringLiteral("ERROR: 42501"));
    }
};

// Runs the slots under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstServerSchema)
#include "tst_server_schema.moc"
