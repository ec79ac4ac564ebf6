#pragma once

#include <functional>

class ProgramSession;
class QWidget;

// The version check: the automatic one a few seconds after start-up, on a thread
// of its own, and the manual run of the update-settings page. Only one update
// operation (check or download dialog) runs at a time.
namespace UpdateCheck {

// Called on every tick of the view timer, after the view's own work: from the
// fifth tick on, starts the automatic check once per run when autoCheck is set,
// updateCheckStarted is 0 and the machine is online. The session must outlive
// the check's thread.
void OnViewTimerTick(ProgramSession &session, int timerTicks);

// The update-settings page's "проверить обновления": runs the download dialog
// (it fetches the page and asks), then calls afterDownload (the page fills its
// fields again), then asks about a newer program version, the question owned by
// `owner`.
void RunManualUpdate(ProgramSession &session, QWidget *owner, const std::function<void()> &afterDownload = {});

// True while the automatic check thread runs.
bool IsCheckRunning();
// True while a check or a download dialog is under way.
bool IsUpdateBusy();

} // namespace UpdateCheck

// The automatic check's thread procedure; exit code 0.
int UpdateCheckThread(ProgramSession &session);
