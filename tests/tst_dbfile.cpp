#include "EditingHelpers.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

using namespace ViewFixture;

// The database file as the program meets it: a file that is not a directory
// database is never written to, and one taken away while the program runs is
// reported as such.
class TestDbFile : public QObject
{
    Q_OBJECT

private slots:
    // An empty vzdb.mdb gets the file choice, as other unusable files do, and
    // stays empty.
    void emptyFileGetsTheFileChoice_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a few bytes") << QByteArray("SQLite");
        QTest::newRow("not SQLite") << QByteArray(4096, 'x');
    }

    void emptyFileGetsTheFileChoice()
    {
        QFETCH(QByteArray, content);
        MessageBoxes::clear();
        MessageBoxes::takeFileDialogs();
        MessageBoxes::pushFileName(QString()); // the user declines to pick one
        const QString path = TestSupport::programFolder() + QStringLiteral("vzdb.mdb");
        {
            Window w(-1, [&content](const QString &db) {
                QFile f(db);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(content);
            });
            QCOMPARE(MessageBoxes::takeFileDialogs().size(), 1);
            QCOMPARE(QFileInfo(path).size(), content.size());
            for (const QString &box : TestSupport::takeBoxes())
                QVERIFY2(!box.contains(QStringLiteral("Связь")) && !box.contains(QStringLiteral("соединение")),
                         qPrintable(box));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        f.close();
        QFile::remove(path);
    }

    // The file is deleted or replaced under the running program: an edit says so,
    // not that the database is read-only.
    void fileTakenAwayWhileRunning_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("paste"); // a group of cells, looked at once when it begins
        QTest::newRow("deleted") << false << false;
        QTest::newRow("replaced") << true << false;
        QTest::newRow("replaced, a paste") << true << true;
    }

    void fileTakenAwayWhileRunning()
    {
        QFETCH(bool, replace);
        QFETCH(bool, paste);
        MessageBoxes::clear();
        Window w(15);
        const QStringList rowBefore = EditingHelpers::gridRow(w, 5);
        const QString path = w.dbPath();
        const QString other = TestSupport::root() + QStringLiteral("/other.mdb");
        QFile::remove(other);
        QVERIFY(QFile::rename(path, other));
        if (replace)
            QVERIFY(QFile::copy(other, path));
        if (paste) {
            w.click(5, 4);
            QApplication::clipboard()->setText(QStringLiteral("Теоретическая механика\tКафедра\tДолжность"));
            w.command(Cmd::Paste);
        } else {
            TYPE_INTO(w, 5, 4, QStringLiteral("Теоретическая механика"));
        }
        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("удалён, перемещён или заменён")), qPrintable(boxes[0]));
        QVERIFY2(!boxes[0].contains(QStringLiteral("только для чтения")), qPrintable(boxes[0]));
        // The grid shows what the file held: nothing went into the file nobody reads.
        QCOMPARE(EditingHelpers::gridRow(w, 5), rowBefore);
        w.closeDatabase();
        QFile::remove(path);
        QFile::remove(other);
    }
};

VZ_TEST_MAIN(TestDbFile)
#include "tst_dbfile.moc"
