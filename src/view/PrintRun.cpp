/*
 * Prints the grid page by page, with a progress window that can stop the run. The title reaches
 * the grid as a property, set before OnBeginPrinting and cleared after OnEndPrinting; the pages
 * are counted and drawn between those two calls. A device that cannot be painted on gives false,
 * just as a cancelled run does.
 */
#include "PrintRun.h"

#include "components/CGridCtrl.h"
#include "platform/Printing.h"
#include "resources/WindowTexts.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QProgressDialog>
#include <QVariant>

int PrintRun::progressDelayMs = 500;

bool PrintRun::run(CGridCtrl &grid, QPrinter *printer, QWidget *parent, const QString &title)
{
    QPagedPaintDevice *device = Printing::paintDevice(printer);
    QPainter painter;
    if (!device || !painter.begin(device))
        return false;
    grid.setProperty(GridPrintTitleProperty, title);
    grid.OnBeginPrinting(device);
    const int pages = grid.PrintPageCount();
    // A directory of thousands of records is a hundred pages and more: the user
    // sees how far it is and may stop it.
    QProgressDialog progress(WindowTexts::PrintProgress.arg(1).arg(pages), WindowTexts::PrintCancel, 0, pages, parent);
    progress.setObjectName(QStringLiteral("printProgress"));
    progress.setWindowTitle(WindowTexts::PrintProgressCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(progressDelayMs);
    progress.setAutoReset(false);
    bool cancelled = false;
    for (int page = 1; page <= pages; ++page) {
        progress.setLabelText(WindowTexts::PrintProgress.arg(page).arg(pages));
        // Counts finished pages. On a modal dialog setValue also handles waiting events, so a
        // click on Cancel is seen just below.
        progress.setValue(page - 1);
        if (progress.wasCanceled()) {
            cancelled = true;
            break;
        }
        // Three pages need two calls, as painting begins on the first page.
        if (page > 1)
            device->newPage();
        grid.OnPrint(&painter, device, page);
    }
    progress.setValue(pages);
    grid.OnEndPrinting();
    grid.setProperty(GridPrintTitleProperty, QVariant());
    if (cancelled)
        Printing::abort(printer);
    painter.end();
    return !cancelled;
}
