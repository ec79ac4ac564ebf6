#pragma once

#include "GridRowSource.h"
#include "GridTypes.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

// One cell as the grid reads it: its text a slice of one of the store's UTF-8
// buffers.
struct GridCell
{
    quint32 offset = 0;
    quint32 length = 0;
    quint32 colour = CLR_DEFAULT;
    qint16 image = -1;
    quint8 state = 0;
    quint8 shared = 0; // the text is a slice of the table's buffer
};

// The cells of the grid, header row and header column included. Rows are
// addressed through a row map, so that removing and sorting rows moves only row
// numbers. A row that came from a table (replaceRows) holds only its row number
// in that table, whose texts the store keeps a reference to: its cells are made
// from the table when read, and the row gets cells of its own, a block of
// GridCells, only when one of them is written. Own texts are UTF-8 slices of one
// growing buffer. Selection is counted per row so that walking and clearing it
// touch only the rows that hold some.
class GridStore
{
public:
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    bool contains(int row, int col) const { return row >= 0 && col >= 0 && row < rowCount() && col < m_columns; }

    GridCell cell(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        if (p.hasBlock())
            return blockCells(p)[col];
        return tableCell(p.source(), col);
    }

    // The cell's state, colour and image, without its text.
    quint8 state(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        return p.hasBlock() ? blockCells(p)[col].state : tableState(p.source(), col);
    }
    quint32 colour(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        return p.hasBlock() ? blockCells(p)[col].colour : CLR_DEFAULT;
    }
    qint16 image(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        return p.hasBlock() ? blockCells(p)[col].image : tableImage(p.source(), col);
    }

    QByteArrayView utf8(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        if (p.hasBlock()) {
            const GridCell &c = blockCells(p)[col];
            return QByteArrayView(base(c) + c.offset, qsizetype(c.length));
        }
        const int f = m_fieldOf[size_t(col)];
        if (p.source() >= BlankRow || f < 0)
            return QByteArrayView(NoText, 0);
        const quint32 *s = m_start + size_t(p.source()) * size_t(m_fields) + size_t(f);
        return QByteArrayView(m_shared.constData() + s[0], qsizetype(s[1] - s[0]));
    }
    // The end of the buffer that holds the cell's text: a reader may look past the
    // text up to there.
    const char *bufferEnd(int row, int col) const
    {
        const Physical &p = m_physical[m_rows[size_t(row)]];
        if (p.hasBlock())
            return blockCells(p)[col].shared ? sharedEnd() : ownEnd();
        return p.source() >= BlankRow || m_fieldOf[size_t(col)] < 0 ? NoText : sharedEnd();
    }
    QString text(int row, int col) const
    {
        const QByteArrayView u = utf8(row, col);
        return u.isEmpty() ? QString() : QString::fromUtf8(u);
    }
    // At least as many bytes as the texts of the row's cells hold together.
    qsizetype rowBytes(int row) const;
    // Asks for the memory of a row's cells ahead of reading them.
    void prefetch(int row) const;
    void setUtf8(int row, int col, const char *utf8, qsizetype length);
    void setText(int row, int col, const QString &text);
    void setImage(int row, int col, qint16 image);
    void setColour(int row, int col, quint32 colour);

    void setRowCount(int rows);
    void setColumnCount(int columns);
    // Every row but the header row replaced by the source's rows: column 0 shows
    // image 0, column 1 is read-only, texts are those of the source's table.
    void replaceRows(const GridRowSource &source);
    void removeRow(int row);
    void insertRow(int row); // an empty row there
    // Puts the rows from `first` on in the order given: order[i] is the current row
    // that becomes row first + i.
    void reorder(int first, const std::vector<int> &order);

    // --- selection ---
    bool isSelected(int row, int col) const { return state(row, col) & GVIS_SELECTED; }
    bool setSelected(int row, int col, bool on); // true when it changed
    int selectedInRow(int row) const { return m_selectedInRow[m_rows[size_t(row)]]; }
    int selectedCells() const { return m_selectedCells; }
    int selectedRows() const { return m_selectedRows; }
    bool clearSelection(); // true when anything was selected
    void setState(int row, int col, unsigned state);

    size_t memoryBytes() const;

private:
    static constexpr quint32 BlockBit = 0x80000000u;
    static constexpr quint32 NoSource = 0x7FFFFFFFu; // an empty row
    static constexpr quint32 BlankRow = 0x7FFFFFFEu; // a table's blank row: no texts
    static constexpr char NoText[1] = "";

    // A physical row: the number of its row in the table (or NoSource, or
    // BlankRow) until it has cells of its own, then the block of those cells.
    struct Physical
    {
        quint32 value = NoSource;
        bool hasBlock() const { return value & BlockBit; }
        quint32 block() const { return value & ~BlockBit; }
        quint32 source() const { return value; } // of a row without a block
        void setBlock(quint32 block) { value = block | BlockBit; }
    };

    // The cells of a row that has a block of its own.
    const GridCell *blockCells(const Physical &p) const
    {
        return m_cells.data() + size_t(p.block()) * size_t(m_columns);
    }
    GridCell *blockCells(const Physical &p) { return m_cells.data() + size_t(p.block()) * size_t(m_columns); }
    const char *base(const GridCell &c) const { return c.shared ? m_shared.constData() : m_text.data(); }
    const char *sharedEnd() const { return m_shared.constData() + m_shared.size(); }
    const char *ownEnd() const { return m_text.data() + m_text.size(); }
    // A table's row shows image 0 in column 0 and has column 1 read-only.
    static quint8 tableState(quint32 source, int col)
    {
        return source != NoSource && col == 1 ? quint8(GVIS_READONLY) : quint8(0);
    }
    static qint16 tableImage(quint32 source, int col) { return source != NoSource && col == 0 ? 0 : -1; }
    GridCell tableCell(quint32 source, int col) const;
    // The cell, the row given cells of its own first.
    GridCell &writable(int row, int col);
    quint32 takeRow();
    void releaseRow(quint32 physical);
    void compactIfWasteful();
    void compact();
    void dropTableIfUnused();

    int m_columns = 0;
    std::vector<Physical> m_physical;     // per physical row
    std::vector<GridCell> m_cells;        // blocks x columns
    std::vector<quint32> m_rows;          // grid row -> physical row
    std::vector<quint32> m_freeRows;      // physical rows not in use
    std::vector<quint32> m_freeBlocks;    // blocks not in use
    std::vector<quint16> m_selectedInRow; // per physical row
    std::vector<char> m_text;             // UTF-8 of the own texts, slices referenced by cells
    size_t m_garbage = 0;                 // bytes of m_text no cell refers to
    int m_selectedCells = 0;
    int m_selectedRows = 0;
    // The table the rows came from.
    QByteArray m_shared;
    std::shared_ptr<const std::vector<quint32>> m_starts;
    const quint32 *m_start = nullptr;
    int m_fields = 0;
    std::vector<qint16> m_fieldOf; // per column
};
