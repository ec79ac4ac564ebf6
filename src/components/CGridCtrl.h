#pragma once

#include "GridTypes.h"

#include <QByteArrayView>
#include <QPixmap>
#include <QTableView>
#include <functional>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class GridModel;
class GridRowSource;

// The directory grid: a table of cells (text, image, background colour, state bits)
// with one fixed header row and one fixed header column, whole-row selection mode,
// an in-place editor, clipboard operations, header-click sorting and printing.
// Rows and columns count from 0; row 0 and column 0 are the fixed headers.
//
// Texts are kept compactly (UTF-8, no object per cell), and rows that replaced the
// grid's hold only a reference to their row of the source's table until one of
// their cells is written, so that 32766 x 14 cells fill fast and cost little memory.
//
// The owner hears of what the user does through the signals below, sent
// synchronously while the grid is at work (see there). Changes made through the
// methods send nothing, except paste and cut, which change cells as typing does.
class CGridCtrl : public QTableView
{
    Q_OBJECT
public:
    // <0, 0, >0 for two cells of one column; used by header-click sorting for every
    // column but column 1, which compares as integers.
    using CompareFunction = std::function<int(const CGridCtrl &grid, int col, int rowA, int rowB)>;

    explicit CGridCtrl(QWidget *parent = nullptr);
    ~CGridCtrl() override;

    // After new rows with the same columns: the rows that kept their cells keep
    // their pixels, and only the rows that came or went are repainted.
    void doItemsLayout() override;

    // Sets the grid up as a child of parent: whole-row selection, sorting on header
    // click, hidden columns kept hidden. Returns true.
    bool CreateGrid(const QRect &rect, QWidget *parent, int id);

    void SetCompareFunction(CompareFunction compare);

    // --- shape ---
    int RowCount() const;
    int ColumnCount() const;
    bool SetRowCount(int rows); // keeps the rows it has
    bool SetColumnCount(int columns);
    void SetHeaderRowCount(int rows = 1);
    void SetHeaderColumnCount(int columns = 1);
    int HeaderRowCount() const;
    int HeaderColumnCount() const;
    bool IsCellInGrid(int row, int col) const;
    bool RemoveRow(int row); // the rows below move up
    bool InsertRow(int row); // an empty row there; the rows from it move down
    // Every data and blank row replaced by the source's rows in one step, so that
    // no emptied grid is ever painted; neither the texts nor their places are copied
    // (see GridRowSource).
    void ReplaceRows(const GridRowSource &source);

    // --- cells ---
    QString CellText(int row, int col) const;                // "" outside the grid
    bool SetCellText(int row, int col, const QString &text); // also sets GVIS_MODIFIED
    // Fast fill of a cell's text from UTF-8 (no modified bit, no repaint).
    void SetCellTextUtf8(int row, int col, const char *utf8, int length);
    // The cell's text as stored, without making a string; valid until the cell or
    // the grid's shape changes. Empty outside the grid.
    QByteArrayView CellUtf8(int row, int col) const;
    bool SetCellItem(const CellItem &item);
    bool GetCellItem(CellItem &item) const;
    unsigned CellState(int row, int col) const;
    bool SetCellState(int row, int col, unsigned state); // replaces the bits
    quint32 CellBackColor(int row, int col) const;       // CLR_DEFAULT when not set
    bool SetCellBackColor(int row, int col, quint32 colour);
    int CellImage(int row, int col) const;
    bool SetCellImage(int row, int col, int image);
    // The cell's own background colour; invalid when it has none and the grid's
    // colours show. An invalid colour takes the cell's own away.
    QColor CellBackground(int row, int col) const;
    bool SetCellBackground(int row, int col, const QColor &colour);
    // Single state bits; the other bits stay as they are.
    bool IsCellReadOnly(int row, int col) const;
    bool SetCellReadOnly(int row, int col, bool readOnly);
    bool IsCellSelected(int row, int col) const;
    bool SetCellSelected(int row, int col, bool selected); // never in the headers
    bool IsCellBeingEdited(int row, int col) const;
    // The in-place editor while a cell is edited, else nullptr.
    QWidget *cellEditor() const;
    // The cell whose editor is open, or an invalid cell.
    CCellID EditingCell() const;
    // Repaints one cell whose text was set without a repaint (SetCellTextUtf8).
    void RedrawCell(int row, int col);
    bool IsCellEditable(int row, int col) const;

    // An edit in progress, taken out of the grid while its rows are replaced under
    // it and given back where its cell is afterwards: what has been typed so far,
    // the cursor and the selected part of the text.
    struct SuspendedEdit
    {
        CCellID cell; // invalid: nothing was being edited
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
        bool replace = false;
        bool hadFocus = false;
    };
    // Closes the editor without storing its text and without telling the owner:
    // the edit is not over, only away while the rows change.
    SuspendedEdit SuspendEdit();
    // Opens the editor again on (row, col) with what SuspendEdit took, again without
    // a notification: the owner still has the edit that began before. An invalid
    // cell, or one that cannot be edited, drops the edit.
    bool ResumeEdit(const SuspendedEdit &edit, int row, int col);

