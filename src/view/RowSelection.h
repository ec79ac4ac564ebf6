#pragma once

#include <QString>
#include <functional>

class CGridCtrl;
class CommandStates;

// The rows the user selects in the grid: whole rows by the row header, the
// commands that move a one-row selection, "select all", and what the status line
// and the command states say of a selection.
class RowSelection
{
public:
    RowSelection(CGridCtrl &grid, CommandStates &flags, std::function<void(const QString &)> statusLine);

    bool IsRowSelected(int row) const;
    bool IsRowFullySelected(int row) const;
    int firstSelectedRow() const;
    int SelectedRowCount() const;
    // The command states and the status line after the selection changed.
    void SelectionUpdate();
    // Selects the data cells of `row`, after clearing the selection unless `add`;
    // `moveFocus` takes the focus (and the view) to the row.
    void SelectRowCells(int row, bool add, bool moveFocus);
    void DeselectRowCells(int row);
    // A click on a row's header: selects the row, or takes it out of the
    // selection when it is wholly selected (Ctrl adds to the selection).
    void clickRowHeader(int row);
    // The row under the context menu into the selection, or out of it.
    void toggleRow(int row);
    // First, previous, next or last row by command id.
    void navigate(int id);
    void selectAll();

    // Whether Ctrl is held now: a click or the context menu adds to the selection.
    static bool ctrlHeld();

private:
    CGridCtrl &m_grid;
    CommandStates &m_flags;
    std::function<void(const QString &)> m_statusLine;
};
