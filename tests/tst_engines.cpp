#include "PgCluster.h"
#include "ServerDirectory.h"
#include "TestSupport.h"
#include "data/CvantorZARNESet.h"
#include "data/DataSourceError.h"
#include "data/DirectoryRows.h"
#include "data/ServerStore.h"
#include "data/SqlFunctions.h"
#include "data/WriteTransaction.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <sqlite3.h>

// The data layer on both engines: the same directory as a file and on a
// PostgreSQL server must give the same rows in the same order, the same
// answers to the program's queries, and take the same writes. The server's own
// behaviour (other users' changes, its going away, rights) follows.
class TestEngines : public QObject
{
    Q_OBJECT

    PgCluster m_cluster;
    QString m_template; // the directory every test starts from
    int m_databases = 0;
    QString m_file; // the current test's copy, on either engine
    // Empty means that the current test runs on a file; another() chooses the engine by it. m_file
    // keeps its old value during a server test and says nothing then.
    QString m_database;

    // A fresh copy of the directory for one test, and a store on it.
    std::unique_ptr<DirectoryStore> fresh(const QString &engine, const QString &from = QString())
    {
        const QString source = from.isEmpty() ? m_template : from;
        if (engine == QLatin1String("file")) {
            m_file = TestSupport::root() + QStringLiteral("/engines%1.mdb").arg(++m_databases);
            QFile::remove(m_file);
            if (!QFile::copy(source, m_file))
                qFatal("cannot copy the directory file");
            m_database.clear();
        } else {
            m_database = QStringLiteral("vz%1").arg(++m_databases);
            QString error;
            if (!m_cluster.createDatabase(m_database)
                || !ServerDirectory::copyFile(source, m_cluster.uri(m_database), &error))
                qFatal("cannot put the directory on the server: %s %s", qPrintable(m_cluster.error()),
                       qPrintable(error));
            // A row's new version goes to the end of the table: the server's
            // order is no longer the IDs'.
            exec(QStringLiteral("UPDATE zarne SET name = name WHERE id IN (2, 5, 9)"));
        }
        return another();
    }
    // One more store on the current test's directory.
    std::unique_ptr<DirectoryStore> another(const QString &user = QString())
    {
        if (!m_database.isEmpty())
            return std::make_unique<ServerStore>(m_cluster.uri(m_database, user));
        auto set = std::make_unique<CvantorZARNESet>();
        set->setDatabaseFile(m_file);
        return set;
    }
    // Another user's statement on the current server database.
    void exec(const QString &sql)
    {
        if (!m_cluster.exec(sql, m_database))
            qFatal("%s: %s", qPrintable(sql), qPrintable(m_cluster.error()));
    }

