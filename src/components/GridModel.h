#pragma once

#include "GridTypes.h"

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QString>
#include <vector>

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

class CGridCtrl;

// The Qt model over the store: grid row r, column c is model row r - 1, column c - 1;
// row 0 and column 0 of the grid are the header sections.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(CGridCtrl *grid);

    GridStore store;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shape changes with the signals the views need, and nothing per cell.
    void setGridRowCount(int rows);
    void setGridColumnCount(int columns);
    void removeGridRow(int row);
    void insertGridRow(int row);
    void reorderRows(int first, const std::vector<int> &order);
    void replaceRows(const GridRowSource &source);

    // The model row from which the rows that came or went with the last
    // replacement begin, the rows above it being repainted as they changed; 0 or
    // less when the next layout must repaint everything. Taken once, by the layout.
    int takeLayoutFrom();

private:
    static constexpr int NoLayoutFrom = -1;
    struct RowSpan
    {
        int first;
        int last;
    };
    // The model rows on screen, first > last when none.
    RowSpan shownRows() const;
    // Whether the model row keeps every cell when the source's row replaces it.
    bool rowStays(int modelRow, const GridRowSource &source, const QByteArray &bytes, int sourceRow,
                  std::vector<GridSlice> &slices) const;
    // Any change but a replacement lays out and repaints the whole grid.
    void wholeLayout();

    CGridCtrl *m_grid;
    int m_layoutFrom = NoLayoutFrom;
};
