#pragma once

#include "platform/CommandTarget.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class CStart;
class ProgramSession;
class SettingsController;
class ViewAccess;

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

    ShellController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~ShellController() override;

    bool OnCommand(int id) override;

    // The splash window while the directory loads at start-up: opened before the
    // first loading (unless the database is ready already), closed by the view
    // timer's second tick.
    void OpenSplash();
    void CloseSplash();
    // The splash window while it is open.
    CStart *splash() const;
    SettingsController *settings() const { return m_settings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dialogGone(QObject *dialog);
    void OnAppAbout();
    void OnHelp();
    void OnHelpApp();

    ProgramSession &m_session;
    ViewAccess &m_view;
    SettingsController *m_settings;
    QPointer<CStart> m_splash;
    // The boxes and dialogs open while the splash exists: it stays hidden behind
    // none of them.
    QSet<QObject *> m_dialogsUp;
};
