/*
 * Drives the program's main window through its text export and its opening of another database,
 * and checks files, dialogs and message boxes against what the database holds. A test builds a
 * window on a generated database with open(), which also reads the records back into a map by ID.
 * It then queues a file name for the next file dialog, issues the command, and parses the written
 * file into lines of values. Those lines are compared with the grid, row by row, and through the
 * ID in grid column 1 with the stored records. The dialog and message box recorders are shared
 * state, so a test empties them before the step it wants to observe.
 */
#include "SearchFixture.h"
#include "TestSupport.h"
#include "ViewFixture.h"
#include "resources/Texts.h"

#include "components/CMyEdit.h"
#include "data/CvantorZARNESet.h"
#include "platform/Cp1251.h"
#include "search/SearchController.h"
#include "view/NoDirectoryNotice.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>
#include <csignal>
#include <sys/resource.h>

using namespace ViewFixture;
using namespace SearchFixture;

namespace {
// The expected title line. Its order must match ExportColumns below, since a parsed line is
// compared by position: index 0 is the name and index 8 the telephone in both.
const QStringList Titles{"Фамилия Имя Отчество", "Факультет",     "Дисциплины", "Кафедра", "Должность", "Степень",
                         "Образование",          "Дата рождения", "Телефон",    "e-mail",  "Web-сайт",  "Комментарий"};
// The record's values in the order of the export's columns.
const char *const ExportColumns[12] = {"NAME",      "FAK",       "PREDMET",   "KAFEDRA", "WORK", "ZVANIE",
                                       "ADUCATION", "DATA_BORN", "TELEPHONE", "EMAIL",   "URL",  "COMMENT"};

// Builds the line a record should give in the file, its twelve values unquoted and in export
// order, so that it can be compared directly with a line from parseCsv.
QStringList exported(const Record &r)
{
    QStringList l;
    for (const char *c : ExportColumns)
        l << r[c];
    return l;
}

// A file that cannot be opened reads as empty, so a missing export shows up as a failed comparison
// of contents and not as an error of its own.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a CSV text (RFC 4180) split into their values.
QList<QStringList> parseCsv(const QString &text)
{
    // One pass over the characters, with a single flag for being inside quotes. For example a,"b
    // ""c""" followed by CR LF gives one line of two values: a and b "c".
    QList<QStringList> lines;
    QStringList line;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character. The look-ahead has to
            // come before the test for a closing quote, or the first of the pair would end the
            // value.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                value += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            line << value;
            value.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Outside quotes CR LF ends both the value and the line. Inside quotes this branch is
            // not reached, so a line break there stays part of the value; a lone LF outside quotes
            // is kept as an ordinary character too.
            line << value;
            value.clear();
            lines << line;
            line.clear();
            ++i;
        } else {
            value += c;
        }
    }
    // A line enters the result when its CR LF is met. Text after the last CR LF is dropped, so the
    // number of lines equals the number of properly ended ones.
    return lines;
}

// The default target, in the folder that init() empties before a test.
QString exportFile()
{
    return TestSupport::root() + QStringLiteral("/out/vzdb.txt");
}
} // namespace

// Opening another database for the run, and the text export of the grid.
class TestOpenExport : public QObject
{
    Q_OBJECT

    QList<Record> m_all;
    // Records by ID, as stored in the database that open() made last. Grid rows may be sorted or
    // filtered, so tests find the stored record by ID and not by row number.
    QHash<int, Record> m_byId;

    // Builds a window on a fresh database of the given number of generated records. The extra SQL
    // runs before the records are read back, so the expected values already include its changes.
    // With 0 generated records the extra SQL can supply the whole content.
    std::unique_ptr<Window> open(int generated, const QString &extra = QString())
    {
        return std::make_unique<Window>(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, generated);
            if (!extra.isEmpty())
                QVERIFY(TestSupport::exec(path, extra));
            m_all = records(path);
            m_byId.clear();
            for (const Record &r : m_all)
                m_byId.insert(r.id(), r);
        });
    }
    // An unknown ID gives a default-constructed Record, which then fails the comparison with the
    // exported line.
    Record recordOf(int id) const { return m_byId.value(id); }
    // Runs the export command with the answer to its file dialog prepared. Old dialog titles are
    // dropped first, so that a later takeFileDialogs() reports this export alone. The name must be
    // queued before the command, because the dialog is answered while the command runs. An empty
    // name stands for cancelling.
    static void runExport(Window &w, const QString &file = exportFile())
    {
        MessageBoxes::takeFileDialogs();
        MessageBoxes::pushFileName(file);
        w.command(Cmd::Export);
    }