    // The rows in memory in their order, every field, NULL told from empty.
    static QStringList dump(DirectoryStore &set, const DirectoryQuery &query = {})
    {
        DirectoryRows &rows = set.directory();
        QStringList out;
        for (const int r : rows.select(query)) {
            QStringList fields;
            for (int f = 0; f < DirectoryRows::Columns; ++f) {
                const QByteArrayView v = rows.value(r, f);
                fields << (rows.length(r, f) < 0 ? QStringLiteral("<null>") : QString::fromUtf8(v));
            }
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
    // What a recordset opened now reads.
    QStringList freshDump(const DirectoryQuery &query = {})
    {
        auto set = another();
        if (set->loadDirectory() != DirectoryStore::LoadState::Ready)
            return {QStringLiteral("not loaded")};
        return dump(*set, query);
    }
    static QStringList ids(DirectoryStore &set, const DirectoryQuery &query)
    {
        QStringList out;
        for (const int r : set.directory().select(query))
            out << QString::number(set.directory().id(r));
        return out;
    }

    // The answer the file itself gives through SQLite, with the program's LIKE
    // and collation: the reference for both engines.
    QStringList reference(const QString &sql, const QStringList &params = {}, const QString &from = QString()) const
    {
        // Tests change copies and leave the template alone, so once initTestCase() is done its
        // answers stay valid as expected values.
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(from.isEmpty() ? m_template : from).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        SqlFunctions::install(db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        // toUtf8() makes a temporary that is gone after this statement, so SQLite is told to copy
        // the text (SQLITE_TRANSIENT).
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, i + 1, params[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList fields;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                fields << (sqlite3_column_type(st, c) == SQLITE_NULL
                               ? QStringLiteral("<null>")
                               : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            out << fields.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    static void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }

    static int socketOf(DirectoryStore &set)
    {
        auto *server = qobject_cast<ServerStore *>(&set);
        return server ? server->notificationSocket() : -1;
    }
    // Waits until the server's notifications have reached the store's socket.
    static bool notified(DirectoryStore &set)
    {
        pollfd p{socketOf(set), POLLIN, 0};
        return p.fd >= 0 && poll(&p, 1, 10000) == 1;
    }
    // What the store tells of other users' changes that have arrived by now.
    static DirectoryStore::OtherChanges take(DirectoryStore &set)
    {
        DirectoryStore::OtherChanges told;
        const QMetaObject::Connection c = QObject::connect(
            &set, &DirectoryStore::othersChanged, [&](const DirectoryStore::OtherChanges &changes) { told = changes; });
        const auto disconnect = qScopeGuard([&] { QObject::disconnect(c); });
        set.takeOthersChanges();
        return told;
    }
    // Takes what arrives until `records` changes are told or nothing more comes.
    static DirectoryStore::OtherChanges takeChanges(DirectoryStore &set, int records)
    {
        DirectoryStore::OtherChanges all;
        while (all.records < records && notified(set)) {
            const DirectoryStore::OtherChanges c = take(set);
            all.records += c.records;
            all.readAgain = all.readAgain || c.readAgain;
        }
        return all;
    }
    // The field of grid column `col` of record `id` as the store holds it now
    // (read when the copy in memory is not current).
    static QString storedText(DirectoryStore &set, int id, int col)
    {
        if (!set.directory().isCurrent())
            set.loadDirectory();
        const DirectoryRows &rows = set.directory();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.id(r) == id)
                return QString::fromUtf8(rows.value(r, DirectoryStore::fieldForGridColumn(col)));
        return QString();
    }
    // Stores a text over whatever the field holds: false when there is no such record.
    static bool write(DirectoryStore &set, int id, const QString &text, int col)
    {
        return set.updateField(id, col, text, storedText(set, id, col)).stored();
    }
    // The number of records the query selects, read for this answer alone.
    static int matching(DirectoryStore &set, const DirectoryQuery &query)
    {
        bool connected = false;
        const int n = set.matchingRows(query, DirectoryStore::RecordLimit, &connected).rowCount();
        return connected ? n : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
        m_template = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/template.mdb"), 300);
        // Names that only the program's rules order: case, Ё, identical names
        // (by ID), NULL and empty, characters COPY escapes, the longest text.
        const QString longest(255, QChar(0x0416));
        // IDs 5, 6 and 9 get the same name so that the ID has to decide their order. COMMENT
        // becomes NULL for every seventh record, 42 of the 300 (7, 14 and so on to 294). The
        // longest text is 255 Cyrillic letters, 510 bytes in UTF-8, so a limit counted in bytes
        // would show.
        QVERIFY(TestSupport::exec(
            m_template,
            QStringLiteral("UPDATE ZARNE SET NAME = CASE ID"
                           " WHEN 2 THEN 'Ёжиков Иван' WHEN 3 THEN 'ежиков иван' WHEN 4 THEN 'ЕЖИКОВ ИВАН'"
                           " WHEN 5 THEN 'Ежиков Иван' WHEN 6 THEN 'Ежиков Иван' WHEN 7 THEN NULL WHEN 8 THEN ''"
                           " WHEN 9 THEN 'Ежиков Иван' WHEN 10 THEN 'Tab' || char(9) || 'и\\обратная' || char(10) ||"
                           " 'строка' WHEN 11 THEN '%1' WHEN 12 THEN 'ivanov' WHEN 13 THEN 'Ivanov' ELSE NAME END,"
                           " COMMENT = CASE WHEN ID % 7 = 0 THEN NULL ELSE COMMENT END")
                .arg(longest)));
    }
    void init() { MessageBoxes::clear(); }

    void sameRowsInSameOrder_data() { engines(); }
    void sameRowsInSameOrder()
    {
        QFETCH(QString, engine);
        auto set = fresh(engine);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        const QStringList expected = reference(QStringLiteral("SELECT * FROM ZARNE ORDER BY NAME COLLATE VZRU, ID"));
        QCOMPARE(expected.size(), 300);
        QCOMPARE(dump(*set), expected);
        // Read again on the same connection: the copy in memory is still exact.
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(dump(*set), expected);
        QString version, thanks;
        set->readOptions(&version, &thanks);
        QCOMPARE(version + thanks, reference(QStringLiteral("SELECT VERSION || THANKS FROM OPTIONS")).value(0));
    }

    void sameSelections_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QStringList>("patterns");
        const QList<int> name{DirectoryStore::NAME};
        for (const QString &engine : {QStringLiteral("file"), QStringLiteral("server")}) {
            auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(what)));
            };
            row("prefix, any case") << engine << name << QStringList{QStringLiteral("еЖ%")};
            row("prefix with Ё") << engine << name << QStringList{QStringLiteral("ё%")};
            row("Latin prefix") << engine << name << QStringList{QStringLiteral("IVA%")};
            row("inside") << engine << name << QStringList{QStringLiteral("%ов%")};
            row("one character") << engine << name << QStringList{QStringLiteral("_в%")};
            row("nothing") << engine << name << QStringList{QStringLiteral("щщщ%")};
            row("two fields") << engine << QList<int>{DirectoryStore::NAME, DirectoryStore::FAK}
                              << QStringList{QStringLiteral("%а%"), QStringLiteral("%ф%")};
            row("NULL never matches") << engine << QList<int>{DirectoryStore::COMMENT}
                                      << QStringList{QStringLiteral("%")};
        }
    }
    void sameSelections()
    {
        QFETCH(QString, engine);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, patterns);
        auto set = fresh(engine);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        DirectoryQuery query;
        for (int i = 0; i < fields.size(); ++i)
            query.conditions.push_back({fields[i], patterns[i]});
        QVariantList params;
        const QString sql = query.statement(&params).replace(QStringLiteral("SELECT *"), QStringLiteral("SELECT ID"));
        const QStringList expected = reference(sql + QStringLiteral(" ORDER BY NAME COLLATE VZRU, ID"), patterns);
        QCOMPARE(ids(*set, query), expected);
        // The same query read for this answer alone: matched by the same rules.
        QCOMPARE(matching(*set, query), expected.size());
    }

    void overTheLimit_data() { engines(); }
    void overTheLimit()
    {
        // A table over the record limit is not held in memory; the loading then
        // reads the query's rows alone, answered by the same rules on both engines.
        QFETCH(QString, engine);
        const QString big = TestSupport::root() + QStringLiteral("/big.mdb");
        if (!QFile::exists(big))
            TestSupport::makeDatabase(big, DirectoryStore::RecordLimit);
        auto set = fresh(engine, big);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::OverLimit);
        DirectoryQuery query;
        query.conditions.push_back({DirectoryStore::NAME, QStringLiteral("иВ%")});
        bool connected = false;
        const DirectoryRows::Batch rows = set->matchingRows(query, DirectoryStore::RecordLimit, &connected);
        QVERIFY(connected);
        QStringList names, ids;
        for (int r = 0; r < rows.rowCount(); ++r) {
            names << QString::fromUtf8(rows.value(r, DirectoryStore::NAME));
            ids << QString::number(rows.ids[size_t(r)]);
        }
        const QStringList expected =
            reference(QStringLiteral("SELECT NAME, ID FROM ZARNE WHERE NAME LIKE ? ORDER BY NAME COLLATE VZRU, ID"),
                      {QStringLiteral("иВ%")}, big);
        QVERIFY(expected.size() > 100);
        QStringList expectedNames, expectedIds;
        for (const QString &row : expected) {
            expectedNames << row.section(QLatin1Char('|'), 0, 0);
            expectedIds << row.section(QLatin1Char('|'), 1, 1);
        }
        QCOMPARE(names, expectedNames);
        // Records of one name may come in either order from the file.
        ids.sort();
        expectedIds.sort();
        QCOMPARE(ids, expectedIds);
        // A record renamed away is gone from the next answer: what was read for
        // the last one is not answered from again after a change.
        const QString first = QString::fromUtf8(rows.value(0, DirectoryStore::NAME));
        QVERIFY(set->updateField(rows.ids.front(), 2, QStringLiteral("Щукин Щ"), first).stored());
        QCOMPARE(set->matchingRows(query, DirectoryStore::RecordLimit, &connected).rowCount(), rows.rowCount() - 1);
    }

    void writes_data() { engines(); }
    void writes()
    {
        QFETCH(QString, engine);
        auto set = fresh(engine);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        const QString odd = QStringLiteral("Тире\tтаб\\слэш 'кавычка'; DROP TABLE zarne; --");
        // A changed field, a renamed record that moves in the order, a new
        // record, and two deletions, one of a record already gone.
        QVERIFY(write(*set, 20, odd, 13));
        QVERIFY(write(*set, 21, QStringLiteral("Аааа Первый"), 2));
        QVERIFY(!write(*set, 100000, odd, 2));
        QCOMPARE(set->insertRecord(2, QStringLiteral("Новиков Новый")), 301);
        QCOMPARE(storedText(*set, 301, 2), QStringLiteral("Новиков Новый"));
        QCOMPARE(set->deleteRecord(30), DirectoryStore::Outcome::Stored);
        QCOMPARE(set->deleteRecord(31), DirectoryStore::Outcome::Stored);
        QVERIFY(set->deleteRecord(31) != DirectoryStore::Outcome::Stored);
        // A text over 255 characters is refused, nothing stored.
        QVERIFY_THROWS_EXCEPTION(DataSourceError, write(*set, 22, QString(256, QLatin1Char('x')), 2));

        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        const QStringList inMemory = dump(*set);
        set->disconnectStore();
        const QStringList stored = freshDump();
        QCOMPARE(inMemory, stored);
        QCOMPARE(stored.size(), 299);
        QVERIFY(stored.first().startsWith(QLatin1String("<null>|")));
        QStringList changed =
            reference(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 20")).value(0).split(QLatin1Char('|'));
        changed[DirectoryStore::COMMENT] = odd;
        QVERIFY(stored.contains(changed.join(QLatin1Char('|'))));
        QCOMPARE(stored.filter(QStringLiteral("Аааа Первый")).size(), 1);
        QCOMPARE(stored.filter(QRegularExpression(QStringLiteral("^Новиков Новый\\|(<null>\\|){7}301\\|"))).size(), 1);
    }

    void conditionalWrite_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("otherUser"); // what another user does first (the file has none)
        QTest::addColumn<QString>("startedFrom");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("storedNow");
        using R = DirectoryStore::Outcome;
        const QString phone = QStringLiteral("(495) 000-00-00");
        QTest::newRow("file: nobody else writes") << "file"
                                                  << ""
                                                  << "не то" << int(R::Stored) << "новое";
        QTest::newRow("server: unchanged") << "server"
                                           << "" << phone << int(R::Stored) << "новое";
        QTest::newRow("server: NULL is empty") << "server"
                                               << "UPDATE zarne SET telephone = NULL WHERE id = 40"
                                               << "" << int(R::Stored) << "новое";
        QTest::newRow("server: changed meanwhile")
            << "server"
            << "UPDATE zarne SET telephone = 'чужое' WHERE id = 40" << phone << int(R::ChangedMeanwhile) << "чужое";
        QTest::newRow("server: deleted meanwhile")
            << "server"
            << "DELETE FROM zarne WHERE id = 40" << phone << int(R::DeletedMeanwhile) << "";
    }
    void conditionalWrite()
    {
        QFETCH(QString, engine);
        QFETCH(QString, otherUser);
        QFETCH(QString, startedFrom);
        QFETCH(int, result);
        QFETCH(QString, storedNow);
        auto set = fresh(engine);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        if (!m_database.isEmpty())
            exec(QStringLiteral("UPDATE zarne SET telephone = '(495) 000-00-00' WHERE id = 40"));
        if (!otherUser.isEmpty())
            exec(otherUser);
        const DirectoryStore::WriteResult written = set->updateField(40, 10, QStringLiteral("новое"), startedFrom);
        QCOMPARE(int(written.outcome), result);
        if (result != int(DirectoryStore::Outcome::DeletedMeanwhile))
            QCOMPARE(written.storedNow, storedNow);
        // What is stored: the new text only when it was written.
        set->disconnectStore();
        const QStringList stored = freshDump().filter(QRegularExpression(QStringLiteral("^([^|]*\\|){8}40\\|")));
        QCOMPARE(stored.size(), result == int(DirectoryStore::Outcome::DeletedMeanwhile) ? 0 : 1);
        if (!stored.isEmpty())
            QCOMPARE(stored.first().section(QLatin1Char('|'), 7, 7), storedNow);
    }

    void groupIsOneTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("rule"); // a rule of the server's that the fifth text breaks
        QTest::addColumn<QString>("fifth");
        const QString longText(256, QChar(0x0416));
        QTest::newRow("file: over-long") << "file"
                                         << "" << longText;
        QTest::newRow("server: over-long") << "server"
                                           << "" << longText;
        QTest::newRow("server: refused by the server") << "server"
                                                       << "ALTER TABLE zarne ADD CONSTRAINT no_x CHECK (email <> 'x')"
                                                       << "x";
    }
    void groupIsOneTransaction()
    {
        QFETCH(QString, engine);
        QFETCH(QString, rule);
        QFETCH(QString, fifth);
        auto set = fresh(engine);
        if (!rule.isEmpty())
            exec(rule);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        const QStringList before = dump(*set);
        bool refused = false;
        try {
            WriteTransaction group(*set);
            for (int id = 50; id < 54; ++id)
                QVERIFY(write(*set, id, QStringLiteral("Группа %1").arg(id), 11));
            write(*set, 54, fifth, 11);
            group.commit();
        } catch (const DataSourceError &e) {
            refused = true;
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(refused);
        QVERIFY(!set->inGroup());
        // Nothing of the group is stored, and the copy in memory says so.
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(dump(*set), before);
        set->disconnectStore();
        QCOMPARE(freshDump(), before);
        // A group that succeeds is stored whole.
        set = another();
        QVERIFY(set->connectStore());
        {
            WriteTransaction group(*set);
            for (int id = 50; id < 55; ++id)
                QVERIFY(write(*set, id, QStringLiteral("Группа %1").arg(id), 11));
            group.commit();
        }
        set->disconnectStore();
        QCOMPARE(freshDump().filter(QStringLiteral("|Группа ")).size(), 5);
    }

    void otherUsersChangesAreApplied()
    {
        auto set = fresh(QStringLiteral("server"));
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QVERIFY(socketOf(*set) >= 0);
        // One record renamed to the top and one changed in place, one new in
        // its place, two deleted; one of them changed twice. And one of ours.
        QVERIFY(write(*set, 60, QStringLiteral("Своё"), 13));
        exec(QStringLiteral("BEGIN;"
                            " UPDATE zarne SET name = 'Ааабаев Абай' WHERE id = 61;"
                            " UPDATE zarne SET comment = 'другое' WHERE id = 62;"
                            " UPDATE zarne SET comment = 'ещё' WHERE id = 62;"
                            " INSERT INTO zarne (name, fak) VALUES ('Ежиков Иван', 'Новый');"
                            " DELETE FROM zarne WHERE id IN (63, 2);"
                            " COMMIT"));
        const DirectoryStore::OtherChanges changes = takeChanges(*set, 5);
        QCOMPARE(changes.records, 5);
        QVERIFY(!changes.readAgain);
        QCOMPARE(dump(*set), freshDump());
        QCOMPARE(dump(*set).filter(QStringLiteral("|Своё|")).size(), 1);
        // Nothing more: our own change is not counted.
        QCOMPARE(take(*set).records, 0);

        // The whole directory replaced: read again.
        exec(QStringLiteral("TRUNCATE zarne; INSERT INTO zarne (name) VALUES ('Один')"));
        DirectoryStore::OtherChanges replaced;
        while (!replaced.readAgain && notified(*set))
            replaced = take(*set);
        QVERIFY(replaced.readAgain);
        QCOMPARE(dump(*set), freshDump());
        QCOMPARE(set->directory().rowCount(), 1);
    }

    void ownWritesAreNotCounted()
    {
        auto set = fresh(QStringLiteral("server"));
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QVERIFY(write(*set, 70, QStringLiteral("моё"), 13));
        QVERIFY(set->insertRecord(2, QStringLiteral("Мой Новый")) > 0);
        // Another user's change after ours: when it is heard, ours were too.
        exec(QStringLiteral("UPDATE zarne SET comment = 'чужое' WHERE id = 71"));
        QCOMPARE(takeChanges(*set, 1).records, 1);
        QCOMPARE(take(*set).records, 0);
        QCOMPARE(dump(*set), freshDump());
    }

    void changesReadAlongWithOursStillWake()
    {
        // Another user's change reaches the socket; then one of our own
        // statements reads it off the socket with its answer. The socket the GUI
        // watches must still say that something waits.
        auto set = fresh(QStringLiteral("server"));
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        exec(QStringLiteral("UPDATE zarne SET comment = 'чужое' WHERE id = 72"));
        QVERIFY(notified(*set));
        QVERIFY(write(*set, 73, QStringLiteral("своё"), 13));
        pollfd p{socketOf(*set), POLLIN, 0};
        QCOMPARE(poll(&p, 1, 0), 1);
        QCOMPARE(take(*set).records, 1);
        QCOMPARE(dump(*set), freshDump());
        // Everything taken: nothing waits any more.
        p.revents = 0;
        QCOMPARE(poll(&p, 1, 0), 0);
    }

    void connectionLossAndReconnect()
    {
        auto set = fresh(QStringLiteral("server"));
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QVERIFY(!set->connectionLost());
        const auto restart = qScopeGuard([this] {
            if (!m_cluster.running())
                m_cluster.start();
        });
        QVERIFY(m_cluster.stop());
        // The socket tells at once; the next look raises.
        QVERIFY(notified(*set));
        QVERIFY_THROWS_EXCEPTION(DataSourceError, take(*set));
        QVERIFY(set->connectionLost());
        QVERIFY(!set->isConnected());
        try {
            set->updateField(80, 2, QStringLiteral("потеряно"), QString());
            QFAIL("a write without the server was taken");
        } catch (const DataSourceError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Соединение с сервером базы данных потеряно")),
                     qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set->connectStore());
        QVERIFY(set->connectionLost());
        // Meanwhile a reading answers from the rows read before.
        const QStringList kept = dump(*set);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(dump(*set), kept);
        QVERIFY(set->connectionLost());

        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
        QVERIFY(set->connectStore());
        QVERIFY(!set->connectionLost());
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(set->updateField(80, 13, QStringLiteral("снова"), QStringLiteral("не то")).outcome,
                 DirectoryStore::Outcome::ChangedMeanwhile);
        QVERIFY(write(*set, 80, QStringLiteral("снова"), 13));
        QCOMPARE(dump(*set), freshDump());
    }

    void rights_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("role"); // granted reading, editing, or the owner (empty)
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("owns");
        QTest::addColumn<QString>("tested");
        QTest::newRow("file") << "file"
                              << "" << true << true << "";
        QTest::newRow("server: reader") << "server"
                                        << "reader" << false << false << "Права: только чтение.";
        QTest::newRow("server: editor") << "server"
                                        << "editor" << true << false << "Права: чтение и изменение.";
        QTest::newRow("server: owner") << "server"
                                       << "" << true << true << "Права: чтение, изменение и обновление справочника.";
    }
    void rights()
    {
        QFETCH(QString, engine);
        QFETCH(QString, role);
        QFETCH(bool, edit);
        QFETCH(bool, owns);
        QFETCH(QString, tested);
        auto owner = fresh(engine);
        std::unique_ptr<DirectoryStore> set;
        if (engine == QLatin1String("server")) {
            if (!role.isEmpty()) {
                m_cluster.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role), QStringLiteral("postgres"));
                QVERIFY(m_cluster.createRole(role));
                PGconn *c = PQconnectdb(m_cluster.uri(m_database).toUtf8().constData());
                QString error;
                const bool granted = role == QLatin1String("reader") ? ServerSchema::grantReaders(c, role, &error)
                                                                     : ServerSchema::grantEditors(c, role, &error);
                PQfinish(c);
                QVERIFY2(granted, qPrintable(error));
            }
            const QString uri = m_cluster.uri(m_database, role);
            QString description;
            QVERIFY(ServerStore::testServer(uri, &description));
            QCOMPARE(description, QStringLiteral("Соединение установлено: %1@localhost/%2. ")
                                          .arg(role.isEmpty() ? QStringLiteral("vzadmin") : role, m_database)
                                      + tested);
            set = another(role);
            QVERIFY(set->connectStore());
            QCOMPARE(
                set->displayName(),
                QStringLiteral("%1@localhost/%2").arg(role.isEmpty() ? QStringLiteral("vzadmin") : role, m_database));
        } else {
            set = std::move(owner);
            QVERIFY(set->connectStore());
        }
        QCOMPARE(set->rights().edit, edit);
        QCOMPARE(set->rights().ownsTables, owns);
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(set->directory().rowCount(), 300);
        if (!edit) {
            try {
                write(*set, 90, QStringLiteral("нельзя"), 2);
                QFAIL("a reader's write was taken");
            } catch (const DataSourceError &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Нет прав на изменение справочника")),
                         qPrintable(e.message()));
            }
            QVERIFY(!set->connectionLost());
        } else {
            QVERIFY(write(*set, 90, QStringLiteral("можно"), 2));
        }
    }

    // The options are kept once read, and read again once another user has
    // changed them.
    void serverOptionsFollowAChange()
    {
        auto set = fresh(QStringLiteral("server"));
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QString version, thanks;
        set->readOptions(&version, &thanks);
        QCOMPARE(version + thanks, reference(QStringLiteral("SELECT VERSION || THANKS FROM OPTIONS")).value(0));
        exec(QStringLiteral("UPDATE options SET version = '9.1 [3]'"));
        QVERIFY(notified(*set));
        QVERIFY(take(*set).readAgain);
        set->readOptions(&version, &thanks);
        QCOMPARE(version, QStringLiteral("9.1 [3]"));
    }

    // A database that the server keeps in a Russian single-byte encoding, as an
    // older server may, shows and stores the same texts as any other.
    void aDatabaseInASingleByteEncoding()
    {
        m_database = QStringLiteral("vz%1").arg(++m_databases);
        QVERIFY2(m_cluster.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'WIN1251' LC_COLLATE 'C' LC_CTYPE 'C'"
                                               " TEMPLATE template0")
                                    .arg(m_database),
                                QStringLiteral("postgres")),
                 qPrintable(m_cluster.error()));
        QString error;
        QVERIFY2(ServerDirectory::copyFile(m_template, m_cluster.uri(m_database), &error), qPrintable(error));
        auto set = another();
        QCOMPARE(set->loadDirectory(), DirectoryStore::LoadState::Ready);
        QCOMPARE(dump(*set), reference(QStringLiteral("SELECT * FROM ZARNE ORDER BY NAME COLLATE VZRU, ID")));
        const QString name = QStringLiteral("Ёлкина Юлия «Жанна» №2");
        QVERIFY(write(*set, 20, name, 2));
        set->disconnectStore();
        QCOMPARE(freshDump().filter(name).size(), 1);
    }

    void testServerSaysWhyNot()
    {
        fresh(QStringLiteral("server"));
        QString description;
        // A password in the string is never repeated, whatever goes wrong.
        QString uri = m_cluster.uri(QStringLiteral("nosuchdb"));
        uri.replace(QStringLiteral("vzadmin@"), QStringLiteral("vzadmin:Sekret42@"));
        QVERIFY(!ServerStore::testServer(uri, &description));
        QVERIFY2(description.startsWith(QStringLiteral("Не удаётся подключиться к серверу базы данных.")),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("nosuchdb")), qPrintable(description));
        QVERIFY(!description.contains(QStringLiteral("Sekret42")));
        QVERIFY(!ServerStore::testServer(QStringLiteral("postgresql://u:Sekret42@[bad"), &description));
        QVERIFY2(!description.contains(QStringLiteral("Sekret42")), qPrintable(description));
        // Connected, but no directory there.
        QVERIFY(m_cluster.createDatabase(QStringLiteral("empty")));
        QVERIFY(!ServerStore::testServer(m_cluster.uri(QStringLiteral("empty")), &description));
        QVERIFY2(description.endsWith(QStringLiteral("таблицы zarne и options не найдены.")), qPrintable(description));
        // A user who may not even read it.
        m_cluster.exec(QStringLiteral("DROP ROLE IF EXISTS stranger"), QStringLiteral("postgres"));
        QVERIFY(m_cluster.createRole(QStringLiteral("stranger")));
        const QString stranger = m_cluster.uri(m_database, QStringLiteral("stranger"));
        QVERIFY(!ServerStore::testServer(stranger, &description));
        QCOMPARE(description,
                 QStringLiteral("Соединение установлено: stranger@localhost/%1. Нет прав на чтение справочника.")
                     .arg(m_database));
        ServerStore set(stranger);
        try {
            set.loadDirectory();
            QFAIL("a directory was read without the right to");
        } catch (const DataSourceError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Нет прав на чтение справочника на сервере.")),
                     qPrintable(e.message()));
        }
    }
};

VZ_TEST_MAIN(TestEngines)
#include "tst_engines.moc"
