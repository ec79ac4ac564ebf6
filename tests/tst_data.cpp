/*
 * Checks that the recordset opens, counts, writes, locks and replaces database files as it should,
 * and that rows kept in memory answer as SQL statements do. Most cases make a database under one
 * test folder, point a recordset at it through basePath, and compare what the recordset reports
 * with what a separate query reads from the file. A connected recordset holds its file
 * exclusively, so a case ends the connection before it looks at the file by other means. The cases
 * on name prefixes and on changed records need no file: one runs SQLite in memory, the other
 * builds its batches by hand.
 */
#include "TestSupport.h"
#include "data/CvantorZARNESet.h"
#include "data/DataSourceError.h"
#include "data/DirectoryRows.h"
#include "data/SqlFunctions.h"
#include "platform/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <thread>

using TestSupport::query;

namespace {
// Digests the whole content, so equal results before and after an operation show that no byte of
// the file changed. Permissions and file times do not enter into it.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

// The recordset against real database files.
class TestData : public QObject
{
    Q_OBJECT

    QString m_dir;
    // Joins the two parts as they are, so m_dir has to end in a slash, as initTestCase leaves it.
    QString db(const QString &name) const { return m_dir + name; }

private slots:
    // Qt Test runs this once, before the first case. Nothing may call db() earlier, because m_dir
    // is still empty until then.
    void initTestCase()
    {
        m_dir = TestSupport::root() + QStringLiteral("/data/");
        QDir().mkpath(m_dir);
    }
    // Qt Test runs this before each test function and again before each data row, so what
    // MessageBoxes holds from one case does not reach the next.
    void init() { MessageBoxes::clear(); }

    void basePathIsTheProgramFolder()
    {
        CvantorZARNESet set;
        QCOMPARE(set.basePath, ProgramFolder::path() + QStringLiteral("vzdb"));
        // QDir::currentPath() gives the folder without a closing slash, while the program folder's
        // path has one, so the slash is added before the two are compared.
        QCOMPARE(QDir::currentPath() + QLatin1Char('/'), ProgramFolder::path());
    }

    // The two tables are judged apart: a ZARNE of 12 or 14 columns is refused while OPTIONS in the
    // same file still opens, and an OPTIONS of 3 columns leaves ZARNE usable. Only 13 and 2 pass
    // together.
    void shapes_data()
    {
        QTest::addColumn<int>("zarne");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("zarneAccepted");
        QTest::addColumn<bool>("optionsAccepted");
        QTest::newRow("13/2") << 13 << 2 << true << true;
        QTest::newRow("12 columns") << 12 << 2 << false << true;
        QTest::newRow("14 columns") << 14 << 2 << false << true;
        QTest::newRow("OPTIONS 3") << 13 << 3 << true << false;
    }
    void shapes()
    {
        QFETCH(int, zarne);
        QFETCH(int, options);
        QFETCH(bool, zarneAccepted);
        QFETCH(bool, optionsAccepted);
        const QString file = TestSupport::makeShapedDatabase(db(QStringLiteral("shape.mdb")), zarne, options);
        CvantorZARNESet set;
        // basePath goes without the extension: chopped(4) takes ".mdb" off, so shape.mdb is given
        // as a path that ends in "shape". The other cases do the same.
        set.basePath = file.chopped(4);
        QCOMPARE(set.Open(QStringLiteral("SELECT * FROM ZARNE")), zarneAccepted);
        QCOMPARE(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE NAME LIKE ?"), {QStringLiteral("И%")}),
                 zarneAccepted);
        // Statements on OPTIONS are opened with the switch at 2 and those on ZARNE with it at 1,
        // so it is set before Open and put back before the recordset is used for ZARNE again.
        set.bindingSwitch = 2;
        QCOMPARE(set.Open(QStringLiteral("SELECT * FROM OPTIONS")), optionsAccepted);
        set.bindingSwitch = 1;
        // Without a statement (the first open) the shape is not tested.
        QVERIFY(set.Open());
        QVERIFY(set.IsConnectionOpen());
    }

