#pragma once

#include <QAccessible>
#include <QPointer>

class CGridCtrl;

// One cell of the grid as assistive technology sees it: a data cell, a column
// header (row 0), a row header (column 0) or the corner. It holds the cell's
// place, not its contents, so it always tells what the grid shows there now.
class GridAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridAccessibleCell(CGridCtrl *grid, int row, int col);

    // QAccessibleInterface
    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface: rows and columns of the data cells, from 0.
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface *table() const override;

    int row() const { return m_row; }
    int col() const { return m_col; }

private:
    QPointer<CGridCtrl> m_grid;
    int m_row;
    int m_col;
};
