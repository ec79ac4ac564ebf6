#include "ShellController.h"

#include "CAboutDlg.h"
#include "CStart.h"
#include "core/ProgramSession.h"
#include "platform/HelpViewer.h"
#include "resources/CommandIds.h"
#include "settings/SettingsController.h"
#include "view/ViewAccess.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

ShellController::ShellController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
    , m_settings(new SettingsController(session, view, this))
{
    setObjectName(QStringLiteral("shellController"));
}

ShellController::~ShellController()
{
    CloseSplash();
}

CStart *ShellController::splash() const
{
    return m_splash;
}

bool ShellController::OnCommand(int id)
{
    switch (id) {
    case Cmd::AppAbout: OnAppAbout(); return true;
    case Cmd::Help: OnHelp(); return true;
    case Cmd::HelpApp: OnHelpApp(); return true;
    default: return m_settings->OnCommand(id);
    }
}

void ShellController::OpenSplash()
{
    if (m_session.databaseReady() || m_splash)
        return;
    // A window of its own rather than one of the main window's: while it is up the
    // main window is shown and activated as usual. It goes with this controller.
    m_splash = new CStart(nullptr);
    // The directory is loaded right after this on the same thread: let the window
    // appear first. The view timer closes it about a second after the loading.
    QEventLoop wait;
    connect(m_splash, &CStart::firstPainted, &wait, &QEventLoop::quit);
    QTimer::singleShot(SplashPaintWaitMs, &wait, &QEventLoop::quit);
    m_splash->show();
    if (!m_splash->painted())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The main window is shown after the loading; the splash stays in front of it.
    // A box or dialog of the start-up (the choice of a file, a question, a
    // message) is what the user must see: the splash steps aside while one is up.
    qApp->installEventFilter(this);
}

bool ShellController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_splash || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show && watched == m_view.widget()->window() && m_dialogsUp.isEmpty()) {
        QTimer::singleShot(0, m_splash.data(), &QWidget::raise);
        return QObject::eventFilter(watched, event);
    }
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || dialog == m_splash || !dialog->isWindow())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        if (!m_dialogsUp.contains(dialog))
            connect(dialog, &QObject::destroyed, this, [this](QObject *gone) { dialogGone(gone); });
        m_dialogsUp.insert(dialog);
        m_splash->hide();
    } else {
        disconnect(dialog, &QObject::destroyed, this, nullptr);
        dialogGone(dialog);
    }
    return QObject::eventFilter(watched, event);
}

void ShellController::dialogGone(QObject *dialog)
{
    if (!m_dialogsUp.remove(dialog) || !m_dialogsUp.isEmpty() || !m_splash)
        return;
    // Back once the dialog has gone all the way, not from inside its hiding or its
    // destruction; dropped when the splash is closed meanwhile.
    QTimer::singleShot(0, m_splash.data(), [this] {
        if (m_dialogsUp.isEmpty() && m_splash) {
            m_splash->show();
            m_splash->raise();
        }
    });
}

void ShellController::CloseSplash()
{
    // The filter goes first and the pointer is let go before the window is deleted:
    // a widget being destroyed still sends events (it hides itself), and nothing may
    // look at it through m_splash then.
    qApp->removeEventFilter(this);
    m_dialogsUp.clear();
    CStart *splash = m_splash.data();
    m_splash = nullptr;
    delete splash;
}

void ShellController::OnAppAbout()
{
    CAboutDlg dialog(m_session, m_view.widget()->window());
    dialog.exec();
}

void ShellController::OnHelp()
{
    HelpViewer::showTopic(m_session.helpContext());
}

void ShellController::OnHelpApp()
{
    HelpViewer::showTopic(ApplicationHelpTopic, m_view.widget());
}
