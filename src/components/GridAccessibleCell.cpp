/*
 * Answers accessibility queries about one grid position by asking the grid each time, storing just
 * the grid pointer, row and column. Most answers start from isValid(), since the grid may shrink
 * or be destroyed while a client still holds the cell. The way up and to the header cells leads
 * through parent(), the grid's own table interface, whose child numbering the header lookups rely
 * on.
 */
#include "GridAccessibleCell.h"

#include "CGridCtrl.h"

#include <QWidget>
#include <QWindow>

GridAccessibleCell::GridAccessibleCell(CGridCtrl *grid, int row, int col) : m_grid(grid), m_row(row), m_col(col) {}

bool GridAccessibleCell::isValid() const
{
    // The QPointer turns null when the grid is destroyed, so this test comes before the grid is
    // asked.
    return m_grid && m_grid->IsCellInGrid(m_row, m_col);
}

QObject *GridAccessibleCell::object() const
{
    // A cell has no QObject of its own; clients reach it through its registered id.
    return nullptr;
}

QWindow *GridAccessibleCell::window() const
{
    return m_grid && m_grid->window() ? m_grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface *GridAccessibleCell::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *GridAccessibleCell::parent() const
{
    // Qt returns the same cached interface for the same grid, which GridAccessible::indexOfChild()
    // needs when it compares parents.
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
}

QAccessibleInterface *GridAccessibleCell::child(int) const
{
    return nullptr;
}

int GridAccessibleCell::childCount() const
{
    return 0;
}

int GridAccessibleCell::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString GridAccessibleCell::text(QAccessible::Text t) const
{
    // Name and value are both the displayed text; other kinds of text stay empty.
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
        return {};
    return m_grid->CellText(m_row, m_col);
}

void GridAccessibleCell::setText(QAccessible::Text, const QString &)
{
    // Cells are changed by editing them, with the owner's say.
}

QRect GridAccessibleCell::rect() const
{
    if (!isValid())
        return {};
    const QRect r = m_grid->CellRect(m_row, m_col);
    QWidget *shownIn = m_grid->CellWidget(m_row, m_col);
    if (!r.isValid() || !shownIn)
        return {};
    // The cell's rectangle is relative to the widget that shows it, so that widget does the
    // mapping to the screen.
    return QRect(shownIn->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role GridAccessibleCell::role() const
{
    // The corner also meets both header tests below, so it has to be tested first.
    if (m_row == 0 && m_col == 0)
        return QAccessible::Pane;
    if (m_row == 0)
        return QAccessible::ColumnHeader;
    if (m_col == 0)
        return QAccessible::RowHeader;
    return QAccessible::Cell;
}

QAccessible::State GridAccessibleCell::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    QWidget *shownIn = m_grid->CellWidget(m_row, m_col);
    const QRect r = m_grid->CellRect(m_row, m_col);
    // A column of width 0 and a cell scrolled out of its widget are reported alike.
    if (m_grid->ColumnWidth(m_col) <= 0 || !shownIn || !r.intersects(shownIn->rect())) {
        s.invisible = true;
        s.offscreen = true;
    }
    // Headers and the corner carry no more than the visibility flags; they are neither focusable
    // nor selectable.
    if (role() != QAccessible::Cell)
        return s;
    s.focusable = true;
    s.selectable = true;
    s.multiSelectable = true;
    s.selected = m_grid->IsCellSelected(m_row, m_col);
    s.readOnly = !m_grid->IsCellEditable(m_row, m_col);
    s.editable = !s.readOnly;
    // While the cell is edited, the editor has the focus, not the cell.
    s.focused = m_grid->hasFocus() && m_grid->GetFocusCell() == CCellID(m_row, m_col);
    return s;
}

void *GridAccessibleCell::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
}

bool GridAccessibleCell::isSelected() const
{
    return isValid() && m_grid->IsCellSelected(m_row, m_col);
}

QList<QAccessibleInterface *> GridAccessibleCell::columnHeaderCells() const
{
    QList<QAccessibleInterface *> cells;
    if (QAccessibleInterface *grid = table(); grid && m_row > 0)
        if (QAccessibleInterface *header = grid->child(m_col))
            cells << header;
    return cells;
}

QList<QAccessibleInterface *> GridAccessibleCell::rowHeaderCells() const
{
    QList<QAccessibleInterface *> cells;
    if (QAccessibleInterface *grid = table(); grid && m_col > 0 && m_grid)
        if (QAccessibleInterface *header = grid->child(m_row * m_grid->ColumnCount()))
            cells << header;
    return cells;
}

int GridAccessibleCell::columnIndex() const
{
    // Grid column 1 is data column 0; a row header gives -1.
    return m_col - 1;
}

int GridAccessibleCell::rowIndex() const
{
    return m_row - 1;
}

int GridAccessibleCell::columnExtent() const
{
    return 1;
}

int GridAccessibleCell::rowExtent() const
{
    return 1;
}

QAccessibleInterface *GridAccessibleCell::table() const
{
    return parent();
}
