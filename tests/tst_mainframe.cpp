/*
 * Drives the main window through Qt Test and compares what it shows and which commands it issues
 * with fixed tables. Before each run init() makes a fresh session, openFrame() builds a document
 * and a frame on it, and showActive() is added where real keys, mouse moves or visibility matter.
 * Commands reach the tests through the commandIssued signal, which fills one shared list of ids,
 * while the flags in the session's commandStates decide which commands are grey. cleanup() then
 * takes the frame down before the document and session it was built on. Two tests stand apart and
 * measure message boxes and small dialogs against the width of their captions.
 */
#include "ModalDriver.h"
#include "TestSupport.h"

#include "app/CMainFrame.h"
#include "core/CommandStates.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "editing/CRowDlg.h"
#include "platform/Printing.h"
#include "platform/ProgramFolder.h"
#include "update/CUprocess.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {
// The twenty commands whose state the flags decide, by flag.
const QList<QList<int>> FlaggedCommands = {
    {32839}, {32842}, {32841},        {32840}, {57635},
    {57634}, {57637}, {32773, 32827}, {32772}, {57643},
    {57644}, {57607}, {57609},        {32775}, {32776, 32818, 32880},
    {32870},
};

// Searches the lists of FlaggedCommands one after another. For 32818 it finds the list it shares
// with 32776 and 32880 and returns true; 32811 is in no list, so it returns false and counts as
// always available.
bool isFlagged(int id)
{
    for (const QList<int> &ids : FlaggedCommands)
        if (ids.contains(id))
            return true;
    return false;
}

// Sets the flags one by one through set(), the same call the single-flag tests use. The loop takes
// the Flag values to run from 0 to Count - 1 without gaps.
void setAllFlags(ProgramSession &session, bool on)
{
    auto &flags = session.commandStates;
    for (int f = 0; f < CommandStates::Count; ++f)
        flags.set(CommandStates::Flag(f), on);
}

// Closes whatever modal dialog a command opens, so that a key test never waits on one.
class ModalCloser : public QObject
{
public:
    // A modal dialog runs its own event loop inside the call that opened it, and timers still fire
    // there. Every 20 ms the active modal widget is rejected if it is a QDialog, so dialogs that
    // follow one another are closed too. With no modal widget the cast gives null and the tick
    // does nothing. Create the object before sending the key, or the key call has nothing to end
    // the dialog.
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};
} // namespace

// Qt Test runs the private slots as tests, except for the fixture slots and the ones ending in
// _data, which supply rows to the slot of the same name. The helpers stay outside the slots
// section so that they are not run as tests.
class TestMainFrame : public QObject
{
    Q_OBJECT

private:
    // The frame is constructed on this session and on m_doc, so both have to outlive it.
    std::unique_ptr<ProgramSession> m_session;
    std::unique_ptr<CvantorZARNEDoc> m_doc;
    // Owned by hand: openFrame() creates it and cleanup() deletes it. It stays null in tests that
    // open no frame, and deleting null is harmless.
    CMainFrame *m_frame = nullptr;
    // Ids from commandIssued in the order they arrive. Tests compare the whole list, so a command
    // issued twice fails just as a missing one does.
    QList<int> m_issued;

    // Call it once per test: a second call would overwrite m_frame without deleting the first
    // frame and replace the document beneath it. The signal is connected before createView(), so
    // ids issued while the view is made are recorded as well, and tests that need an empty list
    // clear it afterwards. Without the view the frame stays as its constructor left it, which is
    // what menuItems() looks at.
    void openFrame(bool withView)
    {
        m_doc = std::make_unique<CvantorZARNEDoc>();
        m_frame = new CMainFrame(*m_session, m_doc.get());
        connect(m_frame, &CMainFrame::commandIssued, this, [this](int id) { m_issued << id; });
        if (withView)
            m_frame->createView();
    }

    // Needed before simulated keys, pointer moves and isVisible() checks, which depend on a window
    // that is really on screen. QVERIFY returns only from this helper, so after a failed wait the
    // test is marked as failed but its remaining lines still run.
    void showActive()
    {
        m_frame->show();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        // Keys go to the frame itself, not to a control that would take them first.
        m_frame->setFocus();
    }

    // Index counts the titles in the menu bar from the left, from 0 for "файл" to 5 for "Справка".
    QMenu *menuAt(int index) const { return m_frame->menuBar()->actions().at(index)->menu(); }

