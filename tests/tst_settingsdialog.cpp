/*
 * Opens the settings dialog on a real main window, by menu command or by key, and works its two
 * pages as a user would. The dialog is modal, so a test hands its steps to withSettings() or
 * withSettingsByKey(), which register them before the dialog opens and close it afterwards;
 * results are carried out in local variables or read from the session. One Window stands for one
 * run of the program, and tests about lasting settings create several in turn. Stored settings,
 * queued answers and the local page server must be ready before the step that uses them.
 */
#include "ModalDriver.h"
#include "StoredSettings.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "components/CPPToolTip.h"
#include "core/ProgramSession.h"
#include "platform/HelpViewer.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "settings/CMainTools.h"
#include "settings/CNotify.h"
#include "settings/CTool.h"
#include "settings/CUpdlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>

using namespace ViewFixture;
using namespace StoredSettings;
using namespace UserInput;

namespace {

// The program page served on the loopback interface.
class PageServer : public QObject
{
public:
    // Listens on whatever free port the system gives, so address() has to be asked for after
    // construction. Every request gets the same page, whatever its path; the path is only recorded
    // for paths().
    explicit PageServer(const QByteArray &page) : m_page(page)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    // A request can arrive in pieces; nothing is answered until the blank line
                    // that ends the headers. The buffer belongs to the server and not to the
                    // socket, so requests are expected one after another.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // The request line reads "GET /path HTTP/1.1", so the second word is the path.
                    // value() gives an empty string instead of failing if there is none.
                    m_paths << QString::fromLatin1(m_request.split(' ').value(1));
                    m_request.clear();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1251\r\nContent-Length: "
                             + QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page);
                    // The socket closes only after the pending reply has been sent; the
                    // disconnected signal then disposes of it.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList paths() const { return m_paths; }

private:
    QTcpServer m_server;
    QByteArray m_page;
    QByteArray m_request;
    QStringList m_paths;
};

// Builds the hidden form fields that the update check reads. Keep the values ASCII: the bytes are
// UTF-8 while PageServer announces windows-1251, and the two agree only there. Values go in
// unescaped, so a quotation mark would end the attribute early.
QByteArray updatePage(const QString &progVersion, const QString &baseVersion, int count, const QString &file)
{
    auto field = [](const char *key, const QString &value) {
        return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n").arg(QLatin1String(key), value);
    };
    return (QStringLiteral("<html><body><form>") + field("ProgVersion", progVersion) + field("BaseVersion", baseVersion)
            + field("nCount", QString::number(count)) + field("file", file) + QStringLiteral("</form></body></html>"))
        .toUtf8();
}

// The start-up reminder is not what these tests look at: the view timer is past it.
void pastStartupNotices(Window &w)
{
    w.view()->timerTicks = 5;
}

// Finds a named widget at any depth below the parent. Callers use the result without testing it,
// so the warning is what tells which name was missing.
template <class T> T *child(QWidget *parent, const char *name)
{
    T *c = parent->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

// Does nothing if the steps have already closed the dialog. The search stops at direct children
// because the reminder window, which is a child of a page, has a button of the same name.
void closeDialog(CTool *d)
{
    if (d->isVisible())
        click(d->findChild<QPushButton *>(QStringLiteral("closeButton"), Qt::FindDirectChildrenOnly));
}

// Runs `command` (or presses `key` on the main window) and drives the settings
// dialog it opens; the dialog is closed with "закрыть" afterwards unless `drive` did.
bool withSettings(Window &w, int command, const std::function<void(CTool *)> &drive)
{
    bool driven = false;
    // Has to be registered before the command, which comes back only once the dialog has closed.
    // If no dialog opens, the flag stays false, so callers verify the result.
    ModalDriver::whenOpen<CTool>([&](CTool *d) {
        driven = true;
        // A failed check inside the steps returns only from their lambda, so the dialog is still
        // closed below and the modal loop can end. The test itself then continues after the call.
        drive(d);
        closeDialog(d);
    });
    w.command(command);
    return driven;
}

bool withSettingsByKey(Window &w, Qt::Key key, const std::function<void(CTool *)> &drive)
{
    bool driven = false;
    ModalDriver::whenOpen<CTool>([&](CTool *d) {
        driven = true;
        drive(d);
        closeDialog(d);
    });
    // A shortcut reaches only the active window. If the window does not become active, the result
    // is false, just as when no dialog opened.
    w.frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(w.frame()))
        return false;
    QTest::keyClick(w.frame(), key, Qt::ControlModifier);
    return driven;
}

} // namespace

