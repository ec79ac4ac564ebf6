// Printing and preview of the grid, with the view's four hooks.
#include "CvantorZARNEView.h"

#include "PrintRun.h"
#include "core/CvantorZARNEDoc.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "platform/Printing.h"
#include "resources/CommandIds.h"
#include "resources/WindowTexts.h"
#include "resources/ViewTexts.h"

#include <QDate>
#include <QFileInfo>

bool CvantorZARNEView::PreparePrinting()
{
    if (m_grid.RowCount() > 1)
        return true;
    MessageBoxes::appBox(this, ViewTexts::NothingToPrint);
    return false;
}

QString CvantorZARNEView::printTitle()
{
    // A file by its name; another directory as the title bar names it.
    const QString source = m_doc ? m_doc->title() : QString();
    const QString name = store().requestedFile().isEmpty() ? source : QFileInfo(source).fileName();
    QString title = WindowTexts::PrintTitle.arg(name, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    if (!m_shownSubject.isEmpty())
        title += QStringLiteral("; ") + m_shownSubject;
    return title;
}

void CvantorZARNEView::PrintTo(QPrinter *printer)
{
    // Column 0 holds only row markers: it is left off the paper.
    m_grid.SetColumnWidth(0, 0);
    PrintRun::run(m_grid, printer, this, printTitle());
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
        Printing::preview(printer, this, ViewTexts::PreviewCaption, QStringLiteral("printPreview"),
                          [this](QPrinter *p) { PrintTo(p); });
        return;
    }
    if (id == Cmd::Print && !MessageBoxes::printDialog(this, &printer))
        return;
    PrintTo(&printer);
}
