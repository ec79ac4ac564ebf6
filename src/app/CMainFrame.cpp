#include "CMainFrame.h"
#include "platform/ScreenFit.h"
#include "view/NoDirectoryNotice.h"

#include "ShellController.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "editing/EditController.h"
#include "platform/LockKeys.h"
#include "platform/Printing.h"
#include "resources/CommandIds.h"
#include "resources/FrameTables.h"
#include "resources/Texts.h"
#include "search/SearchController.h"
#include "settings/SettingsController.h"
#include "update/UpdateCheck.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int LockPollMs = 1000;
const char *const IndicatorNames[3] = {"CAP", "NUM", "SCRL"};

// Grey items can still be pointed at, so that their prompt tells what they would do.
class MenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Holds the message pane outside the status bar's layout: a label lays its
// parent's layout out again with every text it is given, and the status bar then
// lays out and repaints all its panes. Every command writes a message; only the
// message pane need be repainted for it.
class MessagePaneHolder : public QWidget
{
public:
    using QWidget::QWidget;
    void hold(QWidget *pane)
    {
        m_pane = pane;
        setMinimumSize(pane->minimumSize());
        setSizePolicy(pane->sizePolicy());
    }
    QSize sizeHint() const override { return m_pane ? m_pane->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return m_pane ? m_pane->minimumSizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_pane)
            m_pane->setGeometry(rect());
    }

private:
    QWidget *m_pane = nullptr;
};
} // namespace

