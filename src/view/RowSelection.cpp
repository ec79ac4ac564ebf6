/*
 * Selects and deselects rows of the grid and derives the command flags and the status line from
 * the result. The selection lives in the grid alone, so each question walks or tests its cells
 * afresh. SelectRowCells and DeselectRowCells change only the grid; SelectionUpdate must follow
 * before flags and status line match, which navigate, toggleRow and selectAll see to, but
 * clickRowHeader does not.
 */
#include "RowSelection.h"

#include "components/CGridCtrl.h"
#include "core/CommandStates.h"
#include "platform/ClipboardText.h"
#include "resources/CommandIds.h"
#include "resources/ViewTexts.h"

#include <QApplication>

// The status line function must not be empty: SelectionUpdate calls it without a test.
RowSelection::RowSelection(CGridCtrl &grid, CommandStates &flags, std::function<void(const QString &)> statusLine)
    : m_grid(grid)
    , m_flags(flags)
    , m_statusLine(std::move(statusLine))
{
}

bool RowSelection::ctrlHeld()
{
    return QApplication::keyboardModifiers() & Qt::ControlModifier;
}

bool RowSelection::IsRowSelected(int row) const
{
    // One selected cell is enough; column 0, the row header, does not count.
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        if (m_grid.IsCellSelected(row, c))
            return true;
    return false;
}

bool RowSelection::IsRowFullySelected(int row) const
{
    if (row < 1 || row >= m_grid.RowCount())
        return false;
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        if (!m_grid.IsCellSelected(row, c))
            return false;
    return true;
}

int RowSelection::firstSelectedRow() const
{
    const CCellID first = m_grid.NextSelectedCell(CCellID());
    return first.IsValid() ? first.row : -1;
}

int RowSelection::SelectedRowCount() const
{
    int rows = 0;
    int lastRow = -1;
    // Compares with the last row only, so it relies on the grid giving the selected cells row by
    // row.
    for (CCellID c = m_grid.NextSelectedCell(CCellID()); c.IsValid(); c = m_grid.NextSelectedCell(c))
        if (c.row != lastRow && c.row >= 1) {
            ++rows;
            lastRow = c.row;
        }
    return rows;
}

void RowSelection::SelectionUpdate()
{
    int n = 0;
    int cells = 0;
    int r = -1;
    int lastRow = -1;
    for (CCellID c = m_grid.NextSelectedCell(CCellID()); c.IsValid(); c = m_grid.NextSelectedCell(c)) {
        if (c.row < 1)
            continue;
        if (r < 0)
            r = c.row;
        if (c.row != lastRow) {
            ++n;
            lastRow = c.row;
        }
        // Column 1 is selected along with a row but left out of the number shown to the user.
        if (c.col >= 2)
            ++cells;
    }

    auto &flags = m_flags;
    const int rows = m_grid.RowCount();
    // With a single row below the header, or none, these four flags keep their state. Otherwise
    // they need exactly one selected row: in a grid of 5 rows, row 4 is the last and turns off
    // NextRow and LastRow.
    if (rows > 2) {
        const bool one = n == 1;
        const bool notFirst = one && r != 1;
        const bool notLast = one && r != rows - 1;
        flags.set(CommandStates::FirstRow, notFirst);
        flags.set(CommandStates::PrevRow, notFirst);
        flags.set(CommandStates::NextRow, notLast);
        flags.set(CommandStates::LastRow, notLast);
    }
    flags.set(CommandStates::Cut, n > 0);
    flags.set(CommandStates::Copy, n > 0);
    flags.set(CommandStates::DeleteRows, n > 0);
    flags.set(CommandStates::Paste, n > 0 && ClipboardText::available());

    // With 10 columns a full row has 8 counted cells, columns 2 to 9.
    if (n == 0)
        m_statusLine(ViewTexts::SelectionCleared);
    else if (n == 1 && cells == m_grid.ColumnCount() - 2)
        m_statusLine(ViewTexts::RowSelected.arg(r));
    else if (n == 1)
        m_statusLine(ViewTexts::CellsInRow.arg(cells).arg(r));
    else {
        // Russian takes the singular after 21 or 101, but the plural after 11 or 111.
        const bool singular = n % 10 == 1 && n % 100 != 11;
        m_statusLine(
            ViewTexts::CellsInRows.arg(cells).arg(n).arg(singular ? ViewTexts::RowSingular : ViewTexts::RowPlural));
    }
}

void RowSelection::SelectRowCells(int row, bool add, bool moveFocus)
{
    if (row < 0 || row >= m_grid.RowCount())
        return;
    if (!add)
        m_grid.ClearSelection();
    // The focus keeps its column, except when there is none or its cell is being edited; then it
    // goes to column 2.
    if (moveFocus) {
        const CCellID focus = m_grid.GetFocusCell();
        if (focus.IsValid() && !m_grid.IsCellBeingEdited(focus.row, focus.col))
            m_grid.MoveFocusTo(row, focus.col);
        else
            m_grid.MoveFocusTo(row, 2);
        const CCellID now = m_grid.GetFocusCell();
        m_grid.ScrollToCell(now.row, now.col);
    }
    // Comes after the focus move, so the whole row is selected whatever that move did to the
    // selection.
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        m_grid.SetCellSelected(row, c, true);
    m_grid.Refresh();
}

void RowSelection::DeselectRowCells(int row)
{
    // Starts at column 0, unlike the selecting, so a selected header cell is cleared too.
    for (int c = 0; c < m_grid.ColumnCount(); ++c)
        if (m_grid.IsCellSelected(row, c))
            m_grid.SetCellSelected(row, c, false);
    m_grid.Refresh();
}

void RowSelection::navigate(int id)
{
    // With nothing selected r is -1, so NextRow gives 0 and PrevRow -2, and neither selects a row.
    // A target past the last row is turned away by SelectRowCells.
    const int r = firstSelectedRow();
    int target = -1;
    switch (id) {
    case Cmd::NextRow: target = r + 1; break;
    case Cmd::PrevRow: target = r - 1; break;
    case Cmd::FirstRow: target = 1; break;
    case Cmd::LastRow: target = m_grid.RowCount() - 1; break;
    }
    if (target >= 1)
        SelectRowCells(target, false, true);
    SelectionUpdate();
}

void RowSelection::selectAll()
{
    if (m_grid.RowCount() < 2)
        return;
    // Starts at column 2, so IsRowFullySelected, which also asks for column 1, need not hold
    // afterwards.
    m_grid.SelectRange(CCellRange(1, 2, m_grid.RowCount() - 1, m_grid.ColumnCount() - 1), false);
    SelectionUpdate();
}

void RowSelection::clickRowHeader(int row)
{
    if (row < 1 || row >= m_grid.RowCount())
        return;
    if (IsRowFullySelected(row)) {
        // Kept before the deselecting, so that the focus can be put back in the same cell.
        const CCellID focus = m_grid.GetFocusCell();
        DeselectRowCells(row);
        if (focus.IsValid())
            m_grid.MoveFocusTo(focus.row, focus.col);
    } else {
        m_grid.MoveFocusTo(row, 2);
        SelectRowCells(row, ctrlHeld(), true);
    }
}

void RowSelection::toggleRow(int row)
{
    if (row < 1)
        return;
    if (IsRowFullySelected(row))
        DeselectRowCells(row);
    else
        SelectRowCells(row, ctrlHeld(), false);
    SelectionUpdate();
}
