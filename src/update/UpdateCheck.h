#pragma once

#include <functional>

class QWidget;

// The version check: the automatic one a few seconds after start-up, on a thread
// of its own, and the manual run of the update-settings page. Only one update
// operation (check or download dialog) runs at a time.
namespace UpdateCheck {

// Step 4 of the view timer, called on every tick after the view's own steps:
// from the fifth tick on, starts the automatic check once per run when autoCheck
// is set, updateCheckStarted is 0 and the machine is online.
void OnViewTimerTick(int timerTicks);

// The update-settings page's "проверить обновления": runs the download dialog
// (it fetches the page and asks), then calls afterDownload (the page fills its
// fields again), then asks about a newer program version, the question owned by
// `owner`.
void RunManualUpdate(QWidget *owner, const std::function<void()> &afterDownload = {});

// True while the automatic check thread runs.
bool IsCheckRunning();
// True while a check or a download dialog is under way.
bool IsUpdateBusy();

} // namespace UpdateCheck

// The automatic check's thread procedure; exit code 0.
int UpdateCheckThread();
