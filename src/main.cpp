#include "app/CvantorZARNEApp.h"
#include "app/FirstPaintReport.h"
#include "platform/Internet.h"
#include "update/GuiThread.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {
int exitCode = 0;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Quitting ends the process at once, whatever the network is doing. The
    // settings are written and the directory closed when the window goes (with
    // the application object below); an update check still running then only
    // fetches a page into the temporary file, and is abandoned, not waited for.
    // The last thing the application object does on its way out is wait for the
    // host-name lookups still running on Qt's lookup threads, and one that an
    // abandoned check left behind can take many seconds to fail: when a lookup or
    // a check is still running, the process ends there instead. Connected first,
    // so that it comes before Qt's own wait.
    GuiThread::setShutdownWait(0);
    QObject::connect(&app, &QObject::destroyed, [] {
        if (Internet::pendingLookups() == 0 && GuiThread::workersRunning() == 0)
            return;
        std::fflush(nullptr);
        std::_Exit(exitCode);
    });
    FirstPaintReport::installIfAsked();
    CvantorZARNEApp theApp;
    if (!theApp.InitInstance())
        return 0;
    exitCode = app.exec();
    return exitCode;
}