CMainFrame::CMainFrame(ProgramSession &session, CvantorZARNEDoc *doc, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_doc(doc)
{
    setObjectName(QStringLiteral("mainFrame"));
    // Every dialog opens within the screen it is on, at any size and scale.
    ScreenFit::watchDialogs();
    buildMenu();
    buildAccelerators();
    buildCommandBar();
    buildStatusBar();

    connect(&m_session, &ProgramSession::changed, this, &CMainFrame::UpdateCommandStates);
    // The banner's menu item shows whether the banner is hidden.
    connect(&m_session, &ProgramSession::bannerHiddenChanged, this, &CMainFrame::UpdateCommandStates);
    connect(doc, &CvantorZARNEDoc::titleChanged, this, &CMainFrame::updateCaption);
    // Mouse accelerators and the lock keys are seen wherever in the frame they happen.
    qApp->installEventFilter(this);

    UpdateCommandStates();
    updateCaption();
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // Nothing may call back into a frame that is half gone.
    disconnect(&m_session, nullptr, this, nullptr);
    disconnect(m_commandBar, nullptr, this, nullptr);
    // The view goes before the frame's bars, as its end still writes the settings.
    delete m_view;
    m_view = nullptr;
}

void CMainFrame::createView()
{
    m_view = new CvantorZARNEView(m_session, m_doc, this, this);
    // The controllers go with the view; they take its commands in this order.
    m_search = new SearchController(m_session, *m_view, m_view);
    m_editing = new EditController(m_session, *m_view, m_view);
    m_shell = new ShellController(m_session, *m_view, m_view);
    m_view->addCommandHandler(m_search);
    m_view->addCommandHandler(m_editing);
    m_view->addCommandHandler(m_shell);
    // Over the empty grid while no directory is open.
    new NoDirectoryNotice(*m_view);

    connect(m_view, &CvantorZARNEView::closing, m_search, &SearchController::onViewClosing);
    connect(m_view, &CvantorZARNEView::allShown, m_search, &SearchController::onAllShown);
    connect(m_view, &CvantorZARNEView::countsRefreshed, m_editing, &EditController::clearHistories);
    connect(m_view, &CvantorZARNEView::firstUpdateStarting, m_shell, &ShellController::OpenSplash);
    connect(m_view, &CvantorZARNEView::splashDone, m_shell, &ShellController::CloseSplash);
    connect(m_view, &CvantorZARNEView::reminderDue, m_shell->settings(), &SettingsController::OnReminderTick);
    connect(m_view, &CvantorZARNEView::ticked, this,
            [this](int timerTicks) { UpdateCheck::OnViewTimerTick(m_session, timerTicks); });

    setCentralWidget(m_view);
    m_view->OnInitialUpdate();
}

QAction *CMainFrame::commandAction(int id)
{
    if (QAction *a = m_actions.value(id))
        return a;
    auto *a = new QAction(this);
    a->setData(id);
    a->setStatusTip(FrameTables::statusPrompt(id));
    const QString tip = FrameTables::toolTip(id);
    if (!tip.isEmpty()) {
        a->setToolTip(tip);
        a->setIconText(tip);
    }
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions.insert(id, a);
    return a;
}

void CMainFrame::buildMenu()
{
    // Drawn in the window, so the items read exactly as the table writes them.
    menuBar()->setNativeMenuBar(false);
    auto *style = new MenuStyle;
    style->setParent(this);
    for (const FrameTables::Menu &m : FrameTables::menus()) {
        QMenu *menu = menuBar()->addMenu(m.title);
        menu->setStyle(style);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        for (const FrameTables::MenuItem &item : m.items) {
            if (item.isSeparator()) {
                menu->addSeparator();
                continue;
            }
            QAction *a = commandAction(item.id);
            // The shortcut shown is the text after the tab; the keys themselves are
            // the accelerators, kept apart so that nothing is appended to the text.
            a->setText(item.text);
            const bool checkable =
                item.checked || item.id == Cmd::ViewToolbar || item.id == Cmd::ViewStatusBar || item.id == Cmd::Banner;
            a->setCheckable(checkable);
            a->setChecked(item.checked);
            a->setEnabled(!item.grayed);
            menu->addAction(a);
        }
    }
}

void CMainFrame::buildAccelerators()
{
    QHash<int, QAction *> keys;
    QList<int> order;
    for (const FrameTables::Accelerator &acc : FrameTables::accelerators()) {
        QAction *k = keys.value(acc.id);
        if (!k) {
            k = new QAction(this);
            k->setShortcutContext(Qt::WindowShortcut);
            keys.insert(acc.id, k);
            order << acc.id;
        }
        k->setShortcuts(k->shortcuts() << QKeySequence(acc.keys));
    }
    for (int id : std::as_const(order)) {
        QAction *k = keys.value(id);
        QAction *cmd = commandAction(id);
        // A grey command's keys do nothing and reach the focused control instead.
        k->setEnabled(cmd->isEnabled());
        connect(cmd, &QAction::enabledChanged, k, &QAction::setEnabled);
        connect(k, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(k);
    }
}

void CMainFrame::buildCommandBar()
{
    m_commandBar = new QToolBar(this);
    m_commandBar->setObjectName(QStringLiteral("commandBar"));
    ControlId::set(m_commandBar, Cmd::ViewToolbar);
    m_commandBar->setMovable(true);
    m_commandBar->setFloatable(true);
    m_commandBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_commandBar->setIconSize(QSize(FrameTables::ToolbarImageSize, FrameTables::ToolbarImageSize));
    m_commandBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    int image = 0;
    for (int id : FrameTables::toolbarButtons()) {
        if (id == 0) {
            m_commandBar->addSeparator();
            continue;
        }
        QAction *a = commandAction(id);
        a->setIcon(FrameTables::toolbarIcon(image++));
        // The menu shows its texts only, as it always has.
        a->setIconVisibleInMenu(false);
        m_commandBar->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, m_commandBar);
    connect(m_commandBar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    ControlId::set(bar, Cmd::ViewStatusBar);

    auto *holder = new MessagePaneHolder(bar);
    m_messagePane = new QLabel(Texts::Ready, holder);
    m_messagePane->setObjectName(QStringLiteral("statusLine"));
    // A long message must not widen the window.
    m_messagePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_messagePane->setMinimumWidth(1);
    holder->hold(m_messagePane);
    bar->addWidget(holder, 1);

    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(IndicatorNames[i]);
        auto *pane = new QLabel(name, bar);
        pane->setObjectName(QStringLiteral("indicator") + name);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(name) + 12);
        // An indicator that is off shows an empty pane of the same size.
        QPalette pal = pane->palette();
        pal.setColor(QPalette::Disabled, QPalette::WindowText, Qt::transparent);
        pane->setPalette(pal);
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        m_indicators[i] = pane;
    }

    m_lockKeys = std::make_unique<LockKeys>();
    if (m_lockKeys->available()) {
        // Keys pressed while another window had the focus are caught up by the poll.
        m_lockTimer = new QTimer(this);
        m_lockTimer->setInterval(LockPollMs);
        connect(m_lockTimer, &QTimer::timeout, this, &CMainFrame::refreshLockIndicators);
        m_lockTimer->start();
        refreshLockIndicators();
    }
}

void CMainFrame::UpdateCommandStates()
{
    const ProgramSession &st = m_session;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const int flag = CommandStates::flagForCommand(it.key());
        it.value()->setEnabled(flag < 0 || st.commandStates.on(CommandStates::Flag(flag)));
    }
    if (QAction *a = action(Cmd::Banner))
        a->setChecked(!st.bannerHidden());
    if (QAction *a = action(Cmd::ViewToolbar))
        a->setChecked(!m_commandBar->isHidden());
    if (QAction *a = action(Cmd::ViewStatusBar))
        a->setChecked(!statusBar()->isHidden());
}

