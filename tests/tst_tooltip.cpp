/*
 * Drives a CPPToolTip with simulated pointer, mouse and keyboard input on a small real window and
 * checks when its balloon appears, what it says, where it sits and when it goes. Before a test,
 * init builds a fresh window, sets a short rest delay and parks the pointer away from the
 * controls; cleanup drops the window. A typical test registers texts with AddTool, calls pointAt
 * to start the rest, then waitShown to let events run until the tip is up. Appearing takes time
 * and is polled for, while hiding on an action is checked at once, so added tests should keep that
 * difference.
 */
#include "TestSupport.h"
#include "components/CPPToolTip.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolTip>
#include <memory>

// A window with a few controls, the tip owned by it as the program's windows own theirs.
class TipWindow : public QWidget
{
public:
    // The tip member is constructed before this body runs, so Create can be called on it here. On
    // destruction the order helps too: the member goes first, while the labels, deleted later by
    // the QWidget base, still exist.
    TipWindow()
    {
        setWindowTitle(QStringLiteral("tips"));
        resize(420, 320);
        move(60, 60);
        first = new QLabel(QStringLiteral("Показано записей: 12"), this);
        first->setGeometry(20, 20, 150, 24);
        second = new QLabel(QStringLiteral("пустых строк: 3"), this);
        second->setGeometry(20, 200, 150, 24);
        plain = new QLabel(QStringLiteral("без подсказки"), this);
        plain->setGeometry(250, 20, 150, 24);
        combo = new QComboBox(this);
        // Makes lineEdit() return a widget; for a combo box that isn't editable it is null, and
        // comboBoxTipShowsOverItsEditField needs the field.
        combo->setEditable(true);
        combo->setGeometry(250, 200, 150, 26);
        tip.Create(this, true);
    }

    QLabel *first;
    QLabel *second;
    QLabel *plain;
    QComboBox *combo;
    CPPToolTip tip{this};
};

// The tips come after a short rest here; appearsAfterRestAndGoesLater also runs
// with the real delays.
constexpr int FastInitialMs = 20;
// Used in the "short delays" row alone; init gives the other tests the long default so that a tip
// can't time out between two checks.
constexpr int FastAutoPopMs = 400;

// QtTest runs the private slots as tests, apart from init, cleanup and the ones ending in _data,
// which supply rows. The helpers therefore stay above the slots label. Q_OBJECT in a .cpp file
// also needs the .moc include at the end, after the class.
class TestToolTip : public QObject
{
    Q_OBJECT

    std::unique_ptr<TipWindow> w;

    // Puts the pointer on `control` at `pos` (its centre by default) and moves it
    // once more by a pixel, as a hand does.
    static void pointAt(QWidget *control, QPoint pos = QPoint())
    {
        // QPoint(0, 0) counts as null, so the top left corner can't be asked for; it turns into
        // the centre. On a 150 by 24 label that is (74, 11), and the second move goes to (75, 11).
        if (pos.isNull())
            pos = control->rect().center();
        QTest::mouseMove(control, pos);
        QTest::mouseMove(control, pos + QPoint(1, 0));
    }
    // The macro keeps the event loop running while it polls, which gives timers a chance to fire.
    // It is satisfied at once by a tip that is already up, so a test that switches tips first
    // checks that the old one has gone.
    void waitShown(int timeout = 3000) { QTRY_VERIFY_WITH_TIMEOUT(w->tip.isTipVisible(), timeout); }

private slots:
    void init()
    {
        // QtTest calls init before each data row as well, so entries registered for one row are
        // not there for the next.
        w = std::make_unique<TipWindow>();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Long enough that no test but the one about it sees a tip go by itself.
        w->tip.setDelays(FastInitialMs, CPPToolTip::AutoPopDelayMs);
        // The point is inside the 420 by 320 window but beyond the four controls; the combo box,
        // the nearest, ends at x 399 and y 225. The first pointAt is then a real entry into its
        // control.
        QTest::mouseMove(w.get(), QPoint(400, 300)); // start from nowhere
    }
    // Also runs after ownerDeletedWithTipShown, where the pointer is already empty and the reset
    // does nothing.
    void cleanup() { w.reset(); }

