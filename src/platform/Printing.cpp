#include "Printing.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrinter>

namespace Printing {

namespace {
QPrinter *thePrinter = nullptr;

void dropPrinter()
{
    delete thePrinter;
    thePrinter = nullptr;
}
} // namespace

QPrinter &sharedPrinter()
{
    if (!thePrinter) {
        thePrinter = new QPrinter(QPrinter::HighResolution);
        // The directory's columns read best across the long side of the page.
        thePrinter->setPageOrientation(QPageLayout::Landscape);
        thePrinter->setCreator(QStringLiteral("vantor ZARNE"));
        // The printer's back end must go while the application still exists.
        qAddPostRoutine(dropPrinter);
    }
    return *thePrinter;
}

bool pageSetup(QWidget *parent)
{
    QPageSetupDialog dialog(&sharedPrinter(), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace Printing
