#pragma once

#include "TestSupport.h"

#include "app/CMainFrame.h"
#include "app/ShellController.h"
#include "search/SearchController.h"
#include "editing/EditController.h"
#include "core/CvantorZARNEDoc.h"
#include "components/CGridCtrl.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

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

class Window
{
public:
    // Start-up's timer ticks (splash, reminder, the automatic update check) are
    // skipped unless a test is about them: a modal reminder must never wait for a
    // test that happens to run longer than two seconds, and no test may depend on
    // whether this machine reaches the internet.
    static inline bool startupTicks = false;

    // records >= 0: a generated database of that many records; otherwise
    // `prepare` makes (or removes) the file itself.
    explicit Window(int records, const std::function<void(const QString &)> &prepare = {})
    {
        m_db = TestSupport::programFolder() + QStringLiteral("vzdb.mdb");
        if (records >= 0)
            TestSupport::makeDatabase(m_db, records);
        else if (prepare)
            prepare(m_db);
        m_session = std::make_unique<ProgramSession>();
        m_doc = std::make_unique<CvantorZARNEDoc>();
        m_frame = new CMainFrame(*m_session, m_doc.get());
        m_frame->resize(1280, 800);
        m_frame->createView();
        if (!startupTicks) {
            view()->timerTicks = 5;
            m_session->updateCheckStarted = 1;
            // Gone now rather than on the next tick, so it cannot take the
            // activation from a dialog a test has opened meanwhile.
            m_frame->shellController()->CloseSplash();
        }
        m_frame->show();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        delete m_frame;
        m_doc.reset();
        m_session.reset();
    }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    ProgramSession &session() const { return *m_session; }
    CMainFrame *frame() const { return m_frame; }
    CvantorZARNEView *view() const { return m_frame->view(); }
    CGridCtrl &grid() const { return view()->grid(); }
    QString dbPath() const { return m_db; }
    QString statusLine() const { return m_frame->statusLine(); }
    void closeDatabase() { view()->recordset().CloseConnection(); }

    // Runs a command as the menu or the command bar would: through its action,
    // which does nothing while the command is disabled.
    void command(int id)
    {
        if (QAction *a = m_frame->action(id))
            a->trigger();
        else
            m_frame->OnCommand(id);
    }

    bool flag(CommandStates::Flag f) const { return m_session->commandStates.on(f); }
    QStringList enabledFlags() const
    {
        static const char *names[] = {"FirstRow", "PrevRow", "NextRow", "LastRow", "Cut", "Copy",
                                      "Paste", "AddRows", "DeleteRows", "Undo", "Redo", "Print",
                                      "PrintPreview", "Filter", "Find", "Export"};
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

    // A click on a cell as the user makes it.
    void click(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        CGridCtrl &g = grid();
        g.ScrollToCell(row, qMax(col, 2));
        QCoreApplication::processEvents();
        const QRect r = g.CellRect(row, col);
        QTest::mouseClick(g.CellWidget(row, col), button, mods, r.center());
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
    std::unique_ptr<ProgramSession> m_session;
    std::unique_ptr<CvantorZARNEDoc> m_doc;
    CMainFrame *m_frame = nullptr;
};

} // namespace ViewFixture