    // Returns null for a command that has no button on the bar, such as 32827, because
    // widgetForAction() then finds no widget. Callers that loop over commands have to test for
    // that.
    QToolButton *button(int id) const
    {
        return qobject_cast<QToolButton *>(m_frame->commandBar()->widgetForAction(m_frame->action(id)));
    }

    // Opens a menu the way the user does, by a click on its title in the menu bar.
    QMenu *openMenu(int index)
    {
        QMenuBar *bar = m_frame->menuBar();
        QAction *title = bar->actions().at(index);
        // actionGeometry() is in the menu bar's own coordinates, which is what a click sent to the
        // bar expects.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu *menu = title->menu();
        // The popup may appear only after some events have run. A null return means it never
        // became visible in time, so callers check the result before using it.
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return nullptr;
        return menu;
    }

    // Sends the move to the native window instead of the widget, so that Qt works out itself which
    // widget the pointer enters and which it leaves. The widget's centre is therefore converted to
    // frame coordinates first. The frame must already be shown, since the window handle is needed.
    void hoverOn(QWidget *w) { QTest::mouseMove(m_frame->windowHandle(), w->mapTo(m_frame, w->rect().center())); }

private slots:
    void initTestCase()
    {
        // Tests close and delete their frames one after another. With Qt's default, closing the
        // last window would ask the application to quit while later tests still need its event
        // loop.
        QApplication::setQuitOnLastWindowClosed(false);
        TestSupport::makeDatabase(ProgramFolder::filePath(QStringLiteral("vzdb.mdb")), 3);
        // No reminder and no update check to come between the tests and the frame.
        SettingsRecord rec;
        // The defaults come first, as they would otherwise overwrite the two fields set below. If
        // write() fails, Qt Test runs none of the test functions.
        rec.setDefaults();
        rec.hideReminder = 1;
        rec.autoCheck = 0;
        QVERIFY(rec.write());
    }