bool CMainFrame::OnCommand(int id)
{
    emit commandIssued(id);
    bool handled = true;
    switch (id) {
    case Cmd::AppExit: close(); break;
    case Cmd::ViewToolbar: m_commandBar->setVisible(m_commandBar->isHidden()); break;
    case Cmd::ViewStatusBar: statusBar()->setVisible(statusBar()->isHidden()); break;
    case Cmd::PrintSetup:
        if (Printing::available(this))
            Printing::pageSetup(this);
        break;
    default: handled = m_view && m_view->OnCommand(id); break;
    }
    // A command may have changed what the check marks show.
    UpdateCommandStates();
    return handled;
}

void CMainFrame::updateCaption()
{
    // The application title first, then the document's.
    const QString title = m_doc->title();
    setWindowTitle(title.isEmpty() ? Texts::AppTitle : Texts::AppTitle + QStringLiteral(" - ") + title);
}

void CMainFrame::SetStatusLine(const QString &text)
{
    m_promptShown = false;
    m_messagePane->setText(text);
}

QString CMainFrame::statusLine() const
{
    return m_messagePane->text();
}

void CMainFrame::showPrompt(const QString &tip)
{
    // A command's prompt stands in the message pane while the pointer rests on it;
    // when it goes, the pane shows the idle text.
    if (!tip.isEmpty()) {
        m_messagePane->setText(tip);
        m_promptShown = true;
    } else if (m_promptShown) {
        m_promptShown = false;
        m_messagePane->setText(Texts::Ready);
    }
}

bool CMainFrame::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::StatusTip: showPrompt(static_cast<QStatusTipEvent *>(e)->tip()); return true;
    case QEvent::WindowActivate: scheduleLockRefresh(); break;
    default: break;
    }
    return QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this)
            break;
        auto *me = static_cast<QMouseEvent *>(e);
        for (const FrameTables::MouseAccelerator &m : FrameTables::mouseAccelerators()) {
            if (me->button() != m.button)
                continue;
            QAction *a = action(m.id);
            if (!a || !a->isEnabled())
                break;
            // A quick second press arrives as a double click; it is a press all the same.
            me->accept();
            OnCommand(m.id);
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: scheduleLockRefresh(); break;
    case QEvent::StatusTip:
        // A floating command bar is a window of its own; its prompts still come here.
        if (watched == m_commandBar) {
            showPrompt(static_cast<QStatusTipEvent *>(e)->tip());
            return true;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() | Qt::WindowMaximized);
}

QMenu *CMainFrame::createPopupMenu()
{
    // The bars are shown and hidden from the menu "Настройка" only.
    return nullptr;
}

void CMainFrame::scheduleLockRefresh()
{
    if (!m_lockKeys || !m_lockKeys->available() || m_lockRefreshPending)
        return;
    m_lockRefreshPending = true;
    QTimer::singleShot(0, this, &CMainFrame::refreshLockIndicators);
}

void CMainFrame::refreshLockIndicators()
{
    m_lockRefreshPending = false;
    LockKeys::State state;
    m_lockKeys->read(state);
    m_indicators[0]->setEnabled(state.caps);
    m_indicators[1]->setEnabled(state.num);
    m_indicators[2]->setEnabled(state.scroll);
}
