#pragma once

#include <QByteArray>
#include <QtGlobal>

// One cell's text as a slice of a shared buffer; length -1 (a NULL) shows as empty.
struct GridSlice
{
    quint32 offset = 0;
    qint32 length = 0;
};

// Rows that replace the whole grid: the texts of columns 1 on of each row, as
// slices of one buffer that the grid keeps a reference to instead of a copy.
class GridRowSource
{
public:
    virtual ~GridRowSource() = default;
    virtual int rowCount() const = 0;
    virtual QByteArray bytes() const = 0;
    // cells[0] is column 1, cells[columns - 2] the last column.
    virtual void row(int index, GridSlice *cells, int columns) const = 0;
};