private slots:
    // Qt Test calls this before each test function and each data row. The settings have to go
    // because the export remembers its last folder and kind, and the output folder is emptied so
    // that no file of an earlier test can pass for a new one.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        QDir(TestSupport::root() + QStringLiteral("/out")).removeRecursively();
        QDir().mkpath(TestSupport::root() + QStringLiteral("/out"));
    }

    void exportAfterAQuickSearch()
    {
        auto w = open(2745);
        auto *box = w->view()->quickSearchBox();
        box->setFocus();
        type(box, QStringLiteral("Ив"));
        // Row 0 of the grid is the title row, hence the minus one. The check that follows makes
        // sure the search has narrowed the list without emptying it; otherwise the test could not
        // tell an export of the shown rows from one of all records.
        const int shown = w->grid().RowCount() - 1;
        QVERIFY(shown > 5 && shown < m_all.size());
        runExport(*w);
        QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList{QStringLiteral("Сохранить как")});
        QVERIFY(TestSupport::takeBoxes().isEmpty());

        const QByteArray bytes = readFile(exportFile());
        // The code page of the directory, lines ended by CR LF.
        QVERIFY(bytes.startsWith(QByteArray("\xD4\xE0\xEC\xE8\xEB\xE8\xFF ")));
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean that no LF stands without its CR.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QString text = Cp1251::decode(bytes);
        QVERIFY(text.startsWith(Titles.join(QLatin1Char(',')) + QStringLiteral("\r\n")));
        const QList<QStringList> lines = parseCsv(text);
        // The title line plus the shown rows, so records hidden by the search must not be in the
        // file.
        QCOMPARE(lines.size(), shown + 1);
        QCOMPARE(lines[0], Titles);
        // The rows as the grid shows them, each the stored record.
        for (int r = 1; r <= shown; ++r) {
            // Grid and file both keep the titles at index 0, so row r of the grid belongs to line
            // r of the file. Column 1 holds the ID that leads to the stored record.
            const Record rec = recordOf(w->grid().CellText(r, 1).toInt());
            QVERIFY(rec["NAME"].startsWith(QStringLiteral("Ив")));
            QCOMPARE(lines[r], exported(rec));
        }
    }

    void exportOfALargeDirectory()
    {
        // Large enough to be written in parts: every row once, in grid order.
        auto w = open(9000, QStringLiteral("UPDATE ZARNE SET COMMENT = 'ауд. 5, \"Б\"' WHERE ID % 1000 = 0"));
        runExport(*w);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        // IDs divisible by 1000 carry a comma and quotes in the comment, so quoting is exercised
        // at places spread through the file, and parsing has to undo it before the values can
        // match.
        const QList<QStringList> lines = parseCsv(Cp1251::decode(readFile(exportFile())));
        // 9000 records and the title line; a row lost or written twice where two parts meet would
        // change this count or shift the lines compared below.
        QCOMPARE(lines.size(), 9001);
        QCOMPARE(lines[0], Titles);
        for (int r = 1; r <= 9000; ++r)
            QCOMPARE(lines[r], exported(recordOf(w->grid().CellText(r, 1).toInt())));
    }

    // A write that fails part-way (here at the file-size limit, as on a full disk)
    // is reported, and the file that was there before is left as it was, with
    // nothing half-written beside it: in either kind, with the grid large enough
    // to be written in pieces.
    void aFailedWriteLeavesThePreviousFileWhole_data()
    {
        // The name decides the kind of file in these tests: .txt gives Windows-1251 and .csv gives
        // UTF-8, so both ways of writing meet the failure.
        QTest::addColumn<QString>("name");
        QTest::newRow("Windows-1251") << QStringLiteral("vzdb.txt");
        QTest::newRow("CSV in UTF-8") << QStringLiteral("vzdb.csv");
    }

    void aFailedWriteLeavesThePreviousFileWhole()
    {
        QFETCH(QString, name);
        auto w = open(9000);
        const QString out = TestSupport::root() + QStringLiteral("/out");
        const QString file = out + QLatin1Char('/') + name;
        // Short, known content that must still be there byte for byte after the failed export.
        const QByteArray previous("the previous export\r\n");
        QFile before(file);
        QVERIFY(before.open(QIODevice::WriteOnly));
        QCOMPARE(before.write(previous), previous.size());
        before.close();
        {
            // A write past the limit fails with EFBIG instead of raising SIGXFSZ.
            struct Limit
            {
                // The limit and the signal handler belong to the whole process, so the old values
                // are kept and put back by the destructor when the block ends.
                rlimit saved{};
                void (*handler)(int) = nullptr;
                Limit()
                {
                    getrlimit(RLIMIT_FSIZE, &saved);
                    handler = std::signal(SIGXFSZ, SIG_IGN);
                    // Starting from the saved values lowers the soft limit alone. The hard limit
                    // stays as it was, and so the destructor may raise the soft one again without
                    // special rights.
                    rlimit small = saved;
                    // 262144 bytes, or about 29 bytes for each of the 9000 rows. The export has to
                    // be larger than this for the write to fail; the size check at the end of the
                    // test confirms that it is.
                    small.rlim_cur = 256 * 1024;
                    setrlimit(RLIMIT_FSIZE, &small);
                }
                ~Limit()
                {
                    setrlimit(RLIMIT_FSIZE, &saved);
                    std::signal(SIGXFSZ, handler);
                }
            } limit;
            // The database was made before the limit was set, and the limit is lifted before the
            // results are checked, so the low limit covers the export and not the preparation or
            // the checks.
            runExport(*w, file);
        }
        QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Unable to save grid list")});
        QCOMPARE(readFile(file), previous);
        // Hidden and system files are listed too, so a temporary file left beside the target would
        // be noticed whatever its name.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});

        // Within the limit again, the same export succeeds.
        runExport(*w, file);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        // Proves that the first attempt did run into the limit: the complete file is larger than
        // 256 KB.
        QVERIFY(readFile(file).size() > 256 * 1024);
    }

    void exportInTheOrderOfTheLastSort()
    {
        auto w = open(100);
        // Grid columns are two ahead of the export's, with the ID in column 1 and the name in
        // column 2. The telephone is value 8 of a line and therefore column 8 + 2 = 10.
        w->grid().SortByColumn(10, true); // telephone
        runExport(*w);
        const QList<QStringList> lines = parseCsv(Cp1251::decode(readFile(exportFile())));
        QCOMPARE(lines.size(), 101);
        // Set when two neighbouring names are out of order. Without it the test would also pass on
        // data where the order by telephone happens to be the order by name.
        bool reordered = false;
        for (int r = 1; r <= 100; ++r) {
            QCOMPARE(lines[r].value(0), w->grid().CellText(r, 2));
            if (r > 1) {
                // Neighbouring telephones may be equal, so the order is checked as not descending,
                // with the view's own comparison of texts.
                QVERIFY(CvantorZARNEView::CompareTexts(lines[r - 1].value(8), lines[r].value(8)) <= 0);
                reordered = reordered || CvantorZARNEView::CompareTexts(lines[r - 1].value(0), lines[r].value(0)) > 0;
            }
        }
        QVERIFY(reordered); // not the order by name
    }

    void valuesWithCommasAndQuotesAreQuoted()
    {
        auto w = open(0, QStringLiteral("INSERT INTO ZARNE (NAME, FAK, COMMENT) VALUES "
                                        "('Абрамов Олег', 'ФИТ', 'консультации, ауд. 5'),"
                                        "('Борисов Иван', 'МСФ', 'зовут \"Док\"'),"
                                        "('Волков Пётр', 'ЭЭФ', 'без особых знаков'),"
                                        "('Григорьев Антон', 'ФИТ', 'первая строка довольно длинная' || char(10) || "
                                        "'вторая \"строка\" Ёлкина')"));
        // No generated records here, so the file holds the title line and the four rows inserted
        // above.
        runExport(*w);
        const QString text = Cp1251::decode(readFile(exportFile()));
        // Split at CR LF and not at LF: the fourth comment contains a lone LF from char(10), which
        // has to stay inside its line.
        const QStringList raw = text.split(QStringLiteral("\r\n"));
        // FAK is value 1 and COMMENT value 11, so nine empty values lie between them, which makes
        // ten commas. The comma in the comment is what puts it in quotes.
        QCOMPARE(raw[1], QStringLiteral("Абрамов Олег,ФИТ,,,,,,,,,,\"консультации, ауд. 5\""));
        // The quotes inside the value are doubled and the whole is quoted, so the text ends in
        // three quotes: two for the one after the word and one that closes the value.
        QCOMPARE(raw[2], QStringLiteral("Борисов Иван,МСФ,,,,,,,,,,\"зовут \"\"Док\"\"\""));
        // Spaces alone do not cause quoting.
        QCOMPARE(raw[3], QStringLiteral("Волков Пётр,ЭЭФ,,,,,,,,,,без особых знаков"));
        // What puts a long value in quotes may come after its first sixteen bytes.
        QCOMPARE(raw[4], QStringLiteral("Григорьев Антон,ФИТ,,,,,,,,,,\"первая строка довольно длинная\n"
                                        "вторая \"\"строка\"\" Ёлкина\""));
        // A reader of CSV gets twelve values back on every line.
        const QList<QStringList> lines = parseCsv(text);
        // The title and four records. The line break inside the quoted comment must not count as
        // the end of a line.
        QCOMPARE(lines.size(), 5);
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(lines[r], exported(recordOf(w->grid().CellText(r, 1).toInt())));
    }

    void blankRowsAreLinesOfCommas()
    {
        auto w = open(5);
        // Two blank rows below the records, as the add-row command leaves them.
        CGridCtrl &g = w->grid();
        // One title row, five records and two blank rows make eight.
        g.SetRowCount(8);
        w->view()->FillRow(6, true);
        w->view()->FillRow(7, true);
        runExport(*w);
        const QStringList raw = Cp1251::decode(readFile(exportFile())).split(QStringLiteral("\r\n"));
        QCOMPARE(raw.size(), 9); // the title, 7 rows, and the end of the last line
        // Twelve empty values are separated by eleven commas. A blank row is thus still a full
        // line and is not skipped.
        QCOMPARE(raw[6], QString(11, QLatin1Char(',')));
        QCOMPARE(raw[7], QString(11, QLatin1Char(',')));
        QCOMPARE(raw[8], QString());
    }

    void charactersTheCodePageLacksAreReported()
    {
        auto w = open(0, QStringLiteral("INSERT INTO ZARNE (NAME, COMMENT) VALUES ('Zoë Łukasz', '日本 №5')"));
        runExport(*w);
        // The four are ë and Ł in the name and the two characters 日本 in the comment. The sign №
        // exists in Windows-1251, so it is neither counted nor replaced.
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList{QStringLiteral("vantor ZARNE|Символов, которых нет в кодировке Windows-1251: 4.\n"
                                            "В файле они заменены знаком \"?\".")});
        // The file is written in spite of the message, with one question mark for each character
        // that was lost.
        const QStringList raw = Cp1251::decode(readFile(exportFile())).split(QStringLiteral("\r\n"));
        QCOMPARE(raw[1], QStringLiteral("Zo? ?ukasz,,,,,,,,,,,?? №5"));
    }

    void exportIsRefusedWithoutADataRow()
    {
        {
            // The inner block ends this window before the second one is built.
            Window w(0);
            TestSupport::takeBoxes();
            QVERIFY(!w.enabled(Cmd::Export));
            MessageBoxes::takeFileDialogs();
            // A name is queued although no dialog is expected: if the command did go ahead, it
            // would have an answer and the checks on the dialogs and on the file would show it.
            MessageBoxes::pushFileName(exportFile());
            // Calling the handler directly passes over the disabled state of the command, so the
            // handler itself has to refuse.
            w.view()->OnCommand(Cmd::Export); // as the accelerator reaches it
            QVERIFY(MessageBoxes::takeFileDialogs().isEmpty());
            // Drops the name that was not used, which would otherwise answer the next dialog.
            MessageBoxes::clear();
        }
        auto w = open(50);
        w->frame()->searchController()->QuickSearch(QStringLiteral("Ыы"));
        // Only the title row is left. The database has 50 records, so this shows that the export
        // depends on the rows shown and not on the records stored.
        QCOMPARE(w->grid().RowCount(), 1);
        QVERIFY(!w->enabled(Cmd::Export));
        MessageBoxes::takeFileDialogs();
        MessageBoxes::pushFileName(exportFile());
        w->view()->OnCommand(Cmd::Export);
        QVERIFY(MessageBoxes::takeFileDialogs().isEmpty());
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QVERIFY(!QFile::exists(exportFile()));
        MessageBoxes::clear();
    }

    void cancellingTheExportWritesNothing()
    {
        auto w = open(50);
        runExport(*w, QString());
        // The dialog did appear, so the empty folder checked next results from the cancelling and
        // not from a refused command.
        QCOMPARE(MessageBoxes::takeFileDialogs().size(), 1);
        QVERIFY(QDir(TestSupport::root() + QStringLiteral("/out")).isEmpty());
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void anExistingFileIsReplaced()
    {
        auto w = open(3);
        QFile f(exportFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The filler has no line end, so parsed by itself it would give no lines at all; the four
        // lines found below come from the export.
        f.write(QByteArray(10000, 'x'));
        f.close();
        runExport(*w);
        const QList<QStringList> lines = parseCsv(Cp1251::decode(readFile(exportFile())));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], Titles);
    }

    // A file that cannot be created: the box says which file and why, in Russian.
    void aFileThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString out = TestSupport::root() + QStringLiteral("/out");
        QTest::newRow("no such folder") << out + QStringLiteral("/no such folder/vzdb.txt")
                                        << QStringLiteral("Папка «%1/no such folder» не существует.").arg(out);
        QTest::newRow("a folder of that name")
            << out + QStringLiteral("/taken.txt") << QStringLiteral("Под этим именем уже есть папка.");
        QTest::newRow("a file where a folder should be")
            << out + QStringLiteral("/plain/vzdb.txt") << QStringLiteral("«%1/plain» - файл, а не папка.").arg(out);
        // The reason names the part of the path that is in the way, the file "plain", and not the
        // folder "sub" below it that does not exist either.
        QTest::newRow("deeper below a file")
            << out + QStringLiteral("/plain/sub/vzdb.txt") << QStringLiteral("«%1/plain» - файл, а не папка.").arg(out);
    }
    void aFileThatCannotBeCreated()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // The folder and the file that stand in the way are made here and not in the data
        // function, because init() empties the output folder again before each row.
        QVERIFY(QDir().mkpath(TestSupport::root() + QStringLiteral("/out/taken.txt")));
        QFile plain(TestSupport::root() + QStringLiteral("/out/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        auto w = open(3);
        runExport(*w, path);
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList{QStringLiteral("vantor ZARNE|Не удалось создать файл «%1».\n%2").arg(path, reason)});
    }

    void csvInUtf8BesideTheDefault()
    {
        auto w = open(3, QStringLiteral("UPDATE ZARNE SET COMMENT = 'Ёж, «ёлка» €' WHERE ID = 2"));
        const QString csv = TestSupport::root() + QStringLiteral("/out/vzdb.csv");
        // The comma in the changed comment forces quotes, while ё, the angle quotes and the euro
        // sign show whether the text is encoded as UTF-8.
        runExport(*w, csv);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        const QByteArray bytes = readFile(csv);
        // UTF-8 as it is, no byte-order mark, one LF per line.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        // The title line and three records, each ended by one LF. The count also shows that no
        // value contains a line break of its own.
        QCOMPARE(bytes.count('\n'), 4);
        QString text = QString::fromUtf8(bytes);
        QCOMPARE(text.section(u'\n', 0, 0), Titles.join(u','));
        QVERIFY(text.contains(QStringLiteral(",\"Ёж, «ёлка» €\"")));
        // parseCsv ends a line at CR LF only, so the line ends are converted first. This is sound
        // because every LF here was counted as a line end above.
        text.replace(u'\n', QStringLiteral("\r\n"));
        const QList<QStringList> lines = parseCsv(text);
        QCOMPARE(lines.size(), 4);
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(lines[row], exported(recordOf(w->grid().CellText(row, 1).toInt())));

        // The default kind is still the one the program has always written.
        runExport(*w);
        // Exporting to the .txt name after a .csv must give CR LF and Windows-1251 again, so the
        // kind used before does not carry over.
        const QByteArray cp1251 = readFile(exportFile());
        QVERIFY(cp1251.contains("\r\n"));
        QVERIFY(cp1251.contains(Cp1251::encode(QStringLiteral("Ёж, «ёлка» €"))));
    }

    // File dialogs start in the user's documents folder, or at home without one,
    // never in the program's own folder.
    void fileDialogsStartInTheUsersFolder()
    {
        const QString docs = TestSupport::root() + QStringLiteral("/Документы");
        // On Linux Qt takes the documents folder from this file, so writing it places that folder
        // inside the test's own root.
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + docs.toUtf8() + "\"\n");
        dirs.close();
        QVERIFY(QDir().mkpath(docs));
        auto w = open(3);
        // Forgets the folders of dialogs shown while the window was starting, so that the list
        // compared below holds just the export and the open dialog.
        MessageBoxes::takeFileDialogFolders();
        runExport(*w, QString());
        MessageBoxes::pushFileName(QString());
        w->command(Cmd::FileOpen);
        // Both dialogs start in the documents folder, but the open dialog also proposes the file
        // name vzdb.mdb, which is why its entry is a full path.
        QCOMPARE(MessageBoxes::takeFileDialogFolders(), (QStringList{docs, docs + QStringLiteral("/vzdb.mdb")}));

        // The setting still names the folder, yet it no longer exists, and the dialog has to fall
        // back to the home folder.
        QVERIFY(QDir(docs).removeRecursively());
        runExport(*w, QString());
        QCOMPARE(MessageBoxes::takeFileDialogFolders(), QStringList{QDir::homePath()});
        // init() does not reset this file, so it is removed here to keep later tests from seeing a
        // changed documents folder.
        dirs.remove();
    }

    // The next export offers the folder and the kind chosen last, for this user
    // (in the settings file), also after the program was started again.
    void theExportRemembersFolderAndKind()
    {
        const QString elsewhere = TestSupport::root() + QStringLiteral("/out/другая папка");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString txt = QStringLiteral("Текст (разделители - запятые) (*.txt)");
        const QString csv = QStringLiteral("CSV (UTF-8) (*.csv)");
        {
            // The window lives in a block of its own, so it is destroyed before the settings are
            // read and a second window plays the next start of the program.
            auto w = open(4);
            runExport(*w, elsewhere + QStringLiteral("/список.csv"));
            // With the settings removed by init(), the first dialog offers the text kind, even
            // though the name that answers it ends in .csv.
            QCOMPARE(MessageBoxes::takeFileDialogFilters(), QStringList{txt});
            QCOMPARE(w->statusLine(), QStringLiteral("Записей выгружено: 4 — «список.csv»"));
            QVERIFY(readFile(elsewhere + QStringLiteral("/список.csv")).startsWith(Titles.join(u',').toUtf8()));
        }
        // Opens the settings independently of the program, to check that folder and kind were
        // really stored and do not merely live in memory.
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tesmaro"),
                         QStringLiteral("vantor ZARNE"));
        QCOMPARE(stored.value(QStringLiteral("Options/exportFolder")).toString(), elsewhere);
        QCOMPARE(stored.value(QStringLiteral("Options/exportType")).toString(), csv);

        auto w = open(2);
        MessageBoxes::takeFileDialogFolders();
        runExport(*w, elsewhere + QStringLiteral("/снова.txt"));
        QCOMPARE(MessageBoxes::takeFileDialogFolders(), QStringList{elsewhere});
        // What is recorded is the kind offered when the dialog opened. It is still CSV here, from
        // the first window; the answer ending in .txt takes effect for the dialog after this one.
        QCOMPARE(MessageBoxes::takeFileDialogFilters(), QStringList{csv});
        QCOMPARE(w->statusLine(), QStringLiteral("Записей выгружено: 2 — «снова.txt»"));
        // Chosen as text now, and so offered next time.
        runExport(*w, QString());
        QCOMPARE(MessageBoxes::takeFileDialogFilters(), QStringList{txt});
        // A remembered folder that is gone gives way to the user's own.
        QVERIFY(QDir(elsewhere).removeRecursively());
        runExport(*w, QString());
        // Folders were last taken before the two cancelled exports, so the list also holds the
        // dialog shown while the folder still existed. The last entry is the one that counts.
        QCOMPARE(MessageBoxes::takeFileDialogFolders().constLast(), MessageBoxes::userFilesFolder());
    }

    // Qt's own file dialog, as the program prepares it: kinds of file in Russian,
    // whole dates and sizes.
    void theFileDialogSpeaksRussianAndShowsWholeDates()
    {
        const QString folder = TestSupport::root() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/папка")));
        QFile f(folder + QStringLiteral("/vzdb.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
        f.close();
        QFileDialog dialog(nullptr, QStringLiteral("Сохранить как"), folder);
        // A native dialog would have no Qt child widgets, and the tree view looked up below would
        // not be found.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        MessageBoxes::prepareFileDialog(&dialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        QAbstractItemModel *model = list->model();
        // Qt's file system model reads a folder in the background, so the rows for the file and
        // the subfolder have to be waited for.
        QTRY_VERIFY(model->rowCount(list->rootIndex()) == 2);
        // Lets events still pending after the rows arrived be handled before the column widths are
        // measured.
        QCoreApplication::processEvents();
        QStringList kinds;
        for (int r = 0; r < 2; ++r) {
            // In Qt's file system model column 1 is the size, 2 the kind and 3 the date.
            kinds << model->index(r, 2, list->rootIndex()).data().toString();
            // Size and date: each column as wide as its widest text.
            for (int c : {1, 3}) {
                const QModelIndex i = model->index(r, c, list->rootIndex());
                const int needed = list->sizeHintForIndex(i).width();
                QVERIFY2(
                    list->columnWidth(c) >= needed,
                    qPrintable(
                        QStringLiteral("%1: %2 < %3").arg(i.data().toString()).arg(list->columnWidth(c)).arg(needed)));
            }
        }
        // Sorted so that the check does not depend on whether the folder or the file is listed
        // first.
        kinds.sort();
        QCOMPARE(kinds, (QStringList{QStringLiteral("Папка"), QStringLiteral("Файл TXT")}));
    }

    void openAnotherDatabase_data()
    {
        // The names cover the suffix in both cases, another suffix and none, because the store's
        // base path is derived from the name.
        QTest::addColumn<QString>("name");
        QTest::newRow("mdb") << "other.mdb";
        QTest::newRow("MDB") << "OTHER.MDB";
        QTest::newRow("not mdb") << "other.sqlite";
        QTest::newRow("no suffix") << "справочник";
    }
    void openAnotherDatabase()
    {
        QFETCH(QString, name);
        const QString other = TestSupport::root() + QStringLiteral("/out/") + name;
        // 30 records and version 7.5 differ from the 200 records of the window's own database, so
        // the checks can tell which file was loaded.
        TestSupport::makeDatabase(other, 30, QStringLiteral("7.5"));
        const QList<Record> others = records(other);
        auto w = open(200);
        MessageBoxes::takeFileDialogs();
        MessageBoxes::pushFileName(other);
        w->command(Cmd::FileOpen);
        QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList{QStringLiteral("Открыть")});
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(w->grid().RowCount(), 31);
        QCOMPARE(w->session().totalRecordCount(), 30);
        QCOMPARE(w->session().localBaseVersion(), QStringLiteral("7.5"));
        QCOMPARE(w->frame()->windowTitle(), QStringLiteral("vantor ZARNE - ") + other);
        QCOMPARE(w->view()->countLabel()->text(), QStringLiteral("Показано записей: 30  (из 30)"));
        // The suffix is cut off in either case, so OTHER.MDB gives a base path ending in OTHER.
        // Any other name stays whole: other.sqlite keeps its suffix.
        const QString base = name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) ? other.chopped(4) : other;
        QCOMPARE(fileStore(w->view()->store()).basePath, base);

        // Every later loading reaches the same file, without asking for one.
        auto *box = w->view()->quickSearchBox();
        box->setFocus();
        type(box, QStringLiteral("И"));
        // Built from the records read directly from the other file; m_all and m_byId describe the
        // window's first database and would be wrong here. Comparing sets leaves the order of rows
        // out of it.
        QSet<int> expected;
        for (const Record &r : others)
            if (r["NAME"].startsWith(QStringLiteral("И")))
                expected.insert(r.id());
        QCOMPARE(shownIds(w->grid()), expected);
        w->command(Cmd::ShowAll);
        QCOMPARE(w->grid().RowCount(), 31);
        // The search and the command to show all records loaded from the chosen file without
        // asking for it again.
        QVERIFY(MessageBoxes::takeFileDialogs().isEmpty());
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        // The file is the one in use, the default is left alone.
        w->closeDatabase();
        // The window's first database still has its 200 records, so opening another file did not
        // write over it.
        QCOMPARE(TestSupport::query(w->dbPath(), QStringLiteral("SELECT count(*) FROM ZARNE")).value(0).toInt(), 200);
    }

    void cancellingTheOpenChangesNothing()
    {
        auto w = open(40);
        const QString base = fileStore(w->view()->store()).basePath;
        // Counts the loadings from here on. The cancelled dialog must cause none, not even a
        // reload of the same data, which the row count alone would not reveal.
        QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
        MessageBoxes::pushFileName(QString());
        w->command(Cmd::FileOpen);
        QCOMPARE(loadings.size(), 0);
        QCOMPARE(fileStore(w->view()->store()).basePath, base);
        QCOMPARE(w->grid().RowCount(), 41);
        // Two states are accepted: a live connection, or a store that is not open at all. An open
        // store without its connection would mean that cancelling had disturbed it.
        QVERIFY(fileStore(w->view()->store()).IsConnectionOpen() || !fileStore(w->view()->store()).IsOpen());
    }

    // Started without a directory and the choice cancelled: the empty window says
    // how to open one, and its button does.
    void theEmptyWindowSaysHowToOpenADirectory()
    {
        // Without the default database the start has to ask for one. No name is queued for that
        // dialog, so it counts as cancelled.
        QFile::remove(TestSupport::programFolder() + QStringLiteral("vzdb.mdb"));
        MessageBoxes::takeFileDialogs();
        Window w(-1);
        QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList{QStringLiteral("Выбор базы данных")});
        auto *notice = w.view()->findChild<NoDirectoryNotice *>();
        QVERIFY(notice);
        // The notice may appear only after events have been handled, so its visibility is waited
        // for.
        QTRY_VERIFY(notice->isVisible());
        // The whole notice has to fit inside the visible part of the grid, not just overlap it.
        QVERIFY(w.grid().viewport()->rect().contains(notice->geometry()));
        // Title and hint are read as a screen reader would get them, which checks the accessible
        // names along with the wording.
        QCOMPARE(QAccessible::queryAccessibleInterface(notice->title())->text(QAccessible::Name),
                 QStringLiteral("Справочник не открыт"));
        const QString hint = QAccessible::queryAccessibleInterface(notice->hint())->text(QAccessible::Name);
        QVERIFY2(hint.contains(QStringLiteral("vzdb.mdb")) && hint.contains(QStringLiteral("Ctrl+O"))
                     && hint.contains(QStringLiteral("Открыть базу данных")),
                 qPrintable(hint));
        QCOMPARE(notice->openButton()->text(), QStringLiteral("Открыть базу данных…"));

        // Its button opens a file; the notice goes when the directory is there.
        const QString db = TestSupport::makeDatabase(TestSupport::root() + QStringLiteral("/out/found.mdb"), 7);
        MessageBoxes::pushFileName(db);
        QTest::mouseClick(notice->openButton(), Qt::LeftButton);
        QCOMPARE(MessageBoxes::takeFileDialogs(), QStringList{QStringLiteral("Открыть")});
        // The seven records and the title row.
        QCOMPARE(w.grid().RowCount(), 8);
        QVERIFY(!notice->isVisible());
    }

    void openingAFileThatIsNoDatabase()
    {
        auto w = open(40);
        const QString bad = TestSupport::root() + QStringLiteral("/out/bad.mdb");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all, just some text that is long enough to be read as a header");
        f.close();
        // The queued names are used up in order: the first answers the open command, the second
        // the further dialog that follows when the file proves unusable. Swapped, the command
        // would count as cancelled and the bad file would not be tried at all.
        MessageBoxes::pushFileName(bad);
        MessageBoxes::pushFileName(QString()); // the data source asks for another file: declined
        w->command(Cmd::FileOpen);
        // Before the file choice, why it opens; then why there is no directory.
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList({QStringLiteral("vantor ZARNE|") + Texts::DatabaseFileUnusable.arg(bad),
                              QStringLiteral("vantor ZARNE|Не удалось подключиться к БД!")}));
        QCOMPARE(w->frame()->windowTitle(), QStringLiteral("vantor ZARNE - Связь с базой данных не установлена"));
        // After the failure the window is left without a directory: the previous 40 records are
        // not kept in use, and the commands and the search box that need data are disabled.
        QCOMPARE(w->session().databaseReady(), 0);
        QVERIFY(!w->flag(CommandStates::Export) && !w->flag(CommandStates::Find) && !w->flag(CommandStates::Filter));
        QVERIFY(!w->view()->quickSearchBox()->isEnabled());
        QVERIFY(w->view()->findChild<NoDirectoryNotice *>()->isVisible());

        // Another open of a good file brings everything back.
        MessageBoxes::pushFileName(w->dbPath());
        w->command(Cmd::FileOpen);
        QCOMPARE(w->grid().RowCount(), 41);
        QCOMPARE(w->session().databaseReady(), 1);
        QVERIFY(w->view()->quickSearchBox()->isEnabled());
        QVERIFY(w->flag(CommandStates::Export));
        QVERIFY(!w->view()->findChild<NoDirectoryNotice *>()->isVisible());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included after the class
// is complete; without that include the meta-object code would be missing at link time.
VZ_TEST_MAIN(TestOpenExport)
#include "tst_openexport.moc"