    // Tells three results apart: -1 when no recordset is open, both before the first Open and
    // after Close, 0 for an open recordset without rows, and otherwise the number of rows up to a
    // ceiling of 32767.
    void countRecords()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("limit.mdb")), 32767);
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QCOMPARE(set.CountRecords(), -1);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID < 0")));
        QCOMPARE(set.CountRecords(), 0);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID <= 25")));
        QCOMPARE(set.CountRecords(), 25);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE ORDER BY NAME")));
        QCOMPARE(set.CountRecords(), 32767);
        set.Close();
        QCOMPARE(set.CountRecords(), -1);
        // Close alone ends the recordset but keeps the connection and its hold on the file. The
        // connection has to go too before another one can insert the extra row.
        set.CloseConnection();
        TestSupport::exec(file, QStringLiteral("INSERT INTO ZARNE (NAME) VALUES ('x')"));
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE")));
        // The table now has 32768 rows, one more than the ceiling, and the count stays at 32767.
        QCOMPARE(set.CountRecords(), 32767);
    }

    // Each column gets a letter of its own, so a binding shifted by even one place would show up
    // as the wrong letter in some field.
    void fieldsAreBoundByPosition()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("fields.mdb")), 3);
        TestSupport::exec(file, QStringLiteral("UPDATE ZARNE SET NAME='n', KAFEDRA='k', FAK='f', WORK='w', ZVANIE='z',"
                                               " DATA_BORN='d', ADUCATION='a', TELEPHONE='t', EMAIL='e', URL='u',"
                                               " COMMENT='c', PREDMET=NULL WHERE ID=2"));
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 2")));
        QCOMPARE(set.id(), 2);
        // Follows the order of the Field values, which is the order of the table's columns. The
        // "2" in the ninth place only keeps the positions aligned: the loop skips ID, which is
        // read through id(). The last entry stands for PREDMET, set to NULL above; comparing
        // QStrings does not tell null from empty.
        const QString expected[] = {QStringLiteral("n"),
                                    QStringLiteral("k"),
                                    QStringLiteral("f"),
                                    QStringLiteral("w"),
                                    QStringLiteral("z"),
                                    QStringLiteral("d"),
                                    QStringLiteral("a"),
                                    QStringLiteral("t"),
                                    QStringLiteral("2"),
                                    QStringLiteral("e"),
                                    QStringLiteral("u"),
                                    QStringLiteral("c"),
                                    QString()};
        for (int f = 0; f < CvantorZARNESet::FieldCount; ++f)
            if (f != CvantorZARNESet::ID)
                QCOMPARE(set.text(CvantorZARNESet::Field(f)), expected[f]);
        set.bindingSwitch = 2;
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM OPTIONS")));
        QCOMPARE(set.textByName("VERSION"), QStringLiteral("3.0 [3]"));
        set.bindingSwitch = 1;
    }

    void writeField_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("dbColumn"); // empty: no field is written
        // The index is the column number given to WriteField, and it does not follow the table's
        // order: 3 writes FAK and 5 writes KAFEDRA, although KAFEDRA comes before FAK in the
        // table. Numbers 0 and 1 write no field.
        const char *names[] = {"",       "",          "NAME",      "FAK",       "PREDMET", "KAFEDRA", "WORK",
                               "ZVANIE", "ADUCATION", "DATA_BORN", "TELEPHONE", "EMAIL",   "URL",     "COMMENT"};
        for (int c = 0; c <= 13; ++c)
            QTest::newRow(qPrintable(QStringLiteral("column %1").arg(c))) << c << QString::fromLatin1(names[c]);
    }
    // Starts from five records, writes to record 3 and then adds two, which must get the IDs 6 and
    // 7. WriteField returns the ID of the record it wrote, in both modes.
    void writeField()
    {
        QFETCH(int, column);
        QFETCH(QString, dbColumn);
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("write.mdb")), 5);
        // Quotes, a semicolon and a comment mark would break or end a statement put together from
        // text. The value has to come back unchanged, and the table has to be there to count
        // afterwards.
        const QString value = QStringLiteral("Текст 'с' апострофом; DROP TABLE ZARNE; --");
        {
            // The block ends the recordset's life, and its hold on the file with it, before the
            // queries below open the same file.
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 3")));
            QCOMPARE(set.WriteField(value, column, false), 3);
            // An add stands on the newest record afterwards.
            QCOMPARE(set.WriteField(value, column, true), 6);
            QCOMPARE(set.id(), 6);
            QCOMPARE(set.WriteField(value, column, true), 7);
        }
        QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM ZARNE")), QStringList{QStringLiteral("7")});
        if (dbColumn.isEmpty()) {
            // For a column without a field an add still makes its record, only with nothing in it:
            // the count above is 7 here too, and the name of record 6 is empty.
            QCOMPARE(query(file, QStringLiteral("SELECT NAME FROM ZARNE WHERE ID = 6")), QStringList{QString()});
        } else {
            for (int id : {3, 6, 7})
                QCOMPARE(query(file, QStringLiteral("SELECT %1 FROM ZARNE WHERE ID = %2").arg(dbColumn).arg(id)),
                         QStringList{value});
            // Only that column of record 3 changed.
            QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM ZARNE WHERE %1 = ?").arg(dbColumn)).size(), 1);
        }
    }

    // Record 4 has the highest ID when it is deleted. A plain SQLite integer key would go on from
    // the highest one left and give 4 again; the add must get 5, so that an ID once seen never
    // comes to mean another record.
    void keysAreNeverReused()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("keys.mdb")), 4);
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 4")));
        set.Delete();
        QCOMPARE(set.WriteField(QStringLiteral("Новый"), 2, true), 5);
        // The filter narrows a statement that has no condition of its own, so the record found is
        // 2 and not the first one. Changing it does nothing to the open recordset until Requery
        // runs the statement again.
        set.filter = QStringLiteral("ID = 2");
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE")));
        QCOMPARE(set.id(), 2);
        set.filter = QStringLiteral("ID = 5");
        set.Requery();
        QCOMPARE(set.text(CvantorZARNESet::NAME), QStringLiteral("Новый"));
        set.filter.clear();
    }

    // The limit is checked for a change and for an add alike, and a refused add must leave no
    // record behind: the count stays at 2.
    void longTextIsRefused()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("long.mdb")), 2);
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 1")));
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.WriteField(QString(256, QLatin1Char('x')), 2, false));
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.WriteField(QString(256, QLatin1Char('x')), 2, true));
        // The limit counts characters, not bytes: 255 letters U+0416 take 510 bytes in UTF-8 and
        // are still accepted, while 256 Latin letters are refused above.
        QCOMPARE(set.WriteField(QString(255, QChar(0x0416)), 2, false), 1);
        set.CloseConnection();
        QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM ZARNE")), QStringList{QStringLiteral("2")});
        QCOMPARE(query(file, QStringLiteral("SELECT length(NAME) FROM ZARNE WHERE ID = 1")),
                 QStringList{QStringLiteral("255")});
    }

    // The percent sign stands for any run of characters, an empty one included, and the underscore
    // for exactly one character, even where that character takes two bytes in UTF-8. So "и__ан"
    // asks for five characters and fails on the four of "Иван". A pattern without a leading
    // percent sign has to match from the start of the text, which is why "ван%" fails.
    void likeIgnoresCase_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("cyrillic lower") << "ив%"
                                        << "Иванов Иван" << true;
        QTest::newRow("cyrillic upper") << "ИВАН%"
                                        << "иванов" << true;
        QTest::newRow("yo") << "%ЁЛ%"
                            << "Ёлкин" << true;
        QTest::newRow("yo is not ye") << "ел%"
                                      << "Ёлкин" << false;
        QTest::newRow("latin") << "%ABC%"
                               << "xxabcxx" << true;
        QTest::newRow("underscore") << "и_ан%"
                                    << "Иван" << true;
        QTest::newRow("underscore one char") << "и_ан"
                                             << "Иван" << true;
        QTest::newRow("too short") << "и__ан"
                                   << "Иван" << false;
        QTest::newRow("contains") << "%доц%"
                                  << "старший доцент" << true;
        QTest::newRow("not prefix") << "ван%"
                                    << "Иван" << false;
        QTest::newRow("empty pattern") << ""
                                       << "" << true;
        QTest::newRow("percent only") << "%"
                                      << "" << true;
        QTest::newRow("backtracking") << "%a%b%c"
                                      << "aXbYaZbc" << true;
        QTest::newRow("literal quote") << "%' OR 1=1 --%"
                                       << "x' OR 1=1 --y" << true;
    }
    void likeIgnoresCase()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(SqlFunctions::like(pattern.toUtf8(), text.toUtf8()), match);
    }

    // Shows that the matching and the ordering also work inside SQL statements, where SQLite calls
    // them, and not only when the function is called directly.
    void likeAndOrderInStatements()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("order.mdb")), 0);
        const char *names[] = {"жуков",  "Ёлкин", "Егоров",  "абрамов", "Борисов",
                               "Иванов", "иван",  "Abramov", "Яковлев"};
        for (const char *n : names)
            TestSupport::exec(file, QStringLiteral("INSERT INTO ZARNE (NAME) VALUES ('%1')").arg(QString::fromUtf8(n)));
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE ORDER BY NAME")));
        QStringList order;
        for (; !set.IsEOF(); set.MoveNext())
            order << set.text(CvantorZARNESet::NAME);
        // Case is ignored, Latin comes before Cyrillic, and Ё stands between Е and Ж. Order by
        // code point would fail here, since Ё (U+0401) lies before А and ё (U+0451) after я. The
        // shorter "иван" comes before "Иванов", which begins with the same letters.
        QCOMPARE(order, (QStringList{"Abramov", "абрамов", "Борисов", "Егоров", "Ёлкин", "жуков", "иван", "Иванов",
                                     "Яковлев"}));
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE NAME LIKE ?"), {QStringLiteral("ив%")}));
        QCOMPARE(set.CountRecords(), 2);
        // SQL in a bound text stays text.
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE NAME LIKE ?"), {QStringLiteral("' OR 1=1 --%")}));
        QCOMPARE(set.CountRecords(), 0);
        set.CloseConnection();
        QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM ZARNE")), QStringList{QStringLiteral("9")});
    }

    // A name prefix is answered from the rows in memory by its own test of the
    // folded characters, not by LIKE: it must give the rows the statement gives, in
    // the order of show all, and still after the rows in memory changed.
    void namePrefixGivesTheRowsOfTheStatement_data()
    {
        QTest::addColumn<QString>("text");
        // Besides plain prefixes in either case there are texts with a percent sign or an
        // underscore of their own, which LIKE reads as wildcards, and Latin letters outside ASCII,
        // where folding the case is easiest to get wrong. "Ив " checks that a closing space counts
        // as part of the prefix.
        for (const char *t : {"Ив", "ив", "ИВАН", "Иван", "Иванов", "Иванова", "Ё",        "ё",      "Е",   "е",
                              "Ёл", "ел", "ЕЖ",   "ab",   "AB",     "Abramov", "abramova", "0",      "007", "0071",
                              "àB", "ß",  "x",    "Ив ",  "Ив%а",   "_в",      "Ив_ан",    "ивушкин"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void namePrefixGivesTheRowsOfTheStatement()
    {
        QFETCH(QString, text);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        // sqlite3_close refuses while a statement is still open, so each lambda below finalizes
        // its own statement before it returns.
        const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
        // Has to come before the statements: SQLite's own LIKE ignores case only for ASCII
        // letters, and the expected rows would then miss Cyrillic names written in the other case.
        QVERIFY(SqlFunctions::install(db));
        auto exec = [&](const QString &sql) {
            return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        QVERIFY(exec(QStringLiteral("CREATE TABLE ZARNE (NAME TEXT, KAFEDRA TEXT, FAK TEXT, WORK TEXT, ZVANIE TEXT,"
                                    " DATA_BORN TEXT, ADUCATION TEXT, TELEPHONE TEXT, ID INTEGER PRIMARY KEY,"
                                    " EMAIL TEXT, URL TEXT, COMMENT TEXT, PREDMET TEXT)")));
        const char *names[] = {"Иванов",  "иванова", "ИВАНОВ",   "Иван", "Ёлкин", "ёлкина", "Елкин", "Еж",
                               "Abramov", "abr",     "ABRAMOVA", "Ab",   "007",   "0071",   "",      "Иванов",
                               "Ив%ан",   "Ив_ан",   "Ивушкин",  "ÀBC",  "àbc",   "Straße", "Ив ан", "x"};
        // IDs follow the order of the names from 1, and the changes below rely on it: 4 is "Иван",
        // 6 is "ёлкина" and 9 is "Abramov". With the record without a name, id ends at 25 and
        // later serves as the expected number of rows.
        int id = 0;
        for (const char *n : names)
            QVERIFY(exec(QStringLiteral("INSERT INTO ZARNE (ID, NAME, FAK) VALUES (%1, '%2', 'ф')")
                             .arg(++id)
                             .arg(QString::fromUtf8(n))));
        QVERIFY(exec(QStringLiteral("INSERT INTO ZARNE (ID, FAK) VALUES (%1, 'ф')").arg(++id))); // a NULL name

        DirectoryRows rows;
        auto load = [&] {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM ZARNE", -1, &st, nullptr);
            // The result is kept so that the statement can be finalized first. SQLITE_DONE means
            // that the reading went through to the last row and did not stop at an error.
            const int rc = rows.read(st, 0, 0, {});
            sqlite3_finalize(st);
            return rc == SQLITE_DONE;
        };
        QVERIFY(load());
        const QString pattern = text + QLatin1Char('%');
        // What the statement holds, in the order show all gives.
        auto expected = [&] {
            // The statement only tells which IDs match; their order comes from select with no
            // conditions, which is show all. Both the database and the rows are asked anew at each
            // call, so the same lambda serves after every change below.
            QSet<int> matching;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT ID FROM ZARNE WHERE NAME LIKE ?", -1, &st, nullptr);
            const QByteArray p = pattern.toUtf8();
            sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                matching.insert(sqlite3_column_int(st, 0));
            sqlite3_finalize(st);
            QList<int> out;
            for (const int r : rows.select({}))
                if (matching.contains(rows.id(r)))
                    out << rows.id(r);
            return out;
        };
        auto answered = [&](const QString &p) {
            DirectoryQuery q;
            q.conditions.push_back({CvantorZARNESet::NAME, p});
            QList<int> out;
            for (const int r : rows.select(q))
                out << rows.id(r);
            return out;
        };
        QCOMPARE(answered(pattern), expected());
        // The same prefix beside another condition.
        {
            DirectoryQuery q;
            // Each record at this point has "ф" in FAK, and without a wildcard the condition
            // matches the whole value in either case. It therefore drops nothing, and the rows
            // expected for the name alone still hold when the name is the second condition.
            q.conditions.push_back({CvantorZARNESet::FAK, QStringLiteral("Ф")});
            q.conditions.push_back({CvantorZARNESet::NAME, pattern});
            QList<int> both;
            for (const int r : rows.select(q))
                both << rows.id(r);
            QCOMPARE(both, expected());
        }

        // A name written after the folded names were made.
        const QString written = QStringLiteral("Ивушкина");
        QVERIFY(exec(QStringLiteral("UPDATE ZARNE SET NAME = '%1' WHERE ID = 9").arg(written)));
        // The rows have no link to the database, so each write is made twice, once in SQL and once
        // here. Record 9 turns from "Abramov" into "Ивушкина": it has to leave the answers to "ab"
        // and join those to "Ив", which fails if an old folded name is still used.
        rows.fieldWritten(9, CvantorZARNESet::NAME, written.toUtf8());
        QCOMPARE(answered(pattern), expected());
        // Another field written keeps the names.
        QVERIFY(exec(QStringLiteral("UPDATE ZARNE SET FAK = 'Ёж' WHERE ID = 1")));
        rows.fieldWritten(1, CvantorZARNESet::FAK, QByteArray("Ёж"));
        QCOMPARE(answered(pattern), expected());

        // Records changed by others: one renamed, one gone, one new.
        DirectoryRows::Batch fetched;
        auto fetch = [&](int which) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM ZARNE WHERE ID = ?", -1, &st, nullptr);
            sqlite3_bind_int(st, 1, which);
            QVERIFY(sqlite3_step(st) == SQLITE_ROW);
            // The views point into memory that SQLite owns and frees with the statement, so
            // appendRow has to run before sqlite3_finalize.
            QByteArrayView values[DirectoryRows::Columns];
            for (int c = 0; c < DirectoryRows::Columns; ++c) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                // The text is asked for before its length, so that the length is that of the text
                // form, for the integer ID as well. A NULL column becomes a null view and not an
                // empty one, which keeps the two apart in the rows.
                values[c] = t ? QByteArrayView(t, sqlite3_column_bytes(st, c)) : QByteArrayView();
            }
            fetched.appendRow(values);
            sqlite3_finalize(st);
        };
        QVERIFY(exec(QStringLiteral("UPDATE ZARNE SET NAME = 'ёлочкин' WHERE ID = 4")));
        QVERIFY(exec(QStringLiteral("DELETE FROM ZARNE WHERE ID = 6")));
        QVERIFY(exec(QStringLiteral("INSERT INTO ZARNE (ID, NAME) VALUES (100, 'ИВАНОВА')")));
        fetch(4);
        fetch(100);
        fetched.finish();
        // The list names every record touched, the batch only those that still exist. Record 6 is
        // in the list but not in the batch, which is how its removal is told; 4 is replaced and
        // 100 is added, and all three count as changes.
        QCOMPARE(rows.recordsChanged({4, 6, 100}, fetched), 3);
        QCOMPARE(answered(pattern), expected());
        // One record went and one came, so there are 25 rows again, the value at which id stopped.
        QCOMPARE(rows.rowCount(), id);
    }

    // Other users' changes brought into the copy, a few where they lie or many
    // by making it again: either way it then answers as a fresh reading of the
    // same rows would, in the same order; in place, no byte of the buffer the
    // grid shares is copied or written.
    void changedRecordsAnswerAsAFreshReading_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("a few, in place") << 3 << true;
        QTest::newRow("many, made again") << 120 << false;
    }
    void changedRecordsAnswerAsAFreshReading()
    {
        QFETCH(int, changes);
        QFETCH(bool, inPlace);
        constexpr int Records = 600;
        // Names that repeat, so that ties are ordered by ID.
        auto name = [](int id, int round) {
            // The letter repeats every 30 IDs and the number every 50, so in one round a name
            // comes back every 150 IDs: 1 and 151 both give "З 13". Among 600 records each
            // starting name is thus shared by four, and only the ID can settle their order.
            return QStringLiteral("%1 %2")
                .arg(QChar(u'А' + (id * 7 + round) % 30))
                .arg((id * 13 + round) % 50)
                .toUtf8();
        };
        auto batchOf = [&](const std::map<int, QByteArray> &rows) {
            DirectoryRows::Batch b;
            for (const auto &[id, n] : rows) {
                // idText and fak are named variables because the views in values only point at
                // them; they have to live until appendRow has run. Columns not set here stay null,
                // as does the comment of every third record.
                const QByteArray idText = QByteArray::number(id);
                const QByteArray fak = "ФИТ " + QByteArray::number(id % 5);
                QByteArrayView values[DirectoryRows::Columns];
                values[0] = n;
                values[2] = fak;
                values[8] = idText;
                values[11] = (id % 3) ? QByteArrayView("комментарий") : QByteArrayView();
                b.appendRow(values);
            }
            b.finish();
            return b;
        };
        std::map<int, QByteArray> table;
        for (int id = 1; id <= Records; ++id)
            table[id] = name(id, 0);
        DirectoryRows rows;
        rows.adopt(batchOf(table));
        // QByteArray shares its buffer between copies. While this second reference is held, a
        // write through the rows' own QByteArray would first move it to a new buffer, and the
        // comparison of addresses below would show that.
        const QByteArray shared = rows.bytes();

        // Renamed, gone and new, in equal parts.
        std::vector<int> ids;
        std::map<int, QByteArray> fetchedRows;
        for (int i = 0; i < changes; ++i) {
            // Steps of 37 spread the changes over the table and do not meet the same ID twice
            // within 600 steps. With three changes, record 1 is removed, 38 and 75 are renamed and
            // 603 is added, so ids holds 1, 38, 75 and 603 and the batch holds the last three.
            const int id = 1 + (i * 37) % Records;
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                continue;
            ids.push_back(id);
            if (i % 3 == 0) {
                table.erase(id);
            } else {
                // The round shifts both the letter and the number, and for the changes made here
                // at least one of them always differs from the name of round 0, so each rename is
                // a real one.
                table[id] = name(id, 1 + i);
                fetchedRows[id] = table[id];
            }
            const int added = Records + 1 + i;
            if (i % 3 == 2) {
                ids.push_back(added);
                table[added] = name(added, 0);
                fetchedRows[added] = table[added];
            }
        }
        QVERIFY(rows.recordsChanged(ids, batchOf(fetchedRows)) > 0);
        // In place, the buffer the grid shares is the same one, unwritten.
        QCOMPARE(rows.bytes().constData() == shared.constData(), inPlace);

        DirectoryRows fresh;
        fresh.adopt(batchOf(table));
        // Puts the ID, the name and the comment of each row into one string, in the order select
        // gives. The closing "N" marks a null comment, which would otherwise look the same as an
        // empty one.
        auto answer = [](DirectoryRows &r, const DirectoryQuery &q) {
            QStringList out;
            for (const int row : r.select(q))
                out << QString::number(r.id(row)) + QLatin1Char('|') + QString::fromUtf8(r.value(row, 0))
                           + QLatin1Char('|') + QString::fromUtf8(r.value(row, 11)) + QLatin1Char('|')
                           + (r.value(row, 11).isNull() ? "N" : "");
            return out;
        };
        QCOMPARE(rows.rowCount(), fresh.rowCount());
        QCOMPARE(answer(rows, {}), answer(fresh, {}));
        DirectoryQuery byName;
        byName.conditions.push_back({0, QStringLiteral("б%")});
        QCOMPARE(answer(rows, byName), answer(fresh, byName));
        // Looks up every record by its ID as well, since rows that moved could leave that lookup
        // pointing at the wrong place while the answers above are still right.
        for (const auto &[id, n] : table) {
            const int row = rows.rowOf(id);
            QVERIFY(row >= 0);
            QCOMPARE(rows.value(row, 0), QByteArrayView(n));
        }
    }

    void missingFileIsNotCreated()
    {
        const QString file = db(QStringLiteral("missing.mdb"));
        QFile::remove(file);
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        // Whoever opened the store is asked for another file: first the user
        // declines to pick one.
        QStringList asked;
        QString answer;
        // The chooser captures answer by reference, so setting it later changes the reply without
        // installing the chooser again. It is given the path that failed.
        set.setFileChooser([&](const QString &failed) {
            asked << failed;
            return answer;
        });
        QVERIFY(!set.Open(QStringLiteral("SELECT * FROM ZARNE")));
        QVERIFY(!set.IsConnectionOpen());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(asked, QStringList{file});

        // Picking another file connects to it, and the connection names it.
        const QString other = TestSupport::makeDatabase(db(QStringLiteral("other.mdb")), 3);
        answer = other;
        // The missing file is tried first once more, which is why the chooser has been asked twice
        // by now. After that the recordset reports the chosen path, without its extension, as its
        // database.
        QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE")));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(set.GetDatabaseName(), other.chopped(4));
        QCOMPARE(set.CountRecords(), 3);
        QVERIFY(!QFile::exists(file));
    }

    // A file that is there but holds something else is handled like a missing one: the chooser is
    // asked once, and Open returns false without throwing. The file needs some content, because
    // SQLite takes an empty one for a new database.
    void notADatabase()
    {
        const QString file = db(QStringLiteral("text.mdb"));
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("this is not a database\n").repeated(200));
        }
        const QByteArray before = fileHash(file);
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        int asked = 0;
        set.setFileChooser([&](const QString &) {
            ++asked;
            return QString();
        });
        QVERIFY(!set.Open(QStringLiteral("SELECT * FROM ZARNE")));
        QCOMPARE(asked, 1);
        QCOMPARE(fileHash(file), before);
    }

    // Reading has to work without the right to write, and only the write may fail, with a message
    // that gives the reason. The hash is taken after the permissions change and compared once the
    // connection has gone.
    void readOnlyFile()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("readonly.mdb")), 3);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
        const QByteArray before = fileHash(file);
        {
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 2")));
            QCOMPARE(set.CountRecords(), 1);
            QVERIFY(set.Open(QStringLiteral("SELECT * FROM ZARNE WHERE ID = 2")));
            try {
                set.WriteField(QStringLiteral("x"), 2, false);
                QFAIL("a read-only file took a write");
            } catch (const DataSourceError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("только для чтения")), qPrintable(e.message()));
            }
        }
        QCOMPARE(fileHash(file), before);
        // Gives the owner the right to write back, so that the file can be changed or replaced
        // again.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    void lockedFile()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("locked.mdb")), 3);
        CvantorZARNESet holder;
        holder.basePath = file.chopped(4);
        QVERIFY(holder.Open(QStringLiteral("SELECT * FROM ZARNE")));
        // The recordset is closed but its connection stays, and that alone has to keep the second
        // connection out.
        holder.Close();

        CvantorZARNESet other;
        other.basePath = file.chopped(4);
        try {
            other.Open(QStringLiteral("SELECT * FROM ZARNE"));
            QFAIL("a second connection got the exclusively held file");
        } catch (const DataSourceError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("занята")), qPrintable(e.message()));
        }
        QVERIFY(!other.IsConnectionOpen());
        {
            // Found held by the first read: said once, after one wait, not two.
            CvantorZARNESet starting;
            starting.basePath = file.chopped(4);
            // The clock starts only after this call, so it measures how long connectStore makes
            // the caller wait and not the start of the first read.
            starting.beginFirstRead();
            QElapsedTimer waited;
            waited.start();
            try {
                starting.connectStore();
                QFAIL("the first connection got the exclusively held file");
            } catch (const DataSourceError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("занята")), qPrintable(e.message()));
            }
            QVERIFY2(waited.elapsed() < 3500, qPrintable(QString::number(waited.elapsed())));
            QVERIFY(!starting.IsConnectionOpen());
        }
        holder.CloseConnection();

        // Another program that only reads the file for a moment is waited for.
        sqlite3 *reader = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // BEGIN keeps the read lock after the SELECT has finished; without it the lock would be
        // gone at once and there would be nothing to wait for. The thread lets go after 100 ms
        // with COMMIT.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM ZARNE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::thread letGo([reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        });
        // The result is kept and checked only after the join: a failed check or an exception would
        // leave the function at once, and destroying a thread that was not joined ends the
        // program. The reader is likewise closed only when the thread has finished with it.
        bool opened = false;
        try {
            opened = other.Open(QStringLiteral("SELECT * FROM ZARNE"));
        } catch (const DataSourceError &) {
        }
        letGo.join();
        sqlite3_close(reader);
        QVERIFY(opened);
        QCOMPARE(other.CountRecords(), 3);
    }

    // The rows read while the windows are made are taken over only for the file
    // a connection opens then, still the one that was read.
    void firstReadIsTakenOverOnlyForTheFileOpened()
    {
        // Tries to read through a connection of its own. No busy timeout is set, so a held file
        // gives SQLITE_BUSY at once instead of a wait. Opening alone takes no lock, which is why a
        // SELECT is needed.
        const auto heldByAnother = [](const QString &file) {
            sqlite3 *reader = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
            const int rc = sqlite3_exec(reader, "SELECT count(*) FROM ZARNE", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            return rc == SQLITE_BUSY;
        };
        {
            const QString file = TestSupport::makeDatabase(db(QStringLiteral("first.mdb")), 3);
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            set.beginFirstRead();
            QVERIFY(set.connectStore());
            // The rows are there as soon as the connection is made, before loadDirectory is
            // called, which shows that they came from the first read.
            QVERIFY(set.directory().isCurrent());
            QCOMPARE(set.loadDirectory(), DirectoryStore::LoadState::Ready);
            QCOMPARE(set.directory().rowCount(), 3);
            QCOMPARE(set.connectedFile(), file);
        }
        {
            // Replaced after it was read: the file now in its place is read.
            const QString file = TestSupport::makeDatabase(db(QStringLiteral("replaced.mdb")), 3);
            const QString newer = TestSupport::makeDatabase(db(QStringLiteral("newer.mdb")), 5);
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            set.beginFirstRead();
            // Waits until the first read has got hold of the file. If the file were replaced
            // sooner, the read might open the new one from the start, and the five rows would
            // prove nothing.
            QTRY_VERIFY(heldByAnother(file));
            // std::rename puts the file in place of the existing one in a single step, while
            // QFile::rename refuses when the target exists. The first read goes on holding the old
            // file, which no longer has a name.
            QVERIFY(std::rename(QFile::encodeName(newer).constData(), QFile::encodeName(file).constData()) == 0);
            QCOMPARE(set.loadDirectory(), DirectoryStore::LoadState::Ready);
            QCOMPARE(set.directory().rowCount(), 5);
        }
        {
            // Another file named before connecting: that one is read, and the first
            // is let go.
            const QString file = TestSupport::makeDatabase(db(QStringLiteral("named.mdb")), 3);
            const QString other = TestSupport::makeDatabase(db(QStringLiteral("instead.mdb")), 4);
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            set.beginFirstRead();
            set.setDatabaseFile(other);
            QCOMPARE(set.loadDirectory(), DirectoryStore::LoadState::Ready);
            QCOMPARE(set.directory().rowCount(), 4);
            // The hold taken by the first read must not outlast the change of file, or the file
            // nobody uses would stay closed to other programs.
            QVERIFY(!heldByAnother(file));
            QVERIFY(heldByAnother(other));
        }
        {
            // A file that is not there is asked for as without the first read.
            const QString file = db(QStringLiteral("absent.mdb"));
            QFile::remove(file);
            CvantorZARNESet set;
            set.basePath = file.chopped(4);
            QStringList asked;
            set.setFileChooser([&](const QString &failed) {
                asked << failed;
                return QString();
            });
            set.beginFirstRead();
            QVERIFY(!set.connectStore());
            QCOMPARE(asked, QStringList{file});
            QVERIFY(!QFile::exists(file));
        }
    }

    // A table that is not there makes Open throw, unlike a table with the wrong number of columns,
    // for which it returns false.
    void missingTableIsAnError()
    {
        const QString file = TestSupport::makeShapedDatabase(db(QStringLiteral("notable.mdb")), 13, 2);
        TestSupport::exec(file, QStringLiteral("DROP TABLE OPTIONS"));
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        set.bindingSwitch = 2;
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.Open(QStringLiteral("SELECT * FROM OPTIONS")));
        set.bindingSwitch = 1;
    }

    // Options that could not be read make the store refuse every write until
    // they are read, from this file or another one.
    void unreadOptionsRefuseWrites()
    {
        const QString file = TestSupport::makeDatabase(db(QStringLiteral("norow.mdb")), 3);
        // The table stays and only its row goes, so it is reading the options that fails, not
        // connecting or loading the records. That is why the rights still allow editing until
        // readOptions is called.
        QVERIFY(TestSupport::exec(file, QStringLiteral("DELETE FROM OPTIONS")));
        const int id = TestSupport::query(file, QStringLiteral("SELECT min(ID) FROM ZARNE")).value(0).toInt();
        CvantorZARNESet set;
        set.basePath = file.chopped(4);
        QCOMPARE(set.loadDirectory(), DirectoryStore::LoadState::Ready);
        QVERIFY(set.rights().edit);
        QString version, thanks;
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.readOptions(&version, &thanks));
        QVERIFY(!set.rights().edit);
        // Only the right to edit is withdrawn; what the store knows about owning the tables stays
        // as it was.
        QVERIFY(set.rights().ownsTables);
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.updateField(id, 10, QStringLiteral("1"), QString()));
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.insertRecord(2, QStringLiteral("Новый")));
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.deleteRecord(id));
        // Starting a group is refused as well, not just the single writes.
        QVERIFY_THROWS_EXCEPTION(DataSourceError, set.beginGroup());
        // Lets go of the file so that the query can count the records, which are still three, and
        // the missing row can be put in.
        set.disconnectStore();
        QCOMPARE(TestSupport::query(file, QStringLiteral("SELECT count(*) FROM ZARNE")), QStringList{"3"});

        QVERIFY(TestSupport::exec(file, QStringLiteral("INSERT INTO OPTIONS VALUES ('1.0', 'Все')")));
        // The store was disconnected above, so this call has to connect again by itself. Once the
        // options are read the right to edit returns, and the same change that was refused before
        // is stored.
        set.readOptions(&version, &thanks);
        QCOMPARE(version, QStringLiteral("1.0"));
        QVERIFY(set.rights().edit);
        QVERIFY(set.updateField(id, 10, QStringLiteral("1"), QString()).stored());
    }
};

VZ_TEST_MAIN(TestData)
#include "tst_data.moc"
