#pragma once

#include <QString>
#include <functional>

class CGridCtrl;
class CvantorZARNEDoc;
class QPrinter;
class QWidget;

// Printing and preview of the grid: the print commands and the view's hooks (is
// there anything to print, print the rows to a printer), each page under a title
// line naming the directory, the day and what is shown.
class ViewPrinter
{
public:
    ViewPrinter(CGridCtrl &grid, CvantorZARNEDoc &doc, QWidget *owner, std::function<QString()> shownSubject);

    bool PreparePrinting(); // false, with a box: nothing to print
    void PrintTo(QPrinter *printer);
    void OnPrintCommand(int id);
    // The line above the header of every printed page.
    QString printTitle() const;

private:
    CGridCtrl &m_grid;
    CvantorZARNEDoc &m_doc;
    QWidget *m_owner;
    std::function<QString()> m_shownSubject;
};
