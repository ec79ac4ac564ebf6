#include "ModalDriver.h"
#include "StoredSettings.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "app/ShellController.h"
#include "components/CPPToolTip.h"
#include "components/MakeStaticHyperlink.h"
#include "core/ProgramSession.h"
#include "platform/Profile.h"
#include "platform/ShellOpen.h"
#include "settings/CMainTools.h"
#include "settings/CNotify.h"
#include "settings/CTool.h"
#include "settings/SettingsController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace ViewFixture;
using StoredSettings::storeSettings;
using UserInput::clickBox;

namespace {

// Compared with the label character by character, line breaks included. The adjacent literals join
// without a separator, so the space that ends a piece is part of the text.
const QString ReminderText = QStringLiteral(
    "Автор программы не несёт ответственности\nза базу данных, информацию, которая\nв ней представлена и любые "
    "последствия\nеё использования, за изменение информации\nв базе данных, а также за достоверность любой "
    "предоставленной данной программой информации");

CPPToolTip &bannerTip(Window &w)
{
    return w.view()->tooltip();
}

} // namespace

// The reminder a few seconds after start-up and the banner in the main view.
class TestReminder : public QObject
{
    Q_OBJECT

private slots:
    // The ticks run at a short period here: what matters is which tick does what.
    // The splash test of tst_about keeps the real period.
    void initTestCase()
    {
        // Both are static members, so they are set once here, before the first Window is built,
        // and hold for every test in the run.
        Window::startupTicks = true;
        Window::timerPeriodMs = Window::FastTimerPeriodMs;
    }

    // Runs before each test and each data row. Rows leave hideReminder or hideBanner behind, and
    // without the removal the next row would not begin as a first start.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }
    // An observer may capture a test's local list by reference. Clearing it here also covers a
    // test that a failed check has ended early.
    void cleanup() { ShellOpen::setObserver({}); }

    void reminderOnFirstStartUntilTicked()
    {
        {
            Window w(5);
            bool seen = false;
            int ticks = 0;
            QString caption, text;
            bool ticked = true;
            QWidget *owner = nullptr;
            // The handler mostly records and the checks follow outside, because a failed QCOMPARE
            // in a lambda returns from the lambda alone and the test would run on.
            ModalDriver::whenOpen<CNotify>([&](CNotify *d) {
                seen = true;
                ticks = w.view()->timerTicks;
                caption = d->windowTitle();
                text = d->findChild<QLabel *>(QStringLiteral("reminderText"))->text();
                owner = d->parentWidget();
                auto *box = d->findChild<QCheckBox *>(QStringLiteral("dontShowAgain"));
                // Read before the click, so that it tells how the box stands when the dialog
                // opens.
                ticked = box->isChecked();
                clickBox(box);
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
            });
            QTRY_VERIFY_WITH_TIMEOUT(seen, 5000);
            // On the view timer's fourth tick (about two seconds after loading at
            // the real period).
            QCOMPARE(ticks, 4);
            QCOMPARE(caption, QStringLiteral("напоминание"));
            QCOMPARE(text, ReminderText);
            QCOMPARE(owner, static_cast<QWidget *>(w.frame()));
            QVERIFY(!ticked);
            QCOMPARE(w.session().settings.hideReminder, 1);
            // The timer goes on once the reminder is closed.
            QTRY_COMPARE(w.view()->timerTicks, 5);
        }
        // The second start. The watch is in place before the ticks begin, and waiting for tick 5
        // passes tick 4, where the reminder would have opened, so a count of 0 means it stayed
        // away.
        Window w(5);
        ModalDriver::Watch<CNotify> watch;
        QTRY_COMPARE(w.view()->timerTicks, 5);
        QCOMPARE(watch.seen(), 0);
    }