    // An entry is identified by its control together with its rectangle: the same pair replaces
    // the text, a different rectangle adds a second entry. In the last row both remain, and
    // toolText then reports the one added first.
    void addingAgainReplacesTheEntry_data()
    {
        QTest::addColumn<QRect>("firstRect");
        QTest::addColumn<QRect>("secondRect");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole control twice") << QRect() << QRect() << 1 << QStringLiteral("второй");
        QTest::newRow("same rectangle twice")
            << QRect(0, 0, 40, 10) << QRect(0, 0, 40, 10) << 1 << QStringLiteral("второй");
        QTest::newRow("other rectangle") << QRect(0, 0, 40, 10) << QRect(50, 0, 40, 10) << 2
                                         << QStringLiteral("первый");
    }
    void addingAgainReplacesTheEntry()
    {
        QFETCH(QRect, firstRect);
        QFETCH(QRect, secondRect);
        QFETCH(int, count);
        QFETCH(QString, text);
        w->tip.AddTool(w->first, QStringLiteral("первый"), firstRect);
        w->tip.AddTool(w->first, QStringLiteral("второй"), secondRect);
        QCOMPARE(w->tip.toolCount(w->first), count);
        QCOMPARE(w->tip.toolText(w->first), text);
        // The count is per control, so entries on the first label must not show up for the second.
        QCOMPARE(w->tip.toolCount(w->second), 0);
    }