// The settings dialog and its two pages on the real main window.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }
    // An observer may capture a test's local variables by reference, so it must not outlive that
    // test.
    void cleanup() { ShellOpen::setObserver({}); }

    void firstStartShowsTheUpdatePageWithCtrlU()
    {
        // The callback receives the path of the database and creates the file itself, because this
        // test needs a known version text beside the five records.
        Window w(-1, [](const QString &path) { TestSupport::makeDatabase(path, 5, QStringLiteral("4.2 [5]")); });
        pastStartupNotices(w);
        int helpWhileOpen = 0;
        QVERIFY(withSettingsByKey(w, Qt::Key_U, [&](CTool *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Настройки программы"));
            QTabWidget *tabs = d->tabControl();
            QCOMPARE(tabs->count(), 2);
            QCOMPARE(tabs->tabText(0), QStringLiteral("основные"));
            QCOMPARE(tabs->tabText(1), QStringLiteral("обновление через Интернет"));
            QCOMPARE(tabs->currentIndex(), 1);
            CUpdlg *page = d->updatePage();
            QVERIFY(page->isVisible());
            QVERIFY(!d->mainPage()->isVisible());
            QVERIFY(child<QCheckBox>(page, "autoCheck")->isChecked());
            QVERIFY(child<QCheckBox>(page, "checkProgramVersion")->isChecked());
            QVERIFY(child<QCheckBox>(page, "archiveOldBase")->isChecked());
            QVERIFY(child<QCheckBox>(page, "archiveOldBase")->isEnabled());
            // init() has removed the stored settings, so the page shows the defaults: three boxes
            // checked, and a year of 0, which reads as an unknown date.
            QCOMPARE(child<QLabel>(page, "lastUpdate")->text(), QStringLiteral("неизвестно"));
            QCOMPARE(child<QLabel>(page, "programVersion")->text(), QStringLiteral("1.00"));
            QCOMPARE(child<QLabel>(page, "recordCount")->text(), QStringLiteral("5"));
            QCOMPARE(child<QLabel>(page, "baseVersion")->text(), QStringLiteral("4.2 [5]"));
            // Has to be read while the dialog is open: the topic is 104 then and is back at 100
            // once it has closed.
            helpWhileOpen = w.session().helpContext();
        }));
        QCOMPARE(helpWhileOpen, 104);
        QCOMPARE(int(w.session().helpContext()), 100);
    }

    void ctrlTShowsTheGeneralPageAndTabsSwitch()
    {
        Window w(5);
        pastStartupNotices(w);
        int helpWhileOpen = 0;
        QVERIFY(withSettingsByKey(w, Qt::Key_T, [&](CTool *d) {
            QTabWidget *tabs = d->tabControl();
            QCOMPARE(tabs->currentIndex(), 0);
            QVERIFY(d->mainPage()->isVisible());
            QVERIFY(!d->updatePage()->isVisible());
            // Both pages are there from the start, so the settings' help topic is current.
            helpWhileOpen = w.session().helpContext();
            QTabBar *bar = tabs->tabBar();
            // Clicks the middle of the tab's rectangle, so the switch goes through the tab bar's
            // own mouse handling rather than through a call that sets the index.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            QCOMPARE(tabs->currentIndex(), 1);
            QVERIFY(d->updatePage()->isVisible());
            QVERIFY(!d->mainPage()->isVisible());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
            QVERIFY(d->mainPage()->isVisible());
            QVERIFY(!d->updatePage()->isVisible());
        }));
        QCOMPARE(helpWhileOpen, 104);
        QCOMPARE(int(w.session().helpContext()), 100);
    }

    void helpInTheDialogShowsItsTopic()
    {
        // The folder has to exist first, since opening a file for writing does not create its
        // parent folders.
        QDir().mkpath(ProgramFolder::filePath(QStringLiteral("vzhelp")));
        QFile page(HelpViewer::topicPath(104));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h1>Настройки программы</h1></body></html>");
        // Closing flushes the text to disk, so the viewer finds a complete topic.
        page.close();
        Window w(5);
        pastStartupNotices(w);
        int topic = 0;
        QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            // A shortcut goes to the active window: wait until the widgets know it too.
            QTRY_COMPARE(QApplication::activeWindow(), d);
            // The key goes to a box inside the page and not to the dialog, so help must also work
            // from a nested control.
            QTest::keyClick(d->mainPage()->findChild<QCheckBox *>(QStringLiteral("bannerBox")), Qt::Key_F1);
            QTRY_VERIFY(HelpViewer::shownTopic() != 0);
            // The number is kept before the viewer is closed, and the viewer is closed before the
            // dialog under it.
            topic = HelpViewer::shownTopic();
            HelpViewer::window()->close();
        }));
        QCOMPARE(topic, 104);
    }

    void lastUpdateDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("shown");
        QTest::newRow("31 December") << 2008 << 12 << 31 << "31.12.2008";
        QTest::newRow("no leading zeros") << 2007 << 3 << 5 << "5.3.2007";
        // From here on each row spoils one part and keeps the other two valid, so the year, the
        // month and the day are each tested alone.
        QTest::newRow("no year") << 0 << 3 << 5 << "неизвестно";
        QTest::newRow("month 13") << 2007 << 13 << 5 << "неизвестно";
        QTest::newRow("month 0") << 2007 << 0 << 5 << "неизвестно";
        QTest::newRow("day 32") << 2007 << 3 << 32 << "неизвестно";
    }
    void lastUpdateDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, shown);
        // Stored before the window is created, because the settings are loaded when the program
        // starts.
        storeSettings([&](SettingsRecord &r) {
            r.lastUpdateYear = year;
            r.lastUpdateMonth = month;
            r.lastUpdateDay = day;
        });
        Window w(3);
        pastStartupNotices(w);
        QString text;
        QVERIFY(withSettings(w, Cmd::Update,
                             [&](CTool *d) { text = child<QLabel>(d->updatePage(), "lastUpdate")->text(); }));
        QCOMPARE(text, shown);
    }

    void withoutDatabase()
    {
        // An empty name answers the file dialog as if it had been cancelled. It is queued before
        // the window exists, because a missing database is noticed during start-up.
        MessageBoxes::pushFileName(QString());
        Window w(-1, [](const QString &path) { QFile::remove(path); });
        pastStartupNotices(w);
        QVERIFY(withSettings(w, Cmd::Update, [&](CTool *d) {
            CUpdlg *page = d->updatePage();
            // With no database there is nothing to archive, so the box is disabled. The program's
            // own version does not depend on the database and is still shown.
            QVERIFY(!child<QCheckBox>(page, "archiveOldBase")->isEnabled());
            QCOMPARE(child<QLabel>(page, "recordCount")->text(), QStringLiteral("неизвестно"));
            QCOMPARE(child<QLabel>(page, "baseVersion")->text(), QStringLiteral("неизвестно"));
            QCOMPARE(child<QLabel>(page, "programVersion")->text(), QStringLiteral("1.00"));
        }));
    }

    // Three runs of the program in a row. The blocks matter: each window must be gone, and its
    // settings stored, before the next one starts and loads them.
    void bannerBoxHidesAndShowsForGood()
    {
        {
            Window w(5);
            pastStartupNotices(w);
            QVERIFY(w.view()->banner()->isVisible());
            QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
                auto *box = child<QCheckBox>(d->mainPage(), "bannerBox");
                QVERIFY(!box->isChecked());
                clickBox(box);
                QVERIFY(box->isChecked());
                // At once, while the dialog is still open.
                QVERIFY(!w.view()->banner()->isVisible());
            }));
            QCOMPARE(w.session().bannerHidden(), 1);
            QCOMPARE(w.session().settings.hideBanner, 1);
            // The menu item and the box have opposite meanings: the item is checked while the
            // banner is visible, the box while it is hidden.
            QVERIFY(!w.frame()->action(Cmd::Banner)->isChecked());
        }
        {
            Window w(5);
            pastStartupNotices(w);
            QVERIFY(!w.view()->banner()->isVisible());
            QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
                auto *box = child<QCheckBox>(d->mainPage(), "bannerBox");
                QVERIFY(box->isChecked());
                clickBox(box);
                QVERIFY(w.view()->banner()->isVisible());
            }));
            QCOMPARE(w.session().bannerHidden(), 0);
            QCOMPARE(w.session().settings.hideBanner, 0);
            QVERIFY(w.frame()->action(Cmd::Banner)->isChecked());
        }
        // The third run shows that clearing the box was stored too, not only setting it.
        Window w(5);
        QVERIFY(w.view()->banner()->isVisible());
    }

    void bannerBoxFollowsTheMenu()
    {
        Window w(5);
        pastStartupNotices(w);
        w.command(Cmd::Banner); // hidden for this run
        QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
            auto *box = child<QCheckBox>(d->mainPage(), "bannerBox");
            // The box opens checked because the banner is hidden at this moment, even though the
            // menu did it and not this box.
            QVERIFY(box->isChecked());
            // Clearing it shows the banner again, now and at later starts.
            clickBox(box);
            QVERIFY(w.view()->banner()->isVisible());
        }));
        QCOMPARE(w.session().settings.hideBanner, 0);
    }

    void reminderBoxAppliesAtOnce()
    {
        Window w(5);
        pastStartupNotices(w);
        QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
            auto *box = child<QCheckBox>(d->mainPage(), "reminderBox");
            QVERIFY(!box->isChecked());
            clickBox(box);
            QCOMPARE(w.session().settings.hideReminder, 1);
            clickBox(box);
            QCOMPARE(w.session().settings.hideReminder, 0);
            // Three clicks give 1, 0 and 1. Ending on 1, which is not the default, lets the check
            // after closing show that the value is kept.
            clickBox(box);
        }));
        QCOMPARE(w.session().settings.hideReminder, 1);
    }

    void whatIsItShowsTheReminder_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("reminder on") << false;
        QTest::newRow("reminder off") << true;
    }
    void whatIsItShowsTheReminder()
    {
        QFETCH(bool, hidden);
        storeSettings([&](SettingsRecord &r) { r.hideReminder = hidden; });
        Window w(5);
        pastStartupNotices(w);
        bool reminderSeen = false;
        bool ownedByPage = false;
        // Starts as the opposite of what is expected, so the comparison below also fails if the
        // reminder never opens.
        bool boxShown = !hidden;
        bool pageBoxAfter = false;
        QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
            CMainTools *page = d->mainPage();
            // The reminder opens on top of the settings dialog, so its steps are registered from
            // inside the dialog's own, and before the link is clicked.
            ModalDriver::whenOpen<CNotify>([&](CNotify *n) {
                reminderSeen = true;
                ownedByPage = n->parentWidget() == page;
                auto *box = child<QCheckBox>(n, "dontShowAgain");
                boxShown = box->isChecked();
                // Clicked only when clear: with the reminder already off the box opens checked,
                // and a click would switch it on again. Both rows therefore end with a setting of
                // 1.
                if (!box->isChecked())
                    clickBox(box);
                click(child<QPushButton>(n, "closeButton"));
            });
            auto *link = child<QLabel>(page, "whatIsIt");
            QCOMPARE(link->text(), QStringLiteral("что это"));
            click(link);
            // By now the reminder has closed, and the page behind it must already show the choice
            // made there.
            pageBoxAfter = child<QCheckBox>(page, "reminderBox")->isChecked();
        }));
        QVERIFY(reminderSeen);
        QVERIFY(ownedByPage);
        QCOMPARE(boxShown, hidden);
        QVERIFY(pageBoxAfter);
        QCOMPARE(w.session().settings.hideReminder, 1);
    }

    void defaultWidthsOncePerOpening()
    {
        Window w(5);
        pastStartupNotices(w);
        CGridCtrl &g = w.grid();
        // The second round opens the dialog anew, which must enable the button again after the
        // first round has used it up.
        for (int round = 0; round < 2; ++round) {
            g.SetColumnWidth(2, 300);
            g.SetColumnWidth(13, 40);
            QVERIFY(withSettings(w, Cmd::Settings, [&](CTool *d) {
                auto *button = child<QPushButton>(d->mainPage(), "defaultWidths");
                QVERIFY(button->isEnabled());
                click(button);
                // Column 2 was made too wide and column 13 too narrow, so the button has to
                // correct both ways: 300 to 255 and 40 to 200.
                QCOMPARE(g.ColumnWidth(2), 255);
                QCOMPARE(g.ColumnWidth(13), 200);
                QVERIFY(!button->isEnabled());
                // With the button disabled, a second click changes nothing. The new width of 310
                // is not the default, so a reset would be noticed.
                g.SetColumnWidth(2, 310);
                click(button);
                QCOMPARE(g.ColumnWidth(2), 310);
            }));
        }
    }

    void autoCheckBoxAllowsANewCheck()
    {
        Window w(5);
        pastStartupNotices(w);
        // Pretends that the automatic check has already started in this run. Changing the box has
        // to clear the mark, otherwise the new choice would have no effect until the next start.
        w.session().setUpdateCheckStarted(1);
        QVERIFY(withSettings(w, Cmd::Update, [&](CTool *d) {
            auto *box = child<QCheckBox>(d->updatePage(), "autoCheck");
            clickBox(box);
            QCOMPARE(w.session().settings.autoCheck, 0);
            QCOMPARE(w.session().updateCheckStarted(), 0);
            // Set again so that the second click is tested by itself: switching the box on clears
            // the mark just as switching it off does.
            w.session().setUpdateCheckStarted(1);
            clickBox(box);
            QCOMPARE(w.session().settings.autoCheck, 1);
            QCOMPARE(w.session().updateCheckStarted(), 0);
        }));
    }

    void updateBoxesTakeEffectWhenTheDialogCloses()
    {
        {
            Window w(5);
            pastStartupNotices(w);
            bool closedByEsc = false;
            // The driver is used directly here because the way of closing is part of the test: Esc
            // must apply the boxes just as the close button would.
            ModalDriver::whenOpen<CTool>([&](CTool *d) {
                CUpdlg *page = d->updatePage();
                clickBox(child<QCheckBox>(page, "checkProgramVersion"));
                clickBox(child<QCheckBox>(page, "archiveOldBase"));
                // Not yet: these boxes are read when the page goes.
                QCOMPARE(w.session().settings.checkProgramVersion, 1);
                QTest::keyClick(d, Qt::Key_Escape);
                closedByEsc = !d->isVisible();
            });
            w.command(Cmd::Update);
            QVERIFY(closedByEsc);
            QCOMPARE(w.session().settings.checkProgramVersion, 0);
            QCOMPARE(w.session().settings.archiveOldBase, 0);
            // The box that was not touched keeps its value, so closing does not upset the
            // neighbouring setting.
            QCOMPARE(w.session().settings.autoCheck, 1);
        }
        // They reach the profile with the rest of the settings at the end of the run.
        Window w(5);
        pastStartupNotices(w);
        QVERIFY(withSettings(w, Cmd::Update, [&](CTool *d) {
            QVERIFY(!child<QCheckBox>(d->updatePage(), "checkProgramVersion")->isChecked());
            QVERIFY(!child<QCheckBox>(d->updatePage(), "archiveOldBase")->isChecked());
            QVERIFY(child<QCheckBox>(d->updatePage(), "autoCheck")->isChecked());
        }));
    }

    void checkNowAsksAboutANewerProgram_data()
    {
        QTest::addColumn<bool>("checkProgram");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("asked");
        // The page says 2.5 against the running 1.00. The next row has the same newer version with
        // the check off, and the last an equal version, so each reason for not asking appears
        // alone.
        QTest::newRow("newer program") << true << "2.5" << true;
        QTest::newRow("program check off") << false << "2.5" << false;
        QTest::newRow("same version") << true << "1.00" << false;
    }
    void checkNowAsksAboutANewerProgram()
    {
        QFETCH(bool, checkProgram);
        QFETCH(QString, remote);
        QFETCH(bool, asked);
        PageServer server(
            updatePage(remote, QStringLiteral("3.0 [5]"), 5, QStringLiteral("http://127.0.0.1:1/db.zip")));
        // Sends the program to the local server; the page's path is added to this address.
        setAuthorSite(server.address());
        Window w(5);
        pastStartupNotices(w);
        QStringList opened;
        ShellOpen::setObserver([&](const QString &address) { opened << address; });
        // No to the database, yes to the program's page.
        MessageBoxes::pushAnswer(QMessageBox::No);
        // Answers are used in the order they were queued, and the database question comes first.
        // Where no program question follows, this one is left unused.
        MessageBoxes::pushAnswer(QMessageBox::Yes);
        QString recordsAfter;
        QVERIFY(withSettings(w, Cmd::Update, [&](CTool *d) {
            CUpdlg *page = d->updatePage();
            auto *box = child<QCheckBox>(page, "checkProgramVersion");
            // The box starts checked by default, so only the row with the check off clicks it.
            // That choice must already hold for a check started from the open dialog, although the
            // setting is otherwise taken when the dialog closes.
            if (box->isChecked() != checkProgram)
                clickBox(box);
            click(child<QPushButton>(page, "checkNow"));
            recordsAfter = child<QLabel>(page, "recordCount")->text();
        }));
        // A single request is expected: both questions are answered from one copy of the page.
        QCOMPARE(server.paths(), QStringList{QStringLiteral("/programs/vantor_ZARNE/")});
        const auto boxes = MessageBoxes::takeShown();
        // The database question appears in each row; only the program question depends on the
        // versions and the box.
        QCOMPARE(boxes.size(), asked ? 2 : 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Загрузка базы данных"));
        if (asked) {
            QCOMPARE(boxes[1].caption, QStringLiteral("Найдено обновление программы"));
            // The version is shown with two decimals, so the 2.5 on the page becomes 2.50 here.
            QCOMPARE(boxes[1].text, QStringLiteral("Вышла новая версия программы vantor ZARNE: 2.50\n"
                                                   "Данная версия: 1.00"
                                                   "\n\nПерейти на веб-страницу программы?"));
            QCOMPARE(boxes[1].icon, QMessageBox::Question);
            QCOMPARE(opened, QStringList{server.address() + QStringLiteral("/programs/vantor_ZARNE/")});
        } else {
            QVERIFY(opened.isEmpty());
        }
        QCOMPARE(recordsAfter, QStringLiteral("5"));
        QCOMPARE(w.session().settings.checkProgramVersion, int(checkProgram));
    }

    void pageTips_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("default widths") << 0 << "defaultWidths"
                                        << "Возврат стандартной ширины каждого столбца";
        QTest::newRow("banner box") << 0 << "bannerBox"
                                    << "Если Вы не хотите видеть баннер моего сайта,\n"
                                       "то можете его скрыть, установив флажок :-(";
        QTest::newRow("base version") << 1 << "baseVersion"
                                      << "Версия базы данных, в квадратных скобках указано изначальное число записей";
        QTest::newRow("archive") << 1 << "archiveOldBase"
                                 << "Если флажок установлен, после загрузки новой базы данных\n"
                                    "текущая будет сохранена в папку archive";
    }
    void pageTips()
    {
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(QString, tip);
        Window w(5);
        pastStartupNotices(w);
        QString shown;
        QVERIFY(withSettings(w, tab == 0 ? Cmd::Settings : Cmd::Update, [&](CTool *d) {
            // Casting one branch to the base pointer lets the other convert to it, which gives the
            // conditional a single type.
            QWidget *page = tab == 0 ? static_cast<QWidget *>(d->mainPage()) : d->updatePage();
            CPPToolTip &tips = tab == 0 ? d->mainPage()->toolTip() : d->updatePage()->toolTip();
            QVERIFY(QTest::qWaitForWindowActive(d));
            auto *target = page->findChild<QWidget *>(control);
            // Straight to the dialog's window: it lies over the main window.
            const QPoint at = target->mapTo(d, target->rect().center());
            // The position is relative to the dialog, as its window handle expects. The second
            // move is one pixel further on, so the pointer really changes place over the control.
            QTest::mouseMove(d->windowHandle(), at);
            QTest::mouseMove(d->windowHandle(), at + QPoint(1, 0));
            // The tip appears after a delay, hence the wait; its text is copied while the dialog
            // and its tip object still exist.
            QTRY_VERIFY(tips.isTipVisible());
            shown = tips.currentText();
        }));
        QCOMPARE(shown, tip);
    }
};

VZ_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
