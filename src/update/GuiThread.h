#pragma once

#include <functional>

// Widgets live on the GUI thread only. A worker thread that has to show a box or
// run a dialog asks the GUI thread to do it and waits until it is done.
namespace GuiThread {

bool isCurrent();
// Runs fn on the GUI thread and returns when it has run; on the GUI thread it runs
// at once. False when the application is gone and fn did not run.
bool call(const std::function<void()> &fn);
// True once the application is shutting down; transfers stop when they see it.
bool applicationGone();

// Marks a worker thread as running for its lifetime. When the application ends it
// waits a moment for running workers (see setShutdownWait), which stop at once
// when they see applicationGone(), so that none is still at work while the
// process tears down.
class WorkerScope
{
public:
    WorkerScope();
    ~WorkerScope();
    WorkerScope(const WorkerScope &) = delete;
    WorkerScope &operator=(const WorkerScope &) = delete;
};

// Workers whose scope has not ended yet.
int workersRunning();
// How long the application's end waits for running workers, 3000 ms unless
// changed. The program sets 0: it ends its process without tearing down what a
// worker may still use, and its workers only fetch pages and archives into the
// temporary file, so one still running at the end is abandoned, not waited for.
void setShutdownWait(int ms);

} // namespace GuiThread
