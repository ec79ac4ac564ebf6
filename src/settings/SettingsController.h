#pragma once

#include "platform/CommandTarget.h"

#include <QObject>

class ProgramSession;
class ViewAccess;

// The settings and notices of the main view: the settings dialog (Ctrl+T on its
// general page, Ctrl+U on the update page), the reminder a few seconds after
// start-up, and the banner in the view's top strip with its "Баннер" command.
class SettingsController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    enum { GeneralTab = 0, UpdateTab = 1 };
    SettingsController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~SettingsController() override;

    bool OnCommand(int id) override;

    // The view timer's turn for the reminder: shown unless the settings hide it.
    void OnReminderTick();

private:
    void OnSettings(int firstTab);
    void OnBanner();
    void OnBannerClick();

    ProgramSession &m_session;
    ViewAccess &m_view;
};
