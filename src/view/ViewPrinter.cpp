#include "ViewPrinter.h"

#include "components/CGridCtrl.h"

#include "PrintRun.h"
#include "core/CvantorZARNEDoc.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "platform/Printing.h"
#include "resources/CommandIds.h"
#include "resources/ViewTexts.h"
#include "resources/WindowTexts.h"

#include <QDate>
#include <QFileInfo>

ViewPrinter::ViewPrinter(CGridCtrl &grid, CvantorZARNEDoc &doc, QWidget *owner, std::function<QString()> shownSubject)
    : m_grid(grid)
    , m_doc(doc)
    , m_owner(owner)
    , m_shownSubject(std::move(shownSubject))
{
}

bool ViewPrinter::PreparePrinting()
{
    if (m_grid.RowCount() > 1)
        return true;
    MessageBoxes::appBox(m_owner, ViewTexts::NothingToPrint);
    return false;
}

QString ViewPrinter::printTitle() const
{
    // A file by its name; another directory as the title bar names it.
    const QString source = m_doc.title();
    const QString name = m_doc.store().requestedFile().isEmpty() ? source : QFileInfo(source).fileName();
    QString title = WindowTexts::PrintTitle.arg(name, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    const QString subject = m_shownSubject();
    if (!subject.isEmpty())
        title += QStringLiteral("; ") + subject;
    return title;
}

void ViewPrinter::PrintTo(QPrinter *printer)
{
    // Column 0 holds only row markers: it is left off the paper.
    m_grid.SetColumnWidth(0, 0);
    PrintRun::run(m_grid, printer, m_owner, printTitle());
    m_grid.SetColumnWidth(0, 20);
}

void ViewPrinter::OnPrintCommand(int id)
{
    if (!PreparePrinting())
        return;
    if (!Printing::available(m_owner))
        return;
    QPrinter &printer = Printing::sharedPrinter();
    // The title of a PDF and of the job in the printer's queue; the print dialog
    // also names its file after it, so no folder goes into it.
    Printing::setDocName(printer, QStringLiteral("vantor ZARNE - ") + QFileInfo(m_doc.title()).fileName());
    if (id == Cmd::PrintPreview) {
        Printing::preview(printer, m_owner, ViewTexts::PreviewCaption, QStringLiteral("printPreview"),
                          [this](QPrinter *p) { PrintTo(p); });
        return;
    }
    if (id == Cmd::Print && !MessageBoxes::printDialog(m_owner, &printer))
        return;
    PrintTo(&printer);
}
