// What a user waits for when printing the sample directory of 2745 records: every
// page laid out and painted into a PDF, title lines, fitted headers, the progress
// window as the program shows it.

#include "BenchSupport.h"

#include "view/CvantorZARNEView.h"

#include <QFile>
#include <QPrinter>

using namespace BenchSupport;

int main()
{
    app();
    MainWindow w(2745);
    const QString pdf = scratchFolder() + QStringLiteral("/print.pdf");
    const Samples print = measure([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        w.view()->PrintTo(&printer);
    });
    if (QFile(pdf).size() < 100000)
        failed("print_2745", "no pages were printed");
    QFile::remove(pdf);
    timeFigure("print_2745", print);
    return finish();
}
