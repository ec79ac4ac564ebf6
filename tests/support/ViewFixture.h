#pragma once

#include "OwnedMainWindow.h"
#include "TestSupport.h"

#include "app/CMainFrame.h"
#include "app/ShellController.h"
#include "components/CGridCtrl.h"
#include "components/CPPToolTip.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "editing/EditController.h"
#include "resources/CommandIds.h"
#include "search/SearchController.h"
#include "view/CvantorZARNEView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <functional>
#include <memory>

// The real main window on a database of its own in the test's program folder.
namespace ViewFixture {

inline QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Counts the timer events the view gets: its ticks, also once timerTicks stops
// counting at five.
class TickCounter : public QObject
{
public:
    explicit TickCounter(QObject *view) { view->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

class Window : public OwnedMainWindow
{
public:
    // Start-up's timer ticks (splash, reminder, the automatic update check) are
    // skipped unless a test is about them: a modal reminder must never wait for a
    // test that happens to run longer than two seconds, and no test may depend on
    // whether this machine reaches the internet.
    static inline bool startupTicks = false;
    // The view timer's period while startupTicks runs them: the real one unless a
    // test about what the ticks do sets a short one (FastTimerPeriodMs).
    static inline int timerPeriodMs = ViewTimerPeriodMs;
    static constexpr int FastTimerPeriodMs = 20;
    // The banner and label tips come after this rest instead of the real one.
    static constexpr int FastTipDelayMs = 20;

    // records >= 0: a generated database of that many records; otherwise
    // `prepare` makes (or removes) the file itself.
    explicit Window(int records, const std::function<void(const QString &)> &prepare = {})
    {
        m_db = TestSupport::programFolder() + QStringLiteral("vzdb.mdb");
        if (records >= 0)
            TestSupport::makeDatabase(m_db, records);
        else if (prepare)
            prepare(m_db);
        createParts();
        if (!startupTicks) {
            view()->timerTicks = 5;
            m_session->setUpdateCheckStarted(1);
        }
        view()->tooltip().setDelays(FastTipDelayMs, CPPToolTip::AutoPopDelayMs);
        m_frame->show();
        QCoreApplication::processEvents();
        // The splash opens with the first showing; gone now rather than on the next
        // tick, so it cannot take the activation from a dialog a test opens meanwhile.
        if (!startupTicks)
            m_frame->shellController()->CloseSplash();
        // Restarted only now, so that no tick (and no reminder) comes before the
        // test has its window.
        if (startupTicks && timerPeriodMs != ViewTimerPeriodMs)
            view()->setTimerPeriod(timerPeriodMs);
    }
    QString dbPath() const { return m_db; }
    void closeDatabase() { view()->store().disconnectStore(); }

    // Runs a command as the menu or the command bar would: through its action.
    // A disabled command fails the test, since a user cannot run it: a test that
    // expects it off checks isEnabled() instead.
    void command(int id)
    {
        if (QAction *a = m_frame->action(id)) {
            if (!a->isEnabled()) {
                QTest::qFail(qPrintable(QStringLiteral("command %1 (%2) is disabled").arg(id).arg(a->text())), __FILE__,
                             __LINE__);
                return;
            }
            a->trigger();
        } else {
            m_frame->OnCommand(id);
        }
    }

    // Returns once the view timer has ticked n more times.
    void waitTicks(int n)
    {
        TickCounter ticks(view());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= n, 20 * timerPeriodMs * n + 5000);
    }

    // For sessions of random steps: runs the command only when a user could.
    bool commandIfEnabled(int id)
    {
        if (!enabled(id))
            return false;
        command(id);
        return true;
    }

    bool flag(CommandStates::Flag f) const { return m_session->commandStates.on(f); }
    QStringList enabledFlags() const
    {
        static const char *names[] = {"FirstRow",     "PrevRow", "NextRow",    "LastRow", "Cut",  "Copy",
                                      "Paste",        "AddRows", "DeleteRows", "Undo",    "Redo", "Print",
                                      "PrintPreview", "Filter",  "Find",       "Export"};
        QStringList on;
        for (int f = 0; f < CommandStates::Count; ++f)
            if (m_session->commandStates.on(CommandStates::Flag(f)))
                on << QLatin1String(names[f]);
        return on;
    }
    // Text of at least one character: only that can be pasted.
    bool clipboardHasText() const
    {
        const QMimeData *m = QApplication::clipboard()->mimeData();
        return m && m->hasText() && !m->text().isEmpty();
    }

    void clickRowNumber(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) { click(row, 0, mods); }
    // A right click: the press, then the context-menu request it makes.
    void rightClick(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        click(row, col, mods, Qt::RightButton);
        CGridCtrl &g = grid();
        QWidget *w = g.CellWidget(row, col);
        const QPoint at = g.CellRect(row, col).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at), mods);
        QApplication::sendEvent(w, &event);
    }

private:
    QString m_db;
};

} // namespace ViewFixture
