#include "SettingsController.h"

#include "CNotify.h"
#include "CTool.h"
#include "app/CMainFrame.h"
#include "platform/Profile.h"
#include "platform/ShellOpen.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>

SettingsController::SettingsController(CvantorZARNEView *view, QObject *parent)
    : QObject(parent), m_view(view), m_session(view->session())
{
    setObjectName(QStringLiteral("settingsController"));
    m_view->onReminderTick = [this] { OnReminderTick(); };
}

SettingsController::~SettingsController() = default;

QString SettingsController::BannerTip()
{
    return QStringLiteral("Посетить web-сайт автора программы\n(") + Profile::authorSiteAddress()
         + QLatin1Char(')');
}

bool SettingsController::OnCommand(int id)
{
    switch (id) {
    case Cmd::Settings:
        OnSettings(GeneralTab);
        return true;
    case Cmd::Update:
        OnSettings(UpdateTab);
        return true;
    case Cmd::Banner:
        OnBanner();
        return true;
    case Ctl::Banner:
        OnBannerClick();
        return true;
    default:
        return false;
    }
}

void SettingsController::OnSettings(int firstTab)
{
    CTool dialog(m_session, m_view->window());
    dialog.firstTab = firstTab;
    dialog.exec();
}

void SettingsController::OnBanner()
{
    auto &st = m_session;
    QLabel *banner = m_view->banner();
    if (st.bannerHidden == 1) {
        m_view->tooltip().AddTool(banner, BannerTip());
        banner->show();
        st.bannerHidden = 0;
        st.settings.hideBanner = 0;
    } else {
        m_view->tooltip().RemoveTool(banner);
        banner->hide();
        st.bannerHidden = 1;
    }
    // The top strip is laid out again for the banner's new place.
    QResizeEvent resize(m_view->size(), m_view->size());
    QCoreApplication::sendEvent(m_view, &resize);
    if (CMainFrame *frame = m_view->frame())
        frame->UpdateCommandStates();
}

void SettingsController::OnBannerClick()
{
    ShellOpen::open(Profile::referralAddress());
}

void SettingsController::OnReminderTick()
{
    const auto &st = m_session;
    if (!st.databaseReady || st.settings.hideReminder)
        return;
    // The view's timer stands still while the reminder is open.
    CNotify reminder(m_session, m_view->window());
    reminder.exec();
}
