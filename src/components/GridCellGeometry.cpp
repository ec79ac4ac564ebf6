/*
 * Maps a grid cell to the widget that holds it and to its rectangle in that widget's coordinates;
 * row 0 and column 0 lie in the headers, so grid row 1 is section 0.
 */
#include "GridPrivate.h"

QWidget *CGridCtrl::CellWidget(int row, int col) const
{
    if (col == 0)
        return d->rowHeader->viewport();
    if (row == 0)
        return d->columnHeader->viewport();
    return viewport();
}

QRect CGridCtrl::CellRect(int row, int col) const
{
    if (!IsCellInGrid(row, col))
        return {};
    // CellWidget names the row header for this corner cell, yet it gets an empty rectangle.
    if (col == 0 && row == 0)
        return {};
    if (col == 0) {
        const int y = d->rowHeader->sectionViewportPosition(row - 1);
        return QRect(0, y, d->rowHeader->width(), d->rowHeader->sectionSize(row - 1));
    }
    if (row == 0) {
        const int x = d->columnHeader->sectionViewportPosition(col - 1);
        return QRect(x, 0, d->columnHeader->sectionSize(col - 1), d->columnHeader->height());
    }
    return visualRect(d->indexOf(row, col));
}
