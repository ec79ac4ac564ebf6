/*
 * Starts the real main window over a prepared database and checks what the about box, the help
 * commands and the splash show. A Window is built from a record count or from a callback that
 * prepares the file, so start-up has already run when the constructor returns. Handlers for modal
 * dialogs are registered before the command or window that opens them, copy what they see into
 * locals and close the dialog; the comparisons follow afterwards. Settings, queued boxes, the help
 * window and the address observer are shared by the whole process, so init() and cleanup() reset
 * them around each test.
 */
#include "ModalDriver.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include "app/CAboutDlg.h"
#include "app/CStart.h"
#include "core/ProgramSession.h"
#include "platform/HelpViewer.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <sqlite3.h>

using namespace ViewFixture;

namespace {

// The two leading line breaks belong to the search string: they follow the break that already ends
// the thanks line, so a match also proves that the heading is set off by blank lines.
const QString ListHeading = QStringLiteral("\n\nспасибо за помощь в пополнении базы данных:");

// Holds a database file the way another program would, so that connecting to it fails.
class ForeignLock
{
public:
    // An instance declared before the Window is destroyed after it, which keeps the file locked
    // for the window's whole life.
    ~ForeignLock()
    {
        // Null unless take() ran, so an instance that was declared but not used has nothing to
        // release.
        if (m_db) {
            // Nothing was written, so this only ends the transaction. In exclusive locking mode
            // the connection keeps its file lock past the commit; closing it on the next line is
            // what gives the lock up.
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    // The file must be complete before this call, because another connection cannot write to it
    // afterwards. A failed check returns from this function only; the failure is recorded and the
    // calling test runs on.
    void take(const QString &path)
    {
        QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK);
        // BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first
        // statement that touches the file.
        QVERIFY(sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr)
                == SQLITE_OK);
    }

private:
    sqlite3 *m_db = nullptr;
};

// Tests both the object name and the class, so callers may cast the result to CStart. A null
// result is how the tests recognise that the splash has been destroyed, as opposed to hidden.
QWidget *findSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("splash") && qobject_cast<CStart *>(w))
            return w;
    return nullptr;
}

// Truncate lets the same call create a page or replace one, which missingTopicDoesNothing uses to
// put back the page it removed.
void writeHelpTopic(int topic)
{
    QDir().mkpath(ProgramFolder::filePath(QStringLiteral("vzhelp")));
    QFile f(HelpViewer::topicPath(topic));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("<html><body><h1>Раздел %1</h1></body></html>").arg(topic).toUtf8());
}

// Holds copies rather than pointers into the dialog, so that the values can be compared after the
// box has closed. The fields stay empty when the box did not open.
struct AboutSeen
{
    QString caption;
    QString version;
    QString records;
    QString text;
    QString site;
    bool readOnly = false;
};

// Opens the about box with the menu command and reads what it shows.
AboutSeen readAboutBox(Window &w)
{
    AboutSeen seen;
    bool driven = false;
    // Registered before the command is sent, because the values are read as soon as the command
    // returns.
    ModalDriver::whenOpen<CAboutDlg>([&](CAboutDlg *d) {
        driven = true;
        seen.caption = d->windowTitle();
        seen.version = d->findChild<QLabel *>(QStringLiteral("version"))->text();
        seen.records = d->findChild<QLabel *>(QStringLiteral("recordCount"))->text();
        auto *edit = d->findChild<QPlainTextEdit *>(QStringLiteral("aboutText"));
        seen.text = edit->toPlainText();
        seen.readOnly = edit->isReadOnly();
        seen.site = d->findChild<QLabel *>(QStringLiteral("siteLink"))->text();
        auto *close = d->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QTest::mouseClick(close, Qt::LeftButton);
    });
    w.command(Cmd::AppAbout);
    // Only a warning, since this helper returns a value; the caller's comparisons then fail
    // against the empty fields.
    if (!driven)
        qWarning("the about box did not open");
    return seen;
}

} // namespace

