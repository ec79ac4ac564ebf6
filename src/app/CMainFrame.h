#pragma once

#include "platform/CommandTarget.h"
#include "view/StatusLine.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class CvantorZARNEDoc;
class CvantorZARNEView;
class EditController;
class LockKeys;
class ProgramSession;
class SearchController;
class ShellController;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

// The program's one top-level window: menu, command bar, status bar and the main
// view as its client. Every menu item, button and accelerator arrives here as
// OnCommand(id); the frame keeps the bars and the printer set-up to itself and hands
// everything else to the view, which passes what it does not handle itself to the
// controllers of searching, editing and the application shell that the frame makes
// and wires to it. Which commands may be used is decided in one place,
// UpdateCommandStates(), from the program's command-state flags.
class CMainFrame : public QMainWindow, public CommandTarget, public StatusLine
{
    Q_OBJECT
public:
    CMainFrame(ProgramSession &session, CvantorZARNEDoc *doc, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Creates the view inside the frame with its controllers and runs its first
    // update.
    void createView();
    CvantorZARNEView *view() const { return m_view; }
    SearchController *searchController() const { return m_search; }
    EditController *editController() const { return m_editing; }
    ShellController *shellController() const { return m_shell; }
    CvantorZARNEDoc *document() const { return m_doc; }
    ProgramSession &session() const { return m_session; }

    // The first pane of the status bar.
    void SetStatusLine(const QString &text) override;
    QString statusLine() const override;

    bool OnCommand(int id) override;

    // Enables the menu items and buttons from the command-state flags and sets the
    // check marks of "Меню", "Строка статуса" and "Баннер". Runs whenever a flag
    // changes and before a menu opens; call it after changing `bannerHidden`.
    void UpdateCommandStates();

    // The action of a menu item, button or accelerator-only command; null if none.
    QAction *action(int id) const { return m_actions.value(id); }
    QToolBar *commandBar() const { return m_commandBar; }

signals:
    // Every command, before it is carried out.
    void commandIssued(int id);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    QMenu *createPopupMenu() override;

private:
    QAction *commandAction(int id);
    void buildMenu();
    void buildAccelerators();
    void buildCommandBar();
    void buildStatusBar();
    void showPrompt(const QString &tip);
    void scheduleLockRefresh();
    void refreshLockIndicators();
    void updateCaption();

    ProgramSession &m_session;
    CvantorZARNEDoc *m_doc;
    CvantorZARNEView *m_view = nullptr;
    SearchController *m_search = nullptr;
    EditController *m_editing = nullptr;
    ShellController *m_shell = nullptr;
    QHash<int, QAction *> m_actions;
    QToolBar *m_commandBar = nullptr;
    QLabel *m_messagePane = nullptr;
    QLabel *m_indicators[3] = {};
    bool m_promptShown = false;
    std::unique_ptr<LockKeys> m_lockKeys;
    QTimer *m_lockTimer = nullptr;
    bool m_lockRefreshPending = false;
};
