#include "app/CvantorZARNEApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CvantorZARNEApp theApp;
    if (!theApp.InitInstance())
        return 0;
    return app.exec();
}
