#include "PrintRun.h"

#include "components/CGridCtrl.h"
#include "resources/WindowTexts.h"

#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QVariant>

int PrintRun::progressDelayMs = 500;

bool PrintRun::run(CGridCtrl &grid, QPrinter *printer, QWidget *parent, const QString &title)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    grid.setProperty(GridPrintTitleProperty, title);
    grid.OnBeginPrinting(printer);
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
        progress.setValue(page - 1);
        if (progress.wasCanceled()) {
            cancelled = true;
            break;
        }
        if (page > 1)
            printer->newPage();
        grid.OnPrint(&painter, printer, page);
    }
    progress.setValue(pages);
    grid.OnEndPrinting();
    grid.setProperty(GridPrintTitleProperty, QVariant());
    if (cancelled && printer->outputFormat() == QPrinter::NativeFormat)
        printer->abort();
    painter.end();
    return !cancelled;
}