    // A box is wide enough for the window manager to write its whole caption.
    void boxCaptionsFit_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // The text is far shorter than the caption, so a box sized by its text alone would be too
        // narrow. In the "short" row it is the other way round.
        QTest::newRow("database update") << QStringLiteral("Найдено обновление базы данных") << QStringLiteral("Да?");
        QTest::newRow("program update") << QStringLiteral("Найдено обновление программы") << QStringLiteral("Да?");
        QTest::newRow("short") << QStringLiteral("vantor ZARNE") << QStringLiteral("Нет строк для печати!");
    }
    void boxCaptionsFit()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // Stays 0 if no box ever opens, which then fails the check below, as at least 120 is asked
        // for.
        int width = 0;
        QFont font;
        // Turned off so that question() opens a real box whose width can be read.
        MessageBoxes::setAnswerMode(false);
        // Must be set up before question(), which does not return until the box is closed. The
        // callback copies the width and font while the box exists and then ends it with done().
        ModalDriver::whenOpen<QMessageBox>([&](QMessageBox *box) {
            width = box->width();
            font = box->font();
            box->done(QMessageBox::No);
        });
        MessageBoxes::question(nullptr, caption, text);
        // Restored before the check, because a failing QVERIFY2 leaves the function at once and
        // the later tests would run with the mode still off.
        MessageBoxes::setAnswerMode(true);
        // Measured in bold, to allow for window managers that draw captions that way. A caption
        // 200 pixels wide in bold needs a box of at least 320.
        font.setBold(true);
        // Beside the caption the title bar holds the window's icon and buttons.
        QVERIFY2(width >= QFontMetrics(font).horizontalAdvance(caption) + 120, qPrintable(QString::number(width)));
    }

    // The same for the program's small dialogs, whose contents are narrower than
    // their caption.
    void dialogCaptionsFit_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("blank rows") << QStringLiteral("CRowDlg");
        QTest::newRow("download") << QStringLiteral("CUprocess");
    }
    void dialogCaptionsFit()
    {
        QFETCH(QString, dialog);
        // A session of its own, declared before the dialog so that it is destroyed after it.
        ProgramSession session;
        std::unique_ptr<QDialog> d;
        // Any name other than CRowDlg gives a CUprocess, so a new row in the data needs its own
        // branch here.
        if (dialog == QLatin1String("CRowDlg"))
            d = std::make_unique<CRowDlg>(session);
        else
            d = std::make_unique<CUprocess>(session);
        // The dialog is never shown, so its layout has not been applied yet. Activating it makes
        // the layout's size limits take effect, and only then does width() mean anything.
        d->layout()->activate();
        QFont font = d->font();
        font.setBold(true);
        const int width = d->width();
        QVERIFY2(width >= QFontMetrics(font).horizontalAdvance(d->windowTitle()) + 120,
                 qPrintable(QString::number(width)));
    }

    // Runs before each test and again before each data row, so no flag or issued id carries over
    // from one row to the next.
    void init()
    {
        m_session = std::make_unique<ProgramSession>();
        m_issued.clear();
    }

    // Runs after a failed test too. The order matters: the frame goes first, then the document and
    // last the session, the reverse of how they were built.
    void cleanup()
    {
        delete m_frame;
        m_frame = nullptr;
        m_doc.reset();
        m_session.reset();
        MessageBoxes::clear();
    }

    // Flattens the menus into one test row per item, named by menu title and position, so that a
    // failure points at a single entry. Adding, moving or removing a menu item means changing this
    // table.
    void menuItems_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("id"); // 0: separator
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");

        // The text is held as UTF-8 and decoded with fromUtf8() when the row is added. The part
        // after the tab is the shortcut shown on the right of the item.
        struct Row
        {
            int id;
            const char *text;
            bool checked;
            bool enabled;
        };
        // For id 0 menuItems() checks only that the item is a separator, so the other fields are
        // just fillers.
        const Row sep{0, "", false, true};
        const QList<QPair<QString, QList<Row>>> menus = {
            {QStringLiteral("файл"),
             {{57601, "Открыть базу данных\tCtrl+O", false, true},
              sep,
              {32870, "Экспорт (*.txt)\tCtrl+E", false, false},
              sep,
              {57606, "Настройка принтера", false, true},
              {57609, "Предварительный просмотр", false, false},
              {57607, "Печать\tCtrl+P", false, false},
              sep,
              {57665, "Выход\tCtrl+Q", false, true}}},
            {QStringLiteral("Правка"),
             {{57644, "Вернуть\tCtrl+Y", false, false},
              {57643, "Отменить\tCtrl+Z", false, false},
              sep,
              {57635, "Вырезать\tCtrl+X", false, false},
              {57634, "Копировать\tCtrl+C", false, false},
              {57637, "Вставить\tCtrl+V", false, false},
              sep,
              {32880, "Выделить всё\tCtrl+A", false, false}}},
            {QStringLiteral("Поиск"),
             {{32775, "Фильтр\tAlt+F", false, false},
              sep,
              {32776, "Найти\tCtrl+F", false, false},
              {32818, "Найти далее\tF3", false, false}}},
            {QStringLiteral("Записи"),
             {{32839, "Первая строка\tCtrl+Shift+F", false, false},
              {32842, "Предыдущая строка\tCtrl+Shift+P", false, false},
              {32841, "Следующая строка\tCtrl+Shift+N", false, false},
              {32840, "Последняя строка\tCtrl+Shift+L", false, false},
              sep,
              {32811, "Показать все записи\tCtrl+R", false, true},
              sep,
              {32773, "Добавить одну строку\tCtrl++", false, false},
              {32827, "Добавить строки\tAlt+A", false, false},
              {32772, "Удалить строку(и)\tDelete", false, false}}},
            {QStringLiteral("Настройка"),
             {{32814, "Настройка\tCtrl+T", false, true},
              {32817, "Обновление\tCtrl+U", false, true},
              sep,
              {59392, "Меню", true, true},
              {59393, "Строка статуса", true, true},
              {32849, "Баннер", true, true}}},
            {QStringLiteral("Справка"),
             {{57670, "Помощь\tF1", false, true},
              {32884, "Приложение", false, true},
              sep,
              {57664, "О программе...", false, true}}},
        };
        for (int m = 0; m < menus.size(); ++m) {
            const auto &[title, rows] = menus.at(m);
            // One row more than the items: the end of the menu.
            for (int i = 0; i <= rows.size(); ++i) {
                // The extra row carries id -1 and a position equal to the number of entries.
                // "файл" has nine entries at 0 to 8, so its row 9 makes menuItems() compare the
                // menu's size with 9 and catches items added at the end.
                const Row r = i < rows.size() ? rows.at(i) : Row{-1, "", false, true};
                QTest::addRow("%s %d", qPrintable(title), i)
                    << m << title << i << r.id << QString::fromUtf8(r.text) << r.checked << r.enabled;
            }
        }
    }

    // The menu as it stands when the frame is made, before anything has loaded.
    void menuItems()
    {
        QFETCH(int, menu);
        QFETCH(QString, title);
        QFETCH(int, position);
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);

        // Opened without the view, so that the starting state is seen before createView() can
        // change any of it.
        openFrame(false);
        QCOMPARE(m_frame->menuBar()->actions().size(), 6);
        QMenu *m = menuAt(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), title);
        const QList<QAction *> items = m->actions();
        // The end row has no item to look at; its position is the expected size. Returning here
        // also keeps -1 away from the lookups below.
        if (id < 0) {
            QCOMPARE(items.size(), position);
            return;
        }
        QVERIFY(position < items.size());
        QAction *a = items.at(position);
        if (id == 0) {
            QVERIFY(a->isSeparator());
            return;
        }
        QVERIFY(!a->isSeparator());
        // The command id travels in the action's data, and looking that id up in the frame must
        // lead back to this very object, not to a second action with the same id.
        QCOMPARE(a->data().toInt(), id);
        QCOMPARE(m_frame->action(id), a);
        QCOMPARE(a->text(), text);
        // A key sequence on the item would be drawn by the menu beside or instead of
        // the text's own shortcut.
        QVERIFY(a->shortcuts().isEmpty());
        QCOMPARE(a->isChecked(), checked);
        // One column serves for both checks, because the items that can be checked all start
        // checked. An item that starts unchecked but is checkable would need a column of its own.
        QCOMPARE(a->isCheckable(), checked);
        QCOMPARE(a->isEnabled(), enabled);
    }

    void menuStateAfterFirstUpdate()
    {
        // The frame is never shown here, and isVisible() is false for the bars of an unshown
        // window. The marks must be set all the same, so they cannot rest on isVisible() alone.
        openFrame(true);
        // Check marks follow the bars and the banner; the view has not hidden them.
        QVERIFY(m_frame->action(59392)->isChecked());
        QVERIFY(m_frame->action(59393)->isChecked());
        // Compared with the session rather than with a fixed value, so the check holds whether the
        // banner starts shown or hidden.
        QCOMPARE(m_frame->action(32849)->isChecked(), (*m_session).bannerHidden() == 0);
        // Commands outside the flag table are always available.
        for (int id : {57601, 57606, 57665, 32811, 32814, 32817, 59392, 59393, 32849, 57670, 32884, 57664, 57681})
            QVERIFY2(m_frame->action(id)->isEnabled(), qPrintable(QString::number(id)));
    }

    void commandBar()
    {
        openFrame(true);
        QToolBar *bar = m_frame->commandBar();
        QVERIFY(bar);
        QCOMPARE(bar->objectName(), QStringLiteral("commandBar"));
        QCOMPARE(m_frame->toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(bar->allowedAreas(), Qt::AllToolBarAreas);
        QVERIFY(bar->isMovable());
        QVERIFY(bar->isFloatable());
        QCOMPARE(bar->iconSize(), QSize(16, 16));

        // Id 0 stands for a separator. The order is the order on the bar, from left to right.
        const QList<QPair<int, QString>> expected = {
            {32775, QStringLiteral("Фильтр")},
            {32776, QStringLiteral("Поиск")},
            {0, {}},
            {57635, QStringLiteral("Вырезать")},
            {57634, QStringLiteral("Копировать")},
            {57637, QStringLiteral("Вставить")},
            {57643, QStringLiteral("Отменить")},
            {57644, QStringLiteral("Вернуть")},
            {0, {}},
            {57607, QStringLiteral("Печать")},
            {57609, QStringLiteral("Просмотр печати")},
            {0, {}},
            {32839, QStringLiteral("первая строка")},
            {32842, QStringLiteral("предыдущая строка")},
            {32841, QStringLiteral("следующая строка")},
            {32840, QStringLiteral("последняя строка")},
            {0, {}},
            {32772, QStringLiteral("Удалить строку(и)")},
            {32773, QStringLiteral("Добавление строки")},
            {0, {}},
            {32811, QStringLiteral("все записи")},
            {0, {}},
            {32817, QStringLiteral("Обновление")},
            {0, {}},
            {57664, QStringLiteral("О программе")},
        };
        const QList<QAction *> actions = bar->actions();
        // Checked first, so that at(i) in the loop cannot run past the end of the shorter list.
        QCOMPARE(actions.size(), expected.size());
        int buttons = 0;
        for (int i = 0; i < expected.size(); ++i) {
            QAction *a = actions.at(i);
            const auto &[id, tip] = expected.at(i);
            if (id == 0) {
                QVERIFY2(a->isSeparator(), qPrintable(QString::number(i)));
                continue;
            }
            ++buttons;
            QCOMPARE(a->data().toInt(), id);
            // The same command as the menu item, so both share one state.
            QCOMPARE(a, m_frame->action(id));
            auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            QVERIFY(b);
            // The tips have their own wording and are not the menu texts: 32776 reads "Найти" in
            // the menu but "Поиск" on its button.
            QCOMPARE(b->toolTip(), tip);
            QVERIFY(b->autoRaise());
            QVERIFY(!a->icon().pixmap(16, 16).isNull());
        }
        // The 25 entries are 18 buttons and 7 separators. The count guards the table itself
        // against an entry turned into a separator by mistake.
        QCOMPARE(buttons, 18);
    }

    void buttonPromptWhilePointerRests()
    {
        openFrame(true);
        showActive();
        // Puts a known text in the line first, so that the prompt has something to replace.
        m_frame->SetStatusLine(QStringLiteral("Запись в БД обновлена"));
        QCOMPARE(m_frame->statusLine(), QStringLiteral("Запись в БД обновлена"));

        hoverOn(button(32775));
        // The move is handled by the event loop, so the text is polled until it changes instead of
        // being read once.
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("Отобрать записи"));
        // Goes straight from one button to another, so the new prompt has to replace the old one
        // without a stop in between.
        hoverOn(button(57664));
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("О программе vantor ZARNE"));
        // Leaving the bar brings back the idle text.
        hoverOn(m_frame->statusBar());
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("к работе готов"));
        // Moving about where nothing has a prompt leaves the status line alone.
        m_frame->SetStatusLine(QStringLiteral("Найдено"));
        hoverOn(m_frame->menuBar());
        hoverOn(m_frame->statusBar());
        // An unchanged text cannot be waited for, so the pending events are run here; otherwise
        // the check could pass before the moves had any effect.
        QCoreApplication::processEvents(); // whatever the moves posted
        QCOMPARE(m_frame->statusLine(), QStringLiteral("Найдено"));
    }

    void menuPromptWhileItemHovered()
    {
        openFrame(true);
        showActive();
        // The first menu holds both items used below, 32870 and 57665.
        QMenu *menu = openMenu(0);
        QVERIFY(menu);
        QAction *exportItem = m_frame->action(32870);
        QTest::mouseMove(menu, menu->actionGeometry(exportItem).center());
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("экспорт информации в текстовый файл"));
        QTest::mouseMove(menu, menu->actionGeometry(m_frame->action(57665)).center());
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("Выход из программы"));
        // Closing the menu, with no item chosen, must bring the idle text back just as leaving the
        // tool bar does.
        menu->close();
        QTRY_COMPARE(m_frame->statusLine(), QStringLiteral("к работе готов"));
    }

    void flagsDecideState_data()
    {
        QTest::addColumn<int>("flag");
        // The row value is both the Flag and the index into FlaggedCommands. "flag 7", for
        // example, covers 32773 and 32827.
        for (int f = 0; f < CommandStates::Count; ++f)
            QTest::addRow("flag %d", f) << f;
    }

    // Turns on a single flag and goes through the whole table, so it catches a command tied to the
    // wrong flag as well as one that ignores its own. Nothing asks the frame to update between the
    // set() and the checks, so a change must reach the actions at once.
    void flagsDecideState()
    {
        QFETCH(int, flag);
        openFrame(true);
        setAllFlags(*m_session, false);
        (*m_session).commandStates.set(CommandStates::Flag(flag), true);

        // The table has to follow the order of the Flag values and hold an entry for each of them,
        // as at() does not accept an index past the end.
        const QList<int> &on = FlaggedCommands.at(flag);
        for (const QList<int> &ids : FlaggedCommands) {
            for (int id : ids) {
                QAction *a = m_frame->action(id);
                QVERIFY(a);
                QCOMPARE(a->isEnabled(), on.contains(id));
                // Commands such as 32818 or 32870 are in the menus only and have no button to
                // compare.
                if (QToolButton *b = button(id))
                    QCOMPARE(b->isEnabled(), on.contains(id));
            }
        }
        // The flag going back to 0 greys them again at once.
        (*m_session).commandStates.set(CommandStates::Flag(flag), false);
        for (int id : on)
            QVERIFY(!m_frame->action(id)->isEnabled());
    }

    void everyItemFollowsItsFlagAfterAMenuOpens()
    {
        openFrame(true);
        showActive();
        // With every flag on, no item of the menu may be grey, whether it has a flag or not.
        setAllFlags(*m_session, true);
        QMenu *menu = openMenu(3); // "Записи"
        QVERIFY(menu);
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        // Closed before the flags change, so that the second look is at a newly opened menu.
        menu->close();
        setAllFlags(*m_session, false);
        menu = openMenu(3);
        QVERIFY(menu);
        // With the flags off, 32811 is the one item here that stays enabled, since it is not in
        // FlaggedCommands.
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                QCOMPARE(a->isEnabled(), !isFlagged(a->data().toInt()));
        menu->close();
    }

    // Lists the keys with the command each must issue. Several keys may lead to one command, as
    // Ctrl+C and Ctrl+Insert both give 57634, and the modifiers count: Delete alone gives 32772,
    // with Ctrl+Shift it gives 57635.
    void accelerators_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command");
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // On many keyboards plus shares its key with the equals sign, so pressing it with Ctrl but
        // without Shift arrives as Key_Equal. Both forms must add a row.
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << 32773;
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << ctrl << 32773;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << alt << 32827;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 32772;
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl << 32772;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << 57634;
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << 57634;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << 57635;
        QTest::newRow("Ctrl+Shift+Delete") << int(Qt::Key_Delete) << ctrlShift << 57635;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << 57637;
        QTest::newRow("Ctrl+Shift+Insert") << int(Qt::Key_Insert) << ctrlShift << 57637;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << 57644;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << 57643;
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << ctrlShift << 57644;
        QTest::newRow("Alt+Backspace") << int(Qt::Key_Backspace) << alt << 57643;
        QTest::newRow("Back") << int(Qt::Key_Back) << 0 << 57643;
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << ctrl << 32870;
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << 57601;
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << 57607;
        QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << 32775;
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << 32818;
        // This command and 57681 further down are in none of the menus listed in menuItems_data(),
        // so these rows are what covers them.
        QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << 1029;
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << 32776;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << 32880;
        QTest::newRow("Ctrl+Shift+F") << int(Qt::Key_F) << ctrlShift << 32839;
        QTest::newRow("Ctrl+Shift+P") << int(Qt::Key_P) << ctrlShift << 32842;
        QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << ctrlShift << 32841;
        QTest::newRow("Ctrl+Shift+L") << int(Qt::Key_L) << ctrlShift << 32840;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << 32811;
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl << 32814;
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << 32817;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 57670;
        QTest::newRow("Ctrl+Shift+F6") << int(Qt::Key_F6) << ctrlShift << 57681;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << 57665;
    }

    // The menu items carry no QAction shortcuts, as menuItems() demands, so the keys must reach
    // their commands some other way. This test covers that way from the key press to the issued
    // id.
    void accelerators()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        openFrame(true);
        showActive();
        // A key for a grey command does nothing, so all flags are switched on to leave the key
        // itself as the only thing tested.
        setAllFlags(*m_session, true);
        ModalCloser closer;
        m_issued.clear();
        QTest::keyClick(m_frame, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Exactly one id is expected; a key handled in two places would show up as two.
        QCOMPARE(m_issued, QList<int>{command});
    }

    void greyCommandKeysDoNothing_data()
    {
        // The flag in a row must be the one that governs its command, as the second half of the
        // test turns on nothing else.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("command");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << int(CommandStates::Copy) << 57634;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << int(CommandStates::DeleteRows) << 32772;
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << int(CommandStates::AddRows)
                                << 32773;
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << int(CommandStates::Find) << 32818;
    }

    void greyCommandKeysDoNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, flag);
        QFETCH(int, command);
        openFrame(true);
        showActive();
        setAllFlags(*m_session, false);
        ModalCloser closer;
        m_issued.clear();
        QTest::keyClick(m_frame, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The same key is sent again with the flag on. That shows the first silence came from the
        // grey state and not from a key that never arrived.
        QCOMPARE(m_issued, QList<int>{});
        (*m_session).commandStates.set(CommandStates::Flag(flag), true);
        QTest::keyClick(m_frame, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_issued, QList<int>{command});
    }

    void extraMouseButtonShowsAll()
    {
        openFrame(true);
        showActive();
        ModalCloser closer;
        m_issued.clear();
        // The status bar stands in when the frame has no central widget.
        QWidget *inside = m_frame->centralWidget() ? m_frame->centralWidget() : m_frame->statusBar();
        QTest::mouseClick(inside, Qt::BackButton);
        QCOMPARE(m_issued, QList<int>{32811});
        // Also over the bars, through the window as the platform delivers it.
        QTest::mouseClick(m_frame->windowHandle(), Qt::BackButton, {},
                          m_frame->statusBar()->mapTo(m_frame, QPoint(5, 5)));
        // The list was not cleared, so it now holds the first click and this one.
        QCOMPARE(m_issued, (QList<int>{32811, 32811}));
        // Two quick presses are two commands, the second arriving as a double click.
        m_issued.clear();
        QTest::mouseDClick(m_frame->windowHandle(), Qt::BackButton, {},
                           m_frame->statusBar()->mapTo(m_frame, QPoint(5, 5)));
        QCOMPARE(m_issued, (QList<int>{32811, 32811}));
        m_issued.clear();
        // Other buttons are not accelerators.
        QTest::mouseClick(m_frame->statusBar(), Qt::LeftButton);
        QTest::mouseClick(m_frame->statusBar(), Qt::ForwardButton);
        QCOMPARE(m_issued, QList<int>{});
    }

    void menuAndStatusBarToggles()
    {
        openFrame(true);
        showActive();
        QToolBar *bar = m_frame->commandBar();
        QStatusBar *status = m_frame->statusBar();
        QAction *menuItem = m_frame->action(59392);
        QAction *statusItem = m_frame->action(59393);

        // trigger() acts like a click on the menu item. Each press must flip its own bar and check
        // mark and leave the other bar as it was.
        menuItem->trigger();
        QVERIFY(!bar->isVisible());
        QVERIFY(!menuItem->isChecked());
        QVERIFY(status->isVisible());
        menuItem->trigger();
        QVERIFY(bar->isVisible());
        QVERIFY(menuItem->isChecked());

        statusItem->trigger();
        QVERIFY(!status->isVisible());
        QVERIFY(!statusItem->isChecked());
        QVERIFY(bar->isVisible());
        statusItem->trigger();
        QVERIFY(status->isVisible());
        QVERIFY(statusItem->isChecked());
        // Each of the four triggers is reported as a command too, for hiding as well as for
        // showing.
        QCOMPARE(m_issued, (QList<int>{59392, 59392, 59393, 59393}));

        // Hidden some other way, the check marks still tell the truth when the menu opens.
        bar->hide();
        status->hide();
        // The bars were hidden without their commands, so opening the menu is what has to bring
        // the marks up to date.
        QMenu *menu = openMenu(4);
        QVERIFY(menu);
        QVERIFY(!menuItem->isChecked());
        QVERIFY(!statusItem->isChecked());
        menu->close();
    }

    void bannerCheckMark()
    {
        openFrame(true);
        showActive();
        QAction *banner = m_frame->action(32849);
        (*m_session).setBannerHidden(1);
        QMenu *menu = openMenu(4);
        QVERIFY(menu);
        QVERIFY(!banner->isChecked());
        menu->close();

        (*m_session).setBannerHidden(0);
        // The mark can be refreshed in two ways: by opening the menu, as above, and by this direct
        // call with no menu open.
        m_frame->UpdateCommandStates();
        QVERIFY(banner->isChecked());

        // The command is the view's; the mark shows the banner's state after it.
        m_issued.clear();
        banner->trigger();
        QCOMPARE(m_issued, QList<int>{32849});
        QCOMPARE(banner->isChecked(), (*m_session).bannerHidden() == 0);
    }

    // Title changes must show at once, as no events are processed in between. The third title
    // shows that the text after the prefix is replaced, not appended to.
    void caption()
    {
        openFrame(true);
        m_doc->SetTitle(QStringLiteral("vzdb.mdb"));
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("vantor ZARNE - vzdb.mdb"));
        m_doc->SetTitle(QStringLiteral("Связь с базой данных не установлена"));
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("vantor ZARNE - Связь с базой данных не установлена"));
        m_doc->SetTitle(QStringLiteral("other.mdb"));
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("vantor ZARNE - other.mdb"));
    }

    void statusBarPanes()
    {
        openFrame(true);
        showActive();
        QStatusBar *status = m_frame->statusBar();
        auto *line = status->findChild<QLabel *>(QStringLiteral("statusLine"));
        QVERIFY(line);
        QStringList names = {QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")};
        // Holds the right edge of the pane before, starting with the message pane, so each
        // indicator is compared with its left neighbour.
        int left = line->geometry().right();
        for (const QString &name : names) {
            auto *pane = status->findChild<QLabel *>(QStringLiteral("indicator") + name);
            QVERIFY(pane);
            QCOMPARE(pane->text(), name);
            QVERIFY(pane->isVisible());
            // In order, to the right of the message pane.
            QVERIFY(pane->geometry().left() > left);
            left = pane->geometry().right();
            // This platform does not tell the lock keys' state.
            if (QGuiApplication::platformName() != QLatin1String("xcb"))
                QVERIFY(!pane->isEnabled());
        }
        // The message pane takes the width the indicators leave.
        QVERIFY(line->width() > status->width() / 2);

        m_frame->SetStatusLine(QStringLiteral("Запись в БД обновлена"));
        QCOMPARE(line->text(), QStringLiteral("Запись в БД обновлена"));
        QCOMPARE(m_frame->statusLine(), line->text());
        // A very long line does not widen the window.
        const int width = m_frame->width();
        // A plain QLabel asks for at least the width of its text, which would push the window
        // wider. The message pane must not pass that demand on.
        m_frame->SetStatusLine(QString(2000, QLatin1Char('x')));
        QCoreApplication::processEvents(); // the layout requests it posted
        QCOMPARE(m_frame->width(), width);
    }

    void printerSetupUsesTheSharedPrinter()
    {
        openFrame(true);
        showActive();
        QPrinter &printer = Printing::sharedPrinter();
        // The printer is shared and keeps its settings between tests, so the test starts from a
        // known orientation and puts it back afterwards.
        printer.setPageOrientation(QPageLayout::Portrait);
        bool seen = false;
        // Queued before trigger(), which stays inside the dialog's own event loop until the dialog
        // closes. The zero timer fires in that loop, when the dialog is already the active modal
        // widget.
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<QPageSetupDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Compares addresses: the dialog has to work on the shared printer itself, as settings
            // accepted on another one would not reach it.
            seen = dlg->printer() == &printer;
            if (auto *landscape = dlg->findChild<QRadioButton *>(QStringLiteral("landscape")))
                landscape->click();
            dlg->accept();
        });
        m_frame->action(57606)->trigger();
        QVERIFY(seen);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setPageOrientation(QPageLayout::Portrait);

        // Cancelled, nothing changes.
        QTimer::singleShot(0, this, [] {
            if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                if (auto *landscape = dlg->findChild<QRadioButton *>(QStringLiteral("landscape")))
                    landscape->click();
                // Landscape is chosen and then the dialog is rejected, so the choice has to be
                // thrown away. Starting from portrait is what makes a wrongly kept choice visible.
                dlg->reject();
            }
        });
        m_frame->action(57606)->trigger();
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        // Both runs count as commands, the cancelled one included.
        QCOMPARE(m_issued, (QList<int>{57606, 57606}));
    }

    void shownMaximised()
    {
        openFrame(true);
        // A plain show() has to be enough to maximise the frame. The state is polled because the
        // window system may apply it a little later.
        m_frame->show();
        QTRY_VERIFY(m_frame->isMaximized());
    }

    void exitClosesTheFrame()
    {
        openFrame(true);
        showActive();
        m_frame->action(57665)->trigger();
        // The frame is still read after it has closed, and cleanup() deletes it later, so closing
        // must only hide it and not delete it.
        QTRY_VERIFY(!m_frame->isVisible());
        QCOMPARE(m_issued, QList<int>{57665});
    }
};

// The moc include after this line has to stay: a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled in the same file.
VZ_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
