#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CGridCtrl;

// The grid as assistive technology sees it: a table whose children are its cells
// row by row, the header row and the row headers included (the order the item
// view's own focus and selection events count in). While a cell is edited, the
// cell editor's container is one more child after the cells, and the editor,
// holding what has been typed, is the focused object: a screen reader can read
// and correct the text while it is typed, not only once it is stored.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(CGridCtrl *grid);
    ~GridAccessible() override;

    // Makes every grid reachable through Qt's accessibility; once per program.
    static void install();

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: the data cells, rows and columns from 0.
    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override;
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    CGridCtrl *grid() const;
    int cellCount() const;
    // The cell at grid row and column (headers included), made on first asking
    // and kept until the grid's shape changes.
    QAccessibleInterface *gridCell(int row, int col) const;
    // The editor's container (the view's viewport) while a cell is edited.
    QAccessibleInterface *editorContainer() const;
    void forgetCells();

    mutable QHash<qint64, QAccessible::Id> m_cells;
};
