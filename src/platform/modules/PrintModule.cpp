// The module vzprint: all the program does with Qt's print support, loaded at the
// first use of a printer (see ../Modules.h), so that a start does not load
// that library.

#include "platform/PrintAccess.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

class Access final : public PrintAccess
{
public:
    QPrinter *makePrinter() override
    {
        auto *printer = new QPrinter(QPrinter::HighResolution);
        // The directory's columns read best across the long side of the page.
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setCreator(QStringLiteral("vantor ZARNE"));
        return printer;
    }
    void deletePrinter(QPrinter *printer) override { delete printer; }
    QPagedPaintDevice *paintDevice(QPrinter *printer) override { return printer; }
    void setDocName(QPrinter *printer, const QString &name) override { printer->setDocName(name); }
    bool pageSetup(QPrinter *printer, QWidget *parent) override
    {
        QPageSetupDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool printDialog(QPrinter *printer, QWidget *parent, const std::function<void(QWidget *)> &prepare) override
    {
        QPrintDialog dialog(printer, parent);
        if (prepare)
            prepare(&dialog);
        return dialog.exec() == QDialog::Accepted;
    }
    void preview(QPrinter *printer, QWidget *parent, const QString &title, const QString &objectName,
                 const std::function<void(QPrinter *)> &paint) override
    {
        QPrintPreviewDialog dialog(printer, parent);
        dialog.setObjectName(objectName);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter *p) { paint(p); });
        dialog.exec();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT PrintAccess *vzPrintAccess1()
{
    static Access access;
    return &access;
}
