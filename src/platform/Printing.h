#pragma once

class QPrinter;
class QWidget;

// One printer for the whole program: the printer set-up changes it and the view
// prints and previews with it, as the user expects the chosen printer and page to
// stay chosen for the rest of the run.
namespace Printing {
QPrinter &sharedPrinter();
// The standard page set-up dialog on the shared printer; true when accepted.
bool pageSetup(QWidget *parent);
} // namespace Printing
