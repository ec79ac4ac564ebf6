/*
 * Turns command ids and the timer's call into modal dialogs, a banner switch or an opened address.
 * It keeps no state of its own: the flags live in the session, and the view is told when the
 * banner changes.
 */
#include "SettingsController.h"

#include "CNotify.h"
#include "CTool.h"
#include "core/ProgramSession.h"
#include "platform/Profile.h"
#include "platform/ShellOpen.h"
#include "resources/CommandIds.h"
#include "view/ViewAccess.h"

#include <QWidget>

SettingsController::SettingsController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
{
    setObjectName(QStringLiteral("settingsController"));
}

SettingsController::~SettingsController() = default;

bool SettingsController::OnCommand(int id)
{
    switch (id) {
    case Cmd::Settings: OnSettings(GeneralTab); return true;
    case Cmd::Update: OnSettings(UpdateTab); return true;
    case Cmd::Banner: OnBanner(); return true;
    case Ctl::Banner: OnBannerClick(); return true;
    default: return false;
    }
}

void SettingsController::OnSettings(int firstTab)
{
    // The dialog lives on the stack for one exec(); firstTab must be set before that, as it is
    // read when the dialog shows.
    CTool dialog(m_session, m_view.widget()->window());
    dialog.firstTab = firstTab;
    dialog.exec();
}

void SettingsController::OnBanner()
{
    auto &st = m_session;
    // Showing the banner also clears the hideBanner setting, while hiding it changes the session's
    // flag alone.
    if (st.bannerHidden() == 1) {
        st.setBannerHidden(0);
        st.settings.hideBanner = 0;
    } else {
        st.setBannerHidden(1);
    }
    m_view.setBannerShown(st.bannerHidden() == 0);
}

void SettingsController::OnBannerClick()
{
    ShellOpen::open(Profile::referralAddress());
}

void SettingsController::OnReminderTick()
{
    const auto &st = m_session;
    if (!st.databaseReady() || st.settings.hideReminder)
        return;
    // The view's timer stands still while the reminder is open.
    CNotify reminder(m_session, m_view.widget()->window());
    reminder.exec();
}