// The about box, the help commands and the splash window on the real main window.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A static switch, set once and in force for each window the tests below create.
        ViewFixture::Window::startupTicks = true;
        // The tests expect 103 behind the author link, 102 for the application help, 101 for the
        // quick-search box and 100 for the rest of the main window.
        for (int topic = 100; topic <= 104; ++topic)
            writeHelpTopic(topic);
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the settings or boxes of another.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void cleanup()
    {
        // A help window left open would still report its topic in the next test, and
        // missingTopicDoesNothing relies on shownTopic() being 0.
        if (QWidget *viewer = HelpViewer::window())
            viewer->close();
        // The observer set in aboutLinks refers to a local list, so it must be gone once that test
        // has returned, also after a failed check.
        ShellOpen::setObserver({});
    }

    void aboutBoxWithDatabase()
    {
        Window w(2745);
        w.session().settings.hideReminder = 1;
        const AboutSeen seen = readAboutBox(w);
        QCOMPARE(seen.caption, QStringLiteral("о программе vantor ZARNE"));
        QCOMPARE(seen.version, QStringLiteral("1.00"));
        QCOMPARE(seen.records, QStringLiteral("2745"));
        QCOMPARE(seen.site, Profile::authorSiteAddress());
        QVERIFY(seen.readOnly);
        // Line numbers count from 0: the title, two lines for the institution, five fixed lines, a
        // blank one, the thanks heading and the thanks by name at 10. value() yields an empty
        // string past the end, so a text that is too short fails a comparison instead of stopping
        // the program.
        const QStringList lines = seen.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Справочник по преподавателям"));
        // The institution's full name over two lines, the first ending with a comma.
        QVERIFY(lines.value(1).endsWith(QLatin1Char(',')));
        QVERIFY(!lines.value(2).isEmpty());
        QCOMPARE(lines.mid(3, 5), QStringList({"(технического университета)", "", "Достоверность любой предоставленной",
                                               "данной программой информации", "не гарантируется!"}));
        QCOMPARE(lines.value(8), QString());
        QCOMPARE(lines.value(9), QStringLiteral("Автор программы выражает благодарность:"));
        QVERIFY(lines.value(10).startsWith(QStringLiteral("отдельное спасибо: ")));
        // Some name must follow the prefix; which one is left open.
        QVERIFY(lines.value(10).size() > QStringLiteral("отдельное спасибо: ").size());
        // The database's own contributors follow.
        QVERIFY(!w.session().thanksText().isEmpty());
        QVERIFY(seen.text.contains(ListHeading));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void aboutBoxWithoutDatabase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no file picked") << "missing";
        QTest::newRow("connection failed") << "locked";
        QTest::newRow("table of another shape") << "shape";
    }
    void aboutBoxWithoutDatabase()
    {
        QFETCH(QString, how);
        // Declared ahead of the window so that the window is destroyed first, while the file is
        // still locked.
        ForeignLock lock;
        // The empty name answers the file choice as if it were declined. It has to be queued
        // before the window is built, since start-up is what asks.
        if (how == QLatin1String("missing"))
            MessageBoxes::pushFileName(QString());
        // The callback decides what start-up finds at the path: nothing for "missing", a valid
        // file in use for "locked", or a file with a different table for "shape".
        Window w(-1, [&](const QString &path) {
            QFile::remove(path);
            if (how == QLatin1String("locked")) {
                // Built first and locked second; the other way round the lock would stop the
                // records from being written.
                TestSupport::makeDatabase(path, 5);
                lock.take(path);
            } else if (how == QLatin1String("shape")) {
                TestSupport::makeShapedDatabase(path, 12, 2);
            }
        });
        // Drops whatever start-up had to say, as this test is concerned with the about box alone.
        MessageBoxes::clear();
        const AboutSeen seen = readAboutBox(w);
        QCOMPARE(seen.records, QStringLiteral("неизвестно"));
        QCOMPARE(seen.version, QStringLiteral("1.00"));
        // Without a loaded database there is nobody to thank from it.
        QVERIFY(!seen.text.contains(ListHeading));
        // Without a contributor list the text ends with the line break after the thanks by name; a
        // list would end it with a space.
        QVERIFY(seen.text.endsWith(QLatin1Char('\n')));
    }

    // The expected lists follow one pattern: a line break after the heading, then each name with a
    // space behind it, except that a wrapped line ends in a break instead of the space.
    void contributorList_data()
    {
        QTest::addColumn<QString>("thanks");
        QTest::addColumn<QString>("list");
        QTest::newRow("two short names") << "Иванов Петров"
                                         << "\nИванов Петров ";
        QTest::newRow("runs of spaces count as one") << "  Иванов   Петров"
                                                     << "\nИванов Петров ";
        // The hyphenated name has 7 + 1 + 12 = 20 characters and is dropped, but the space behind
        // it is still written, which gives the two spaces in a row. The next row's 4 + 1 + 14 = 19
        // characters are kept.
        QTest::newRow("word of 20 characters left out") << "Иванов Римский-Корсаковская Петров"
                                                        << "\nИванов  Петров ";
        QTest::newRow("word of 19 characters kept") << "Иванов Грум-Гржимайловская Петров"
                                                    << "\nИванов Грум-Гржимайловская Петров ";
        QTest::newRow("long word first") << "Римский-Корсаковская Петров"
                                         << "\n Петров ";
        // Four names of nine letters with three spaces make 39 characters. A fifth would bring the
        // line to 49, past 42, so a break takes the place of the space.
        QTest::newRow("wraps at 42 characters of the text")
            << "Алексеева Борисенко Васильева Григорьев Дмитриева Евдокимов Жуковский Зиновьева Игнатьева Кондратов"
            << "\nАлексеева Борисенко Васильева Григорьев\nДмитриева Евдокимов Жуковский Зиновьева\n"
               "Игнатьева Кондратов ";
        // Six letters and 40 spaces put the second name at position 46 of the stored text. It
        // wraps although the run of spaces is not written out, so the width is measured on the
        // stored text and not on the result.
        QTest::newRow("spaces count towards the line")
            << QStringLiteral("Иванов") + QString(40, QLatin1Char(' ')) + QStringLiteral("Петров")
            << "\nИванов\nПетров ";
        QTest::newRow("one name") << "Сидоров"
                                  << "\nСидоров ";
    }
    void contributorList()
    {
        QFETCH(QString, thanks);
        QFETCH(QString, list);
        Window w(-1, [&](const QString &path) { TestSupport::makeDatabase(path, 3, QString(), thanks, true); });
        w.session().settings.hideReminder = 1;
        // The session hands out the stored text unchanged, with its runs of spaces and long names;
        // the trimming and wrapping happen later, on the way to the box.
        QCOMPARE(w.session().thanksText(), thanks);
        const QString text = readAboutBox(w).text;
        // The text up to this position ends in a line break, so its last section is empty and the
        // thanks by name are the section before it, hence the -2 further down.
        const qsizetype at = text.indexOf(ListHeading);
        QVERIFY(at > 0);
        QCOMPARE(text.mid(at + ListHeading.size()), list);
        // The line before the list ends the thanks by name.
        QVERIFY(text.left(at).section(QLatin1Char('\n'), -2, -2).startsWith(QStringLiteral("отдельное спасибо: ")));
    }

    // A database that loads but names no contributors must give the same ending as no database at
    // all: no heading and no empty list.
    void noContributorsNoList()
    {
        Window w(-1, [](const QString &path) { TestSupport::makeDatabase(path, 3, QString(), QString(), true); });
        w.session().settings.hideReminder = 1;
        const QString text = readAboutBox(w).text;
        QVERIFY(!text.contains(ListHeading));
        QVERIFY(text.section(QLatin1Char('\n'), -2, -2).startsWith(QStringLiteral("отдельное спасибо: ")));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
    }

    void aboutLinks()
    {
        Window w(5);
        w.session().settings.hideReminder = 1;
        QStringList opened;
        ShellOpen::setObserver([&](const QString &address) { opened << address; });
        // Neither a real topic nor the 0 reported when none is shown, so a handler that did not
        // run cannot pass for either.
        int topicShown = -1;
        bool helpInFront = false;
        ModalDriver::whenOpen<CAboutDlg>([&](CAboutDlg *d) {
            auto *site = d->findChild<QLabel *>(QStringLiteral("siteLink"));
            QTest::mouseClick(site, Qt::LeftButton, {}, site->rect().center());
            auto *author = d->findChild<QLabel *>(QStringLiteral("authorLink"));
            QCOMPARE(author->text(), QStringLiteral("Tesmaro"));
            QTest::mouseClick(author, Qt::LeftButton, {}, author->rect().center());
            // Read while the about box is still open, which shows that the help window appears
            // without waiting for the box to close.
            topicShown = HelpViewer::shownTopic();
            helpInFront = HelpViewer::window() && HelpViewer::window()->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        w.command(Cmd::AppAbout);
        // Exactly one address: the click on the author link leads to the help topic and adds
        // nothing to this list.
        QCOMPARE(opened, QStringList{Profile::authorSiteAddress() + QStringLiteral("?ref=vzarne")});
        QCOMPARE(topicShown, 103);
        QVERIFY(helpInFront);
    }

    void helpFollowsTheContext()
    {
        Window w(5);
        w.session().settings.hideReminder = 1;
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        QComboBox *box = w.view()->quickSearchBox();
        // Clicks near the left edge, in the text part of the box, and away from the arrow that
        // would drop the list down.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QTRY_VERIFY(box->hasFocus());
        // The quick-search box makes its own topic current while it has the focus.
        QTest::keyClick(box, Qt::Key_F1);
        QTRY_COMPARE(HelpViewer::shownTopic(), 101);

        // The help window may have become the active one, and focus can only move within the
        // active window, so the frame is activated again first.
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        w.grid().setFocus();
        QTRY_VERIFY(!box->hasFocus());
        QTest::keyClick(w.frame(), Qt::Key_F1);
        QTRY_COMPARE(HelpViewer::shownTopic(), 100);
    }

    void applicationHelp()
    {
        Window w(5);
        w.session().settings.hideReminder = 1;
        w.command(Cmd::HelpApp);
        QTRY_COMPARE(HelpViewer::shownTopic(), 102);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void missingTopicDoesNothing()
    {
        // The page is removed before the window exists, so the command meets a topic without a
        // file.
        QVERIFY(QFile::remove(HelpViewer::topicPath(102)));
        {
            Window w(5);
            w.session().settings.hideReminder = 1;
            w.command(Cmd::HelpApp);
            // Lets queued events run, so that a help window or box opened with a delay would show
            // up in the checks below.
            QCoreApplication::processEvents();
            QCOMPARE(HelpViewer::shownTopic(), 0);
            QVERIFY(TestSupport::takeBoxes().isEmpty());
        }
        // initTestCase writes the pages only once, so the one removed here has to be put back for
        // whatever runs later.
        writeHelpTopic(102);
    }

    void splashWhileLoading()
    {
        Window w(2745);
        w.session().settings.hideReminder = 1;
        // A QPointer turns null when the widget is destroyed, so the later checks can tell a
        // closed splash from a living one without touching freed memory.
        QPointer<QWidget> splash = findSplash();
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QVERIFY(static_cast<CStart *>(splash.data())->painted());
        QCOMPARE(splash->size(), QSize(496, 369));
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->geometry().center(), splash->screen()->availableGeometry().center());
        // The directory is there while the splash still shows.
        QCOMPARE(w.grid().RowCount(), 2746);

        // Enter and Esc do not close it.
        QTest::keyClick(splash, Qt::Key_Escape);
        QTest::keyClick(splash, Qt::Key_Return);
        QVERIFY(splash && splash->isVisible());

        int ticksWhenClosed = -1;
        // Records the tick count at the moment of destruction; reading it after the wait could
        // already give a later tick.
        connect(splash, &QObject::destroyed, this, [&] { ticksWhenClosed = w.view()->timerTicks; });
        QTRY_VERIFY(w.view()->timerTicks >= 1);
        // The first tick must leave the splash alone; only the wait that follows expects it to go.
        QVERIFY(splash);
        QTRY_VERIFY(!splash);
        // Closed on the timer's second tick, about a second after loading.
        QCOMPARE(ticksWhenClosed, 2);
        QVERIFY(!findSplash());
    }

    // A box or dialog of the start-up is never hidden behind the splash, and stands
    // where the main window is about to appear.
    void startupDialogsStandClearOfTheSplash_data()
    {
        QTest::addColumn<int>("records"); // -1: no database, the file choice opens
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty table") << 0 << QStringLiteral("vantor ZARNE");
        QTest::newRow("over the limit") << 32767 << QStringLiteral("vantor ZARNE");
        // The word that says why the file choice opens comes first; the choice after it.
        QTest::newRow("file choice") << -1 << QStringLiteral("vantor ZARNE");
        // -2 stands for a database that exists but is locked. It is the one row in which the
        // splash must be destroyed rather than hidden.
        QTest::newRow("database held by another program") << -2 << QStringLiteral("Ошибка");
    }
    void startupDialogsStandClearOfTheSplash()
    {
        QFETCH(int, records);
        QFETCH(QString, caption);
        bool seen = false, splashHidden = false;
        QPoint centre;
        QString shownCaption;
        // With the answer mode off, boxes come up as real dialogs, so the handler can measure
        // their position and read their title.
        MessageBoxes::setAnswerMode(false);
        // Registered before the window is built, because the dialogs in question open inside its
        // constructor.
        ModalDriver::whenOpen<QDialog>([&](QDialog *d) {
            seen = true;
            QWidget *splash = findSplash();
            // The splash of a failed start is gone before its box.
            splashHidden = records == -2 ? !splash : splash && !splash->isVisible();
            centre = d->frameGeometry().center();
            shownCaption = d->windowTitle();
            d->reject();
            // The file choice that follows the word before it is declined.
            if (records == -1)
                ModalDriver::whenOpen<QFileDialog>([](QFileDialog *f) { f->reject(); });
        });
        {
            ForeignLock lock;
            // The fixture gets -1 for both negative rows; the callback looks at the original
            // number and builds the locked file for -2 only.
            Window w(qMax(records, -1), [&](const QString &path) {
                QFile::remove(path);
                if (records == -2) {
                    TestSupport::makeDatabase(path, 5);
                    lock.take(path);
                }
            });
            // Switched back before the first check: a failed check leaves the function, and the
            // mode is shared with the tests that follow.
            MessageBoxes::setAnswerMode(true);
            w.session().settings.hideReminder = 1;
            QVERIFY(seen);
            QCOMPARE(shownCaption, caption);
            QVERIFY(splashHidden);
            const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
            // The sum of both distances may be 2, which allows one pixel of rounding each way when
            // a size is odd.
            QVERIFY2((centre - desk.center()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
            // Back once the box is gone, until the timer closes it.
            if (QWidget *splash = findSplash())
                QVERIFY(splash->isVisible());
        }
        MessageBoxes::setAnswerMode(true);
    }

    void splashClosedAtOnceWhenTheDatabaseFails()
    {
        ForeignLock lock;
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 5);
            lock.take(path);
        });
        // Checked straight after construction, with no waiting, so a splash that was left for the
        // timer to close would be found here.
        QVERIFY(!findSplash());
        // The box gives the cause and names the file, all of it in Russian.
        QCOMPARE(TestSupport::takeBoxes(),
                 QStringList{QStringLiteral("Ошибка|Не удалось установить соединение с базой данных.\n\n"
                                            "База данных занята: файл открыт другой программой.\n%1")
                                 .arg(w.dbPath())});
        // -1 means that no count is known, in contrast to 0 for an empty table.
        QCOMPARE(w.session().totalRecordCount(), -1);
    }
};

VZ_TEST_MAIN(TestAbout)
#include "tst_about.moc"
