/*
 * Presents a CGridCtrl to Qt's accessibility as a table with cell objects made on demand.
 * Internally cells use grid coordinates, where row 0 and column 0 are headers; the table interface
 * counts data cells from 0, so its methods add or subtract 1 at the border. gridCell() is the one
 * place that makes cells: it registers them with Qt and remembers their ids in m_cells.
 * modelChange() and the destructor delete them through those ids. install() has to run before Qt
 * can build this interface for a grid.
 */
#include "GridAccessible.h"

#include "CGridCtrl.h"
#include "GridAccessibleCell.h"

#include <QHeaderView>
#include <QWidget>
#include <algorithm>

namespace {

// Qt tries the factories with the object's class name and then those of its base classes, so a
// class derived from CGridCtrl arrives here too. A null result lets Qt go on looking.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("CGridCtrl"))
        if (auto *grid = qobject_cast<CGridCtrl *>(object))
            return new GridAccessible(grid);
    return nullptr;
}

qint64 cellKey(int row, int col)
{
    // The row fills the upper 32 bits and the column the lower: row 1, column 2 gives 4294967298.
    // The cast to quint32 keeps a column's sign from spreading into the row.
    return qint64(row) << 32 | quint32(col);
}

} // namespace

GridAccessible::GridAccessible(CGridCtrl *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // The cells are registered with Qt in their own right, so they would outlive the table if they
    // were not deleted here.
    forgetCells();
}

