// Printing and preview of the grid, with the view's four hooks.
#include "CvantorZARNEView.h"

#include "core/CvantorZARNEDoc.h"
#include "platform/MessageBoxes.h"
#include "platform/Printing.h"
#include "resources/CommandIds.h"

#include <QFileInfo>

bool CvantorZARNEView::PreparePrinting()
{
    if (m_grid.RowCount() > 1)
        return true;
    MessageBoxes::appBox(this, QStringLiteral("Нет строк для печати!"));
    return false;
}

void CvantorZARNEView::PrintTo(QPrinter *printer)
{
    // Column 0 holds only row markers: it is left off the paper.
    m_grid.SetColumnWidth(0, 0);
    m_grid.PrintAll(Printing::paintDevice(printer));
    m_grid.SetColumnWidth(0, 20);
}

void CvantorZARNEView::OnPrintCommand(int id)
{
    if (!PreparePrinting())
        return;
    if (!Printing::available(this))
        return;
    QPrinter &printer = Printing::sharedPrinter();
    // The title of a PDF and of the job in the printer's queue; the print dialog
    // also names its file after it, so no folder goes into it.
    Printing::setDocName(printer, QStringLiteral("vantor ZARNE - ") + QFileInfo(m_doc->title()).fileName());
    if (id == Cmd::PrintPreview) {
        Printing::preview(printer, this, QStringLiteral("Предварительный просмотр"), QStringLiteral("printPreview"),
                          [this](QPrinter *p) { PrintTo(p); });
        return;
    }
    if (id == Cmd::Print && !MessageBoxes::printDialog(this, &printer))
        return;
    PrintTo(&printer);
}
