#pragma once

#include "platform/CommandTarget.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class CStart;
class CvantorZARNEView;
class ProgramSession;
class SettingsController;

// The application shell's part of the main view: the about box, the help
// commands and the splash window shown while the directory loads at start-up.
// The settings, the reminder and the banner are handled by its SettingsController.
class ShellController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    // Waits at most this long for the splash window to appear before loading.
    static constexpr int SplashPaintWaitMs = 500;
    static constexpr int ApplicationHelpTopic = 102;

    explicit ShellController(CvantorZARNEView *view);
    ~ShellController() override;

    bool OnCommand(int id) override;

    // The splash window while it is open.
    CStart *splash() const;
    SettingsController *settings() const { return m_settings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenSplash();
    void CloseSplash();
    void dialogGone(QObject *dialog);
    void OnAppAbout();
    void OnHelp();
    void OnHelpApp();

    CvantorZARNEView *m_view;
    ProgramSession &m_session;
    SettingsController *m_settings;
    QPointer<CStart> m_splash;
    // The boxes and dialogs open while the splash exists: it stays hidden behind
    // none of them.
    QSet<QObject *> m_dialogsUp;
};