void GridAccessible::install()
{
    // A local static is initialised once, so further calls leave the factory list alone.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

CGridCtrl *GridAccessible::grid() const
{
    return static_cast<CGridCtrl *>(widget());
}

int GridAccessible::cellCount() const
{
    return grid()->RowCount() * grid()->ColumnCount();
}

QAccessibleInterface *GridAccessible::gridCell(int row, int col) const
{
    if (!grid()->IsCellInGrid(row, col))
        return nullptr;
    const qint64 key = cellKey(row, col);
    // An id of 0 means no entry. An id that Qt no longer knows falls through as well, and the new
    // cell's id replaces it.
    if (const QAccessible::Id id = m_cells.value(key))
        if (QAccessibleInterface *cell = QAccessible::accessibleInterface(id))
            return cell;
    auto *cell = new GridAccessibleCell(grid(), row, col);
    // Registration hands the cell to Qt's cache, so from here on it is deleted by id, not with
    // delete.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *GridAccessible::editorContainer() const
{
    QWidget *editor = grid()->cellEditor();
    return editor ? QAccessible::queryAccessibleInterface(editor->parentWidget()) : nullptr;
}

void GridAccessible::forgetCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

int GridAccessible::childCount() const
{
    return cellCount() + (grid()->cellEditor() ? 1 : 0);
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    const int columns = grid()->ColumnCount();
    // Also guards the division below against a grid without columns.
    if (index < 0 || columns == 0)
        return nullptr;
    // In a grid of 3 rows and 4 columns, child 6 is row 1, column 2, and child 12, one past the
    // cells, is the editor's container.
    if (index < cellCount())
        return gridCell(index / columns, index % columns);
    return index == cellCount() ? editorContainer() : nullptr;
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // No grid cell reports the Client role, so this branch takes just plain widgets. They are
    // compared by their object, not by interface pointer.
    if (child->role() == QAccessible::Client) {
        const QAccessibleInterface *container = editorContainer();
        return container && container->object() == child->object() ? cellCount() : -1;
    }
    const auto *cell = dynamic_cast<const GridAccessibleCell *>(child);
    // A cell of another grid, or one outside the present shape, has no index here.
    if (!cell || cell->parent() != this || !grid()->IsCellInGrid(cell->row(), cell->col()))
        return -1;
    return cell->row() * grid()->ColumnCount() + cell->col();
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    CGridCtrl *g = grid();
    const QPoint global(x, y);
    // The editor lies over the cells, so it is tested first. The answer is its container, which is
    // the direct child; the editor is found below that.
    if (QWidget *editor = g->cellEditor(); editor && editor->rect().contains(editor->mapFromGlobal(global)))
        return editorContainer();
    // The header row, the row headers, then the data cells.
    const QPoint inView = g->viewport()->mapFromGlobal(global);
    // The view counts data rows and columns from 0 and gives -1 for none, hence the + 1 in the
    // gridCell() calls below.
    const int row = g->rowAt(inView.y());
    const int col = g->columnAt(inView.x());
    const bool inHeaderRow = inView.y() < 0 && g->horizontalHeader()->geometry().contains(g->mapFromGlobal(global));
    const bool inRowHeader = inView.x() < 0 && g->verticalHeader()->geometry().contains(g->mapFromGlobal(global));
    if (inHeaderRow && col >= 0)
        return gridCell(0, col + 1);
    if (inRowHeader && row >= 0)
        return gridCell(row + 1, 0);
    if (row >= 0 && col >= 0 && g->viewport()->rect().contains(inView))
        return gridCell(row + 1, col + 1);
    return nullptr;
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    // Focus goes to the editor itself, a grandchild of the table, not to its container.
    if (QWidget *editor = grid()->cellEditor(); editor && editor->hasFocus())
        return QAccessible::queryAccessibleInterface(editor);
    const CCellID focus = grid()->GetFocusCell();
    if (!grid()->hasFocus() || !focus.IsValid())
        return nullptr;
    return gridCell(focus.row, focus.col);
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The table interface is a second base with its own address, so the cast must happen before
    // the pointer becomes void.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *GridAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface *GridAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    // Without the sign check, -1 would turn into 0 and return a header as a data cell.
    return row >= 0 && column >= 0 ? gridCell(row + 1, column + 1) : nullptr;
}

int GridAccessible::selectedCellCount() const
{
    return grid()->SelectedCount();
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (CCellID c = grid()->NextSelectedCell(); c.IsValid(); c = grid()->NextSelectedCell(c))
        if (QAccessibleInterface *cell = gridCell(c.row, c.col))
            cells << cell;
    return cells;
}

QString GridAccessible::columnDescription(int column) const
{
    return grid()->CellText(0, column + 1);
}

QString GridAccessible::rowDescription(int row) const
{
    return grid()->CellText(row + 1, 0);
}

int GridAccessible::selectedColumnCount() const
{
    return int(selectedColumns().size());
}

int GridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

int GridAccessible::columnCount() const
{
    // The header column is not counted; the lower limit keeps an empty grid at 0 instead of -1.
    return std::max(grid()->ColumnCount() - 1, 0);
}

int GridAccessible::rowCount() const
{
    return std::max(grid()->RowCount() - 1, 0);
}

QList<int> GridAccessible::selectedColumns() const
{
    QList<int> columns;
    for (int c = 0; c < columnCount(); ++c)
        if (isColumnSelected(c))
            columns << c;
    return columns;
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    // Starts from the selected cells and keeps a row if all its data cells are selected. Comparing
    // with the last entry drops repeats, which relies on the cells arriving row by row.
    for (CCellID c = grid()->NextSelectedCell(); c.IsValid(); c = grid()->NextSelectedCell(c))
        if (isRowSelected(c.row - 1) && (rows.isEmpty() || rows.back() != c.row - 1))
            rows << c.row - 1;
    return rows;
}

bool GridAccessible::isColumnSelected(int column) const
{
    // Without data rows the loop would find nothing unselected and call the column selected.
    if (rowCount() == 0)
        return false;
    for (int r = 1; r <= rowCount(); ++r)
        if (!grid()->IsCellSelected(r, column + 1))
            return false;
    return true;
}

bool GridAccessible::isRowSelected(int row) const
{
    if (columnCount() == 0)
        return false;
    for (int c = 1; c <= columnCount(); ++c)
        if (!grid()->IsCellSelected(row + 1, c))
            return false;
    return true;
}

bool GridAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    grid()->SelectRow(row + 1, true);
    return true;
}

bool GridAccessible::selectColumn(int)
{
    // The grid selects whole rows only.
    return false;
}

bool GridAccessible::unselectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // Clears cell by cell, so the selection in other rows stays.
    for (int c = 1; c <= columnCount(); ++c)
        grid()->SetCellSelected(row + 1, c, false);
    return true;
}

bool GridAccessible::unselectColumn(int)
{
    return false;
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // Cells hold their places, not their contents; those past the new shape go.
    QHash<qint64, QAccessible::Id> kept;
    // The event is not read: each remembered cell is checked against the grid's present shape.
    // Those still inside keep their ids, so references held by a client stay good. Key 4294967298
    // splits back into row 1 and column 2.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int row = int(it.key() >> 32), col = int(quint32(it.key()));
        if (grid()->IsCellInGrid(row, col))
            kept.insert(it.key(), it.value());
        else
            QAccessible::deleteAccessibleInterface(it.value());
    }
    m_cells = kept;
}
