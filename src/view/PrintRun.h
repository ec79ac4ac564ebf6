#pragma once

#include <QString>

class CGridCtrl;
class QPrinter;
class QWidget;

// One print or preview of the grid: every page with the title line above its
// header, and a progress window with a cancel button while a long run is made.
class PrintRun
{
public:
    // How long a run goes before the progress window shows; tests shorten it.
    static int progressDelayMs;

    // Returns false when the user cancelled (a print job is then aborted).
    static bool run(CGridCtrl &grid, QPrinter *printer, QWidget *parent, const QString &title);
};