    void repeatedRefreshKeepsOneTip()
    {
        // Stands for a caller that registers its text again on each refresh: fifty calls must
        // still leave one entry.
        for (int i = 0; i < 50; ++i)
            w->tip.AddTool(w->second, QStringLiteral("Число не внесённых в базу данных строк"));
        QCOMPARE(w->tip.toolCount(w->second), 1);
        pointAt(w->second);
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("Число не внесённых в базу данных строк"));
        // Re-registering while the tip is up keeps it up with the new text.
        w->tip.AddTool(w->second, QStringLiteral("Число строк"));
        QVERIFY(w->tip.isTipVisible());
        QCOMPARE(w->tip.currentText(), QStringLiteral("Число строк"));
    }

    void removeThenAddAgain()
    {
        w->tip.RemoveTool(w->first); // none yet: nothing happens
        QCOMPARE(w->tip.toolCount(w->first), 0);
        w->tip.AddTool(w->first, QStringLiteral("Число показанных записей"));
        // The entry was added with the default tag, so a removal with tag 7 finds no match and the
        // count stays 1.
        w->tip.RemoveTool(w->first, 7); // another tag: kept
        QCOMPARE(w->tip.toolCount(w->first), 1);
        w->tip.RemoveTool(w->first);
        QCOMPARE(w->tip.toolCount(w->first), 0);
        QCOMPARE(w->tip.toolText(w->first), QString());
        w->tip.AddTool(w->first, QStringLiteral("снова"));
        QCOMPARE(w->tip.toolCount(w->first), 1);
        pointAt(w->first);
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("снова"));
    }

    void appearsAfterRestAndGoesLater_data()
    {
        QTest::addColumn<int>("initialMs");
        QTest::addColumn<int>("autoPopMs");
        QTest::newRow("short delays") << FastInitialMs << FastAutoPopMs;
        // The column is declared int and QtTest checks the type of the streamed values, hence the
        // conversions.
        QTest::newRow("real delays: half a second, five seconds")
            << int(CPPToolTip::InitialDelayMs) << int(CPPToolTip::AutoPopDelayMs);
    }
    void appearsAfterRestAndGoesLater()
    {
        QFETCH(int, initialMs);
        QFETCH(int, autoPopMs);
        w->tip.setDelays(initialMs, autoPopMs);
        const QString text = QStringLiteral("Число показанных записей\nи общее число записей в базе данных");
        w->tip.AddTool(w->first, text);
        // Started before the pointer moves, so the measured time covers the whole rest. The check
        // below allows 5 ms of timer inaccuracy: with a delay of 20 the tip must take at least 15
        // ms.
        QElapsedTimer clock;
        clock.start();
        pointAt(w->first);
        QVERIFY(!w->tip.isTipVisible());
        waitShown();
        QVERIFY2(clock.elapsed() >= initialMs - 5, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(w->tip.currentText(), text);
        QCOMPARE(w->tip.currentControl(), w->first);

        // Below the control, pointing up at it, never covering the pointer.
        const QRect balloon = w->tip.balloonWindow()->geometry();
        // QRect::bottom() is top plus height minus one. A 24 pixel high label starting at y 100
        // has its bottom at 123, so the balloon's top may lie from 115 to 133.
        const QRect label(w->first->mapToGlobal(QPoint(0, 0)), w->first->size());
        QVERIFY(balloon.top() >= label.bottom() - 8);
        QVERIFY(balloon.top() <= label.bottom() + 10);
        QVERIFY(!balloon.contains(QCursor::pos()));
        // The balloon must span the pointer's x, or its stem could not point at that position.
        QVERIFY(balloon.left() <= QCursor::pos().x() && QCursor::pos().x() <= balloon.right());

        clock.restart();
        // Moving over the same control keeps the tip.
        QTest::mouseMove(w->first, w->first->rect().center() + QPoint(5, 0));
        QVERIFY(w->tip.isTipVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->tip.isTipVisible(), autoPopMs + 5000);
        // The clock was restarted after the tip had been noticed and measured, a little later than
        // it really appeared. The 50 ms make up for that: with 400 the tip must last at least 350
        // by this clock.
        QVERIFY2(clock.elapsed() >= autoPopMs - 50, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(w->tip.currentText(), QString());

        // Leaving and coming back brings it up again.
        QTest::mouseMove(w->plain);
        pointAt(w->first);
        waitShown();
    }

    void twoLinesMakeATallerBalloon()
    {
        w->tip.AddTool(w->first, QStringLiteral("одна строка"));
        w->tip.AddTool(w->second, QStringLiteral("первая строка\nвторая строка"));
        pointAt(w->first);
        waitShown();
        const int oneLine = w->tip.balloonWindow()->height();
        QTest::mouseMove(w->plain);
        // The label moved to has no entry, so the tip must be gone straight away; otherwise the
        // next waitShown would accept the old one and its height would be compared with itself.
        QVERIFY(!w->tip.isTipVisible());
        pointAt(w->second);
        waitShown();
        const int twoLines = w->tip.balloonWindow()->height();
        // Everything but the text is the same height in both balloons, so the difference is
        // exactly one line spacing of the tooltip font.
        QCOMPARE(twoLines - oneLine, QFontMetrics(QToolTip::font()).lineSpacing());
    }

    void hidesOnUserAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("mouse press") << QStringLiteral("press");
        QTest::newRow("key press") << QStringLiteral("key");
        QTest::newRow("pointer leaves") << QStringLiteral("leave");
        QTest::newRow("control hidden") << QStringLiteral("hide");
        QTest::newRow("window closed") << QStringLiteral("close");
        QTest::newRow("application deactivated") << QStringLiteral("deactivate");
    }
    // The final else handles "deactivate", so a new row with a name that isn't matched above would
    // land there too. That case emits the application's signal directly, which spares the test
    // from really losing the foreground.
    void hidesOnUserAction()
    {
        QFETCH(QString, action);
        w->tip.AddTool(w->first, QStringLiteral("подсказка"));
        pointAt(w->first);
        waitShown();
        if (action == QLatin1String("press"))
            QTest::mouseClick(w->first, Qt::LeftButton);
        else if (action == QLatin1String("key"))
            QTest::keyClick(w.get(), Qt::Key_A);
        else if (action == QLatin1String("leave"))
            QTest::mouseMove(w->plain);
        else if (action == QLatin1String("hide"))
            w->first->hide();
        else if (action == QLatin1String("close"))
            w->close();
        else
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!w->tip.isTipVisible());
        // Checks the widget as well as the tip's own state, so the two can't disagree unnoticed.
        QVERIFY(!w->tip.balloonWindow()->isVisible());
    }

    void dismissedTipWaitsForThePointerToLeave()
    {
        w->tip.AddTool(w->first, QStringLiteral("подсказка"));
        w->tip.AddTool(w->plain, QStringLiteral("другая"));
        pointAt(w->first);
        waitShown();
        QTest::mouseClick(w->first, Qt::LeftButton);
        QVERIFY(!w->tip.isTipVisible());
        // The other control's tip comes, proving the timers run; the first stayed down.
        pointAt(w->first, w->first->rect().center() + QPoint(4, 2));
        pointAt(w->plain);
        waitShown();
        QCOMPARE(w->tip.currentControl(), w->plain);
        // The visit to the other control counts as leaving, which lifts the dismissal made by the
        // click.
        pointAt(w->first);
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("подсказка"));
    }

    void movingToAnotherControlSwitchesTheTip()
    {
        w->tip.AddTool(w->first, QStringLiteral("первый"));
        w->tip.AddTool(w->plain, QStringLiteral("второй"));
        pointAt(w->first);
        waitShown();
        pointAt(w->plain);
        // Needed before waitShown, which would otherwise be satisfied by the first control's tip.
        QVERIFY(!w->tip.isTipVisible());
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("второй"));
    }

    void rectanglesSplitAControl()
    {
        // The rectangles cover x 0 to 74 and 75 to 149, the label's full width without overlap.
        // Points 20 and 120 fall one in each, and since the pointer stays within one widget, the
        // switch has to come from its position.
        w->tip.AddTool(w->first, QStringLiteral("левая"), QRect(0, 0, 75, 24));
        w->tip.AddTool(w->first, QStringLiteral("правая"), QRect(75, 0, 75, 24));
        pointAt(w->first, QPoint(20, 12));
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("левая"));
        pointAt(w->first, QPoint(120, 12));
        QVERIFY(!w->tip.isTipVisible());
        waitShown();
        QCOMPARE(w->tip.currentText(), QStringLiteral("правая"));
    }

    void comboBoxTipShowsOverItsEditField()
    {
        const QString text =
            QStringLiteral("Строка сортировки записей\nпо первым буквам поля \"Фамилия Имя отчество\"");
        w->tip.AddTool(w->combo, text);
        QLineEdit *edit = w->combo->lineEdit();
        QVERIFY(edit);
        // The edit field is a child widget and receives the mouse events itself, so the tip must
        // be found through its parent, where it was registered. currentControl accordingly gives
        // the combo box.
        pointAt(edit);
        waitShown();
        QCOMPARE(w->tip.currentText(), text);
        QCOMPARE(w->tip.currentControl(), w->combo);
        // Typing in the box dismisses it.
        QTest::keyClick(edit, Qt::Key_B);
        QVERIFY(!w->tip.isTipVisible());
    }

    void tipGoesWithItsControl()
    {
        auto *extra = new QLabel(QStringLiteral("временная"), w.get());
        extra->setGeometry(20, 100, 150, 24);
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        extra->show();
        w->tip.AddTool(extra, QStringLiteral("исчезнет"));
        pointAt(extra);
        waitShown();
        delete extra;
        QVERIFY(!w->tip.isTipVisible());
        QCOMPARE(w->tip.toolCount(extra), 0); // the address only
        w->tip.RemoveTool(w->first);
    }

    void removedWhileShownHides()
    {
        w->tip.AddTool(w->first, QStringLiteral("подсказка"));
        pointAt(w->first);
        waitShown();
        w->tip.RemoveTool(w->first);
        QVERIFY(!w->tip.isTipVisible());
    }

    void emptyTextShowsNothing()
    {
        w->tip.AddTool(w->first, QString());
        w->tip.AddTool(w->plain, QStringLiteral("есть текст"));
        pointAt(w->first);
        // Waiting for a tip that must not come could end only in a timeout, so the second control
        // gives waitShown something to end on.
        pointAt(w->plain);
        waitShown();
        QCOMPARE(w->tip.currentControl(), w->plain);
    }

    void paintsInTheSystemTooltipColours()
    {
        w->tip.AddTool(w->first, QStringLiteral("цвет"));
        pointAt(w->first);
        waitShown();
        QWidget *balloon = w->tip.balloonWindow();
        // Qt::ToolTip consists of several bits and testFlag requires them all, so an ordinary
        // top-level window doesn't pass.
        QVERIFY(balloon->windowFlags().testFlag(Qt::ToolTip));
        // Renders the widget itself rather than copying the screen, so whatever lies behind the
        // balloon has no effect on the colours.
        const QImage img = balloon->grab().toImage();
        const QColor base = QToolTip::palette().color(QPalette::ToolTipBase);
        // Inside the body, in the left margin, half way down.
        const QPoint inside(6 + 6, img.height() / 2 + 3);
        QCOMPARE(img.pixelColor(inside).rgb(), base.rgb());
        // The corner beyond the rounding stays clear.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        // The pointer reaches above the body, over the pointer's position.
        const QPoint stemTip = balloon->mapFromGlobal(QPoint(QCursor::pos().x(), 0));
        int firstFilled = -1;
        // Walks down the pointer's column and stops at the first pixel in the base colour;
        // firstFilled stays -1 if there is none.
        for (int y = 0; y < img.height() && firstFilled < 0; ++y)
            if (img.pixelColor(stemTip.x(), y).rgb() == base.rgb())
                firstFilled = y;
        QVERIFY(firstFilled >= 0);
        QVERIFY(firstFilled < 6 + 10 + 2); // the body itself starts at shadow + stem height
    }

    void destroyHidesAndFrees()
    {
        w->tip.AddTool(w->first, QStringLiteral("подсказка"));
        pointAt(w->first);
        waitShown();
        // QPointer becomes null when its widget is deleted. Finding it null right after Destroy,
        // with no event loop in between, shows that the deletion is immediate.
        QPointer<QWidget> balloon = w->tip.balloonWindow();
        w->tip.Destroy();
        QVERIFY(balloon.isNull());
        QVERIFY(!w->tip.isCreated());
        QVERIFY(!w->tip.isTipVisible());
        QCOMPARE(w->tip.toolCount(w->first), 0);
        // Create again works.
        QVERIFY(w->tip.Create(w.get(), true));
        w->tip.AddTool(w->first, QStringLiteral("снова"));
        // The pointer still rests on the first label from before Destroy, so it is taken away
        // first to make the next pointAt a new entry.
        QTest::mouseMove(w->plain);
        pointAt(w->first);
        waitShown();
    }

    void ownerDeletedWithTipShown()
    {
        w->tip.AddTool(w->first, QStringLiteral("подсказка"));
        pointAt(w->first);
        waitShown();
        QPointer<QWidget> balloon = w->tip.balloonWindow();
        // Deletes the window with the balloon still up; the balloon must be gone by the time reset
        // returns.
        w.reset();
        QVERIFY(balloon.isNull());
    }
};

VZ_TEST_MAIN(TestToolTip)
#include "tst_tooltip.moc"
