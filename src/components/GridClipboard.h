#pragma once

#include <QString>
#include <functional>

class CGridCtrl;

// The grid's clipboard: copy writes the selected cells' texts, each followed by a
// tab, rows separated by "\n", hidden (width 0) columns left out, so that a copied
// row pastes back into its columns. Paste splits lines at "\n" and cells at tabs
// (at commas in a text without a tab), trims the pieces and puts them in from the
// focus cell, else the first selected cell, else the top-left visible cell
// (column 1 moves to 2), skipping read-only and hidden cells. Cut copies, then
// empties every selected editable cell. Paste and cut change cells as typing does,
// one by one, so the owner hears of each and may refuse it.
class GridClipboard
{
public:
    // What the clipboard asks of the grid beyond its public operations.
    struct Edits
    {
        // Ends an edit in progress, storing what was typed.
        std::function<void()> finish;
        // Changes a cell the way typing does; true when its text changed.
        std::function<bool(int row, int col, const QString &text)> change;
    };

    GridClipboard(CGridCtrl &grid, Edits edits);

    QString selectionText() const;
    void copy() const;
    void paste();
    void cut();

private:
    CGridCtrl &m_grid;
    Edits m_edits;
};