    void howTheReminderIsClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tick");
        // Four ways of closing with the box ticked, then one row with it clear, which shows that
        // closing alone does not suppress the next reminder.
        QTest::newRow("закрыть, ticked") << "button" << true;
        QTest::newRow("Esc, ticked") << "esc" << true;
        QTest::newRow("Enter, ticked") << "enter" << true;
        QTest::newRow("close box, ticked") << "close" << true;
        QTest::newRow("закрыть, not ticked") << "button" << false;
    }
    void howTheReminderIsClosed()
    {
        QFETCH(QString, how);
        QFETCH(bool, tick);
        {
            Window w(5);
            bool closed = false;
            ModalDriver::whenOpen<CNotify>([&](CNotify *d) {
                if (tick)
                    clickBox(d->findChild<QCheckBox *>(QStringLiteral("dontShowAgain")));
                if (how == QLatin1String("button"))
                    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
                else if (how == QLatin1String("esc"))
                    QTest::keyClick(d, Qt::Key_Escape);
                else if (how == QLatin1String("enter"))
                    QTest::keyClick(d, Qt::Key_Return);
                else
                    d->close();
                // Read straight after the action, so each way of closing has to hide the dialog at
                // once. If it were still visible, closed would stay false and the wait below would
                // time out.
                closed = !d->isVisible();
            });
            QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
            QCOMPARE(w.session().settings.hideReminder, int(tick));
        }
        // The next start follows the box.
        Window w(5);
        ModalDriver::Watch<CNotify> watch;
        QTRY_COMPARE(w.view()->timerTicks, 5);
        QCOMPARE(watch.seen(), tick ? 0 : 1);
    }

    void noReminderWithoutDatabase()
    {
        MessageBoxes::pushFileName(QString());
        Window w(-1, [](const QString &path) { QFile::remove(path); });
        QCOMPARE(w.session().databaseReady(), 0);
        ModalDriver::Watch<CNotify> watch;
        QTRY_COMPARE(w.view()->timerTicks, 5);
        QCOMPARE(watch.seen(), 0);
    }

    void bannerIsALinkToTheAuthorsSite()
    {
        Window w(5);
        w.view()->timerTicks = 5; // past the start-up reminder
        QLabel *banner = w.view()->banner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->size(), QSize(163, 26));
        QVERIFY(!banner->pixmap().isNull());
        // The size is divided by the pixmap's device pixel ratio, so the check also holds for an
        // image made for a scaled screen.
        QCOMPARE(banner->pixmap().deviceIndependentSize().toSize(), QSize(163, 26));
        QCOMPARE(banner->property(Hyperlink::FromStatic).toInt(), 1);
        QCOMPARE(banner->cursor().shape(), Qt::PointingHandCursor);

        // Its tip, when the pointer rests on it.
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        // The mouse events go to the frame's native window, so the banner's centre is expressed in
        // frame coordinates. The second move, one pixel on, gives a real movement inside the
        // label.
        const QPoint at = banner->mapTo(w.frame(), banner->rect().center());
        QTest::mouseMove(w.frame()->windowHandle(), at);
        QTest::mouseMove(w.frame()->windowHandle(), at + QPoint(1, 0));
        CPPToolTip &tip = bannerTip(w);
        QTRY_VERIFY(tip.isTipVisible());
        QCOMPARE(tip.currentText(),
                 QStringLiteral("Посетить web-сайт автора программы\n(") + Profile::authorSiteAddress() + ")");

        QStringList opened;
        ShellOpen::setObserver([&](const QString &address) { opened << address; });
        QTest::mouseClick(banner, Qt::LeftButton, {}, banner->rect().center());
        // A list of one address also proves that a single click opens one page and not two.
        QCOMPARE(opened, QStringList{Profile::authorSiteAddress() + QStringLiteral("?ref=vzarne")});
    }

    void bannerStates_data()
    {
        QTest::addColumn<bool>("storedHidden");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("bannerHidden");
        QTest::addColumn<int>("hideBanner");
        QTest::addColumn<bool>("shownAtNextStart");
        QTest::newRow("start, no settings record") << false << "" << 0 << 0 << true;
        QTest::newRow("start, hideBanner 1") << true << "" << 1 << 1 << false;
        QTest::newRow("menu while shown") << false << "menu" << 1 << 0 << true;
        QTest::newRow("menu while hidden") << true << "menu" << 0 << 0 << true;
        QTest::newRow("settings box ticked") << false << "box" << 1 << 1 << false;
        QTest::newRow("settings box cleared") << true << "box" << 0 << 0 << true;
    }
    void bannerStates()
    {
        QFETCH(bool, storedHidden);
        QFETCH(QString, action);
        QFETCH(int, bannerHidden);
        QFETCH(int, hideBanner);
        QFETCH(bool, shownAtNextStart);
        if (storedHidden)
            storeSettings([](SettingsRecord &r) { r.hideBanner = 1; });
        {
            Window w(5);
            w.view()->timerTicks = 5; // past the start-up reminder
            QCOMPARE(w.view()->banner()->isVisible(), !storedHidden);
            // A narrow view, where a shown banner takes a row of its own.
            w.view()->resize(700, 400);
            if (action == QLatin1String("menu")) {
                w.command(Cmd::Banner);
            } else if (action == QLatin1String("box")) {
                bool driven = false;
                ModalDriver::whenOpen<CTool>([&](CTool *d) {
                    driven = true;
                    clickBox(d->mainPage()->findChild<QCheckBox *>(QStringLiteral("bannerBox")));
                    d->accept();
                });
                w.command(Cmd::Settings);
                QVERIFY(driven);
            }
            // The main window may have laid out its client again while the dialog was open.
            if (w.view()->width() != 700)
                w.view()->resize(700, 400);
            const bool shown = bannerHidden == 0;
            QCOMPARE(w.session().bannerHidden(), bannerHidden);
            QCOMPARE(w.session().settings.hideBanner, hideBanner);
            QCOMPARE(w.view()->banner()->isVisible(), shown);
            QCOMPARE(bannerTip(w).toolCount(w.view()->banner()), shown ? 1 : 0);
            QCOMPARE(w.frame()->action(Cmd::Banner)->isChecked(), shown);
            QCOMPARE(w.view()->gridGeometry().top(), shown ? 58 : 30);
            QCOMPARE(w.view()->banner()->pos(), shown ? QPoint(5, 29) : QPoint(700 - 170, 2));
        }
        Window w(5);
        w.view()->timerTicks = 5;
        QCOMPARE(w.view()->banner()->isVisible(), shownAtNextStart);
        QCOMPARE(w.frame()->action(Cmd::Banner)->isChecked(), shownAtNextStart);
    }

    void menuTogglesBackAndForth()
    {
        Window w(5);
        w.view()->timerTicks = 5;
        QLabel *banner = w.view()->banner();
        w.command(Cmd::Banner);
        QVERIFY(!banner->isVisible());
        w.command(Cmd::Banner);
        QVERIFY(banner->isVisible());
        QCOMPARE(bannerTip(w).toolCount(banner), 1);
        QCOMPARE(w.session().bannerHidden(), 0);
        QVERIFY(w.frame()->action(Cmd::Banner)->isChecked());
    }
};

VZ_TEST_MAIN(TestReminder)
#include "tst_reminder.moc"
