#pragma once

#include "platform/CommandTarget.h"

#include <QObject>

class CvantorZARNEView;
class ProgramSession;

// The settings and notices of the main view: the settings dialog (Ctrl+T on its
// general page, Ctrl+U on the update page), the reminder a few seconds after
// start-up, and the banner in the view's top strip with its "Баннер" command.
class SettingsController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    enum { GeneralTab = 0, UpdateTab = 1 };
    SettingsController(CvantorZARNEView *view, QObject *parent);
    ~SettingsController() override;

    bool OnCommand(int id) override;

    // The tip of the banner, as the pointer shows it.
    static QString BannerTip();

private:
    void OnSettings(int firstTab);
    void OnBanner();
    void OnBannerClick();
    void OnReminderTick();

    CvantorZARNEView *m_view;
    ProgramSession &m_session;
};
