#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

// What the program uses of Qt's print support, in the module vzprint (see
// Modules.h): loaded by the first print, preview, printer set-up or use of the
// shared printer, never by the first screen. The printer is the module's type;
// the program paints on it as on any paged device.
class PrintAccess
{
public:
    virtual ~PrintAccess() = default;
    // A printer at high resolution, landscape, naming the program as its creator.
    virtual QPrinter *makePrinter() = 0;
    virtual void deletePrinter(QPrinter *printer) = 0;
    virtual QPagedPaintDevice *paintDevice(QPrinter *printer) = 0;
    virtual void setDocName(QPrinter *printer, const QString &name) = 0;
    // The standard page set-up dialog; true when accepted.
    virtual bool pageSetup(QPrinter *printer, QWidget *parent) = 0;
    // The standard print dialog, handed to `prepare` before it opens; true when
    // accepted.
    virtual bool printDialog(QPrinter *printer, QWidget *parent, const std::function<void(QWidget *)> &prepare) = 0;
    // The preview dialog, painted by `paint` whenever it asks.
    virtual void preview(QPrinter *printer, QWidget *parent, const QString &title, const QString &objectName,
                         const std::function<void(QPrinter *)> &paint) = 0;
};

// The module's entry, by this name: the object, made on the first call.
#define VZ_PRINT_ACCESS_ENTRY "vzPrintAccess1"
