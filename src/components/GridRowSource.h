#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>
#include <vector>

// Texts laid out as a directory holds them: one buffer of UTF-8 and, for every row,
// where each of its fields begins; a field ends where the next begins, and a NULL
// is an empty field. Both are shared, never written: a grid filled from a table
// keeps references to them instead of copies.
struct GridTable
{
    QByteArray bytes;
    std::shared_ptr<const std::vector<quint32>> starts; // rows x fields + 1
    int fields = 0;
    std::vector<int> fieldOfColumn; // the field each grid column shows, -1 for none

    int fieldOf(int column) const
    {
        return column >= 0 && size_t(column) < fieldOfColumn.size() ? fieldOfColumn[size_t(column)] : -1;
    }
    // The text a grid column shows for a row of the table (a row of -1 shows none).
    QByteArrayView text(int row, int column) const
    {
        const int f = fieldOf(column);
        if (row < 0 || f < 0 || !starts)
            return {};
        const quint32 *s = starts->data() + size_t(row) * size_t(fields) + size_t(f);
        return QByteArrayView(bytes.constData() + s[0], qsizetype(s[1] - s[0]));
    }
};

// Rows that replace the whole grid: rows of a table, in the grid's order.
class GridRowSource
{
public:
    virtual ~GridRowSource() = default;
    virtual int rowCount() const = 0;
    virtual GridTable table() const = 0;
    // The table's row shown as the index-th row below the header; -1 for a blank
    // row, which shows no texts.
    virtual int tableRow(int index) const = 0;
};