    // --- columns ---
    int ColumnWidth(int col) const;
    bool SetColumnWidth(int col, int width);                 // 0 hides the column
    void SetImageList(const QPixmap &strip, int imageWidth); // white is transparent; width in logical pixels
    int ImageCount() const;
    QPixmap Image(int index) const; // a null picture outside the list
    // A strip of the grid's own 10-pixel row markers (image 0: a record row), for
    // owners that have no picture of their own.
    static QPixmap DefaultImageStrip();

    // --- selection and focus ---
    // The first selected cell after `from` in row order; CCellID() to start and
    // when none is left.
    CCellID NextSelectedCell(CCellID from = CCellID()) const;
    int SelectedCount() const;    // cells
    int SelectedRowCount() const; // rows holding at least one selected cell
    void ClearSelection();
    void SelectRow(int row, bool add = false);
    void SelectRange(const CCellRange &range, bool forceRepaint = true);
    CCellID GetFocusCell() const;
    // Returns the previous focus cell; a new focus cell is scrolled into view.
    // (-1, -1) leaves no focus cell. There is none until one is set or clicked.
    CCellID MoveFocusTo(int row, int col);
    void ScrollToCell(int row, int col);
    CCellID TopLeftVisibleCell() const;
    // Where a cell is drawn: the widget that shows it (a header for row 0 and
    // column 0, the viewport otherwise) and its rectangle in that widget.
    QWidget *CellWidget(int row, int col) const;
    QRect CellRect(int row, int col) const;
    void Refresh();

    // --- text and clipboard ---
    // Rows from 0, columns 2 to the last, joined by separator; returns false and
    // says why when the file cannot be created, or shows "Unable to save grid list"
    // when writing it fails. A value holding the separator, a double quote, CR or
    // LF is quoted as CSV does. Written in cp1251 with CR LF line ends; characters
    // it cannot hold become '?' and are counted. As Utf8: UTF-8 with LF line ends.
    enum class TextEncoding { Cp1251, Utf8 };
    bool SaveAsText(const QString &path, const QString &separator, TextEncoding encoding = TextEncoding::Cp1251);
    int LastUnencodableCount() const; // of the last SaveAsText
    // Each selected cell's text followed by a tab, rows separated by "\n"; hidden
    // (width 0) columns are left out, so a copied row pastes back into its columns.
    void CopyToClipboard();
    // Lines at "\n", cells at tabs (or at commas in a text without a tab), pieces
    // trimmed; from the focus cell, else
    // the first selected cell, else the top-left visible cell (column 1 moves to 2);
    // read-only and hidden cells are skipped.
    void PasteFromClipboard();
    void CutToClipboard(); // copy, then every selected editable cell set to ""
    QString SelectionAsText() const;

    // --- sorting ---
    // Stable. While the comparison runs, SortColumn() and SortAscending() already
    // give the new order, so a comparison can keep rows at the bottom either way.
    void SortByColumn(int col, bool ascending);
    int SortColumn() const;
    bool SortAscending() const;

    // --- printing ---
    // Begin: lays the visible columns out across the page and counts the pages.
    void OnBeginPrinting(QPagedPaintDevice *printer);
    int PrintPageCount() const;
    void OnPrint(QPainter *painter, QPagedPaintDevice *printer, int page); // page from 1
    void OnEndPrinting();
    // All pages between begin and end, as a print run does.
    void PrintAll(QPagedPaintDevice *printer);

signals:
    // A selection made with the mouse or the keys begins at this cell; the
    // selection has changed once it is made.
    void cellSelectionChanging(int row, int col);
    void cellSelectionChanged(int row, int col);
    // The left button was released over a cell; clicks in column 0 (the row
    // markers) select nothing themselves: the owner decides.
    void cellClicked(int row, int col);
    // The context menu is asked for over a cell: (0, col) over the header row,
    // (row, 0) over a row marker, (-1, -1) elsewhere.
    void cellRightClicked(int row, int col);
    // The editor is about to open, or paste or cut is about to change the cell.
    // Setting *refuse to true keeps the cell as it is.
    void editStarting(int row, int col, bool *refuse);
    // The cell holds a new text, different from the one it had.
    void editFinished(int row, int col);

    // Emitted after the cell texts changed in a way the owner did not do itself.
    void cellTextChanged(int row, int col);
    // A sort by this column begins: the comparisons that follow see the rows as
    // they stand now (row numbers do not move until the sort is over).
    void sortStarting(int col);

protected:
    // In-place editing, mouse and keyboard handling are the grid's own.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Sends the signal of a notification code to the owner; 0 accepts, anything
    // else refuses (only an edit can be refused).
    int Notify(int code, int row, int col);

    class Private;
    std::unique_ptr<Private> d;
    friend class GridHeader;
    friend class GridDelegate;
};
