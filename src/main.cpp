/*
 * Starts the Qt event loop only if InitInstance succeeds; otherwise the process exits with 0.
 */
#include "app/CvantorZARNEApp.h"
#include "app/FirstPaintReport.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintReport::installIfAsked();
    CvantorZARNEApp theApp;
    if (!theApp.InitInstance())
        return 0;
    return app.exec();
}
