#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

// One printer for the whole program: the printer set-up changes it and the view
// prints and previews with it, as the user expects the chosen printer and page to
// stay chosen for the rest of the run. Printing lives in a module of its own
// (see Modules.h), loaded here at the first use.
namespace Printing {
// False when the print module cannot be loaded, after saying so in a box over
// boxParent.
bool available(QWidget *boxParent);
// The shared printer; only when available().
QPrinter &sharedPrinter();
// The standard page set-up dialog on the shared printer; true when accepted.
bool pageSetup(QWidget *parent);
// A printer as the paged device it paints on.
QPagedPaintDevice *paintDevice(QPrinter *printer);
void setDocName(QPrinter &printer, const QString &name);
// The standard print dialog on a printer, handed to `prepare` before it opens.
bool printDialog(QPrinter &printer, QWidget *parent, const std::function<void(QWidget *)> &prepare);
// The preview dialog of a printer, painted by `paint`.
void preview(QPrinter &printer, QWidget *parent, const QString &title, const QString &objectName,
             const std::function<void(QPrinter *)> &paint);
} // namespace Printing
