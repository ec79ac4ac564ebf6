/*
 * Forwards printing calls to the object that the vzprint module's entry returns, and keeps one
 * printer made by it for the whole run. The calls use access() without testing for null, so
 * available() must have returned true first.
 */
#include "Printing.h"

#include "MessageBoxes.h"
#include "Modules.h"
#include "PrintAccess.h"
#include "resources/GridTexts.h"

#include <QCoreApplication>

namespace Printing {

namespace {
QPrinter *thePrinter = nullptr;

PrintAccess *access(QString *error = nullptr)
{
    // The GUI thread only, as printing is.
    static PrintAccess *loaded = nullptr;
    static QString why;
    // A failed resolve leaves its reason in why, which stops further tries; later callers get the
    // same text.
    if (!loaded && why.isEmpty()) {
        using Entry = PrintAccess *(*)();
        const auto entry = reinterpret_cast<Entry>(Modules::resolve("vzprint", VZ_PRINT_ACCESS_ENTRY, &why));
        loaded = entry ? entry() : nullptr;
    }
    if (!loaded && error)
        *error = why;
    return loaded;
}

void dropPrinter()
{
    // The module that made the printer also deletes it. Clearing the pointer lets a later
    // sharedPrinter() make a new one.
    if (thePrinter)
        access()->deletePrinter(thePrinter);
    thePrinter = nullptr;
}
} // namespace

bool available(QWidget *boxParent)
{
    QString why;
    if (access(&why))
        return true;
    MessageBoxes::appBox(boxParent, GridTexts::PrintUnavailable + why, QMessageBox::Warning);
    return false;
}

QPrinter &sharedPrinter()
{
    // Made at the first request, and the clean-up is registered with it, once per printer made.
    if (!thePrinter) {
        thePrinter = access()->makePrinter();
        // The printer's back end must go while the application still exists.
        qAddPostRoutine(dropPrinter);
    }
    return *thePrinter;
}

bool pageSetup(QWidget *parent)
{
    return access()->pageSetup(&sharedPrinter(), parent);
}

QPagedPaintDevice *paintDevice(QPrinter *printer)
{
    return access()->paintDevice(printer);
}

void abort(QPrinter *printer)
{
    access()->abort(printer);
}

void setDocName(QPrinter &printer, const QString &name)
{
    access()->setDocName(&printer, name);
}

bool printDialog(QPrinter &printer, QWidget *parent, const std::function<void(QWidget *)> &prepare)
{
    return access()->printDialog(&printer, parent, prepare);
}

void preview(QPrinter &printer, QWidget *parent, const QString &title, const QString &objectName,
             const std::function<void(QPrinter *)> &paint)
{
    access()->preview(&printer, parent, title, objectName, paint);
}

} // namespace Printing
