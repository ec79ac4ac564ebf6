#pragma once

#include "GridTypes.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

class GridRowSource;

// One cell: 16 bytes, its text a slice of the store's UTF-8 buffer.
struct GridCell
{
    quint32 offset = 0;
    quint32 length = 0;
    quint32 colour = CLR_DEFAULT;
    qint16 image = -1;
    quint8 state = 0;
    quint8 shared = 0; // the text is a slice of the store's shared buffer
};

// The cells of the grid, header row and header column included. Rows are blocks of
// cells addressed through a row map, so that removing and sorting rows moves only
// row numbers; texts are UTF-8 slices of one growing buffer. Selection is counted
// per row so that walking and clearing it touch only the rows that hold some.
class GridStore
{
public:
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    bool contains(int row, int col) const { return row >= 0 && col >= 0 && row < rowCount() && col < m_columns; }

    const GridCell &cell(int row, int col) const
    {
        return m_cells[size_t(m_rows[size_t(row)]) * size_t(m_columns) + size_t(col)];
    }
    GridCell &cell(int row, int col) { return m_cells[size_t(m_rows[size_t(row)]) * size_t(m_columns) + size_t(col)]; }

    QByteArrayView utf8(int row, int col) const
    {
        const GridCell &c = cell(row, col);
        return QByteArrayView(base(c) + c.offset, qsizetype(c.length));
    }
    // The end of the buffer that holds the cell's text: a reader may look past the
    // text up to there.
    const char *bufferEnd(int row, int col) const
    {
        return cell(row, col).shared ? m_shared.constData() + m_shared.size() : m_text.data() + m_text.size();
    }
    QString text(int row, int col) const
    {
        const GridCell &c = cell(row, col);
        return c.length ? QString::fromUtf8(base(c) + c.offset, qsizetype(c.length)) : QString();
    }
    void setUtf8(int row, int col, const char *utf8, qsizetype length);
    void setText(int row, int col, const QString &text);

    void setRowCount(int rows);
    void setColumnCount(int columns);
    // Every row but the header row replaced by the source's rows: column 0 shows
    // image 0, column 1 is read-only, texts refer into the source's buffer.
    void replaceRows(const GridRowSource &source);
    void removeRow(int row);
    void insertRow(int row); // an empty row there
    // Puts the rows from `first` on in the order given: order[i] is the current row
    // that becomes row first + i.
    void reorder(int first, const std::vector<int> &order);

    // --- selection ---
    bool isSelected(int row, int col) const { return cell(row, col).state & GVIS_SELECTED; }
    bool setSelected(int row, int col, bool on); // true when it changed
    int selectedInRow(int row) const { return m_selectedInRow[m_rows[size_t(row)]]; }
    int selectedCells() const { return m_selectedCells; }
    int selectedRows() const { return m_selectedRows; }
    bool clearSelection(); // true when anything was selected
    void setState(int row, int col, unsigned state);

    size_t memoryBytes() const;

private:
    const char *base(const GridCell &c) const { return c.shared ? m_shared.constData() : m_text.data(); }
    quint32 takeRow();
    void releaseRow(quint32 physical);
    void compactIfWasteful();
    void compact();

    int m_columns = 0;
    std::vector<GridCell> m_cells;        // physical rows x columns
    std::vector<quint32> m_rows;          // grid row -> physical row
    std::vector<quint32> m_freeRows;      // physical rows not in use
    std::vector<quint16> m_selectedInRow; // per physical row
    std::vector<char> m_text;             // UTF-8 of every text, slices referenced by cells
    QByteArray m_shared;                  // texts of the last rows replaced, never written
    size_t m_garbage = 0;                 // bytes of m_text no cell refers to
    int m_selectedCells = 0;
    int m_selectedRows = 0;
};
