// Blank rows, through which new records are entered, and the two ways rows leave
// the grid: the selection, or the row under the context menu.
#include "BlankRows.h"

#include "CRowDlg.h"
#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "platform/ClipboardText.h"
#include "platform/MessageBoxes.h"

#include <QList>

using namespace EditSupport;

// Both references are kept, not copied, so the session and the view must outlive this object.
BlankRows::BlankRows(ProgramSession &session, ViewAccess &view) : m_session(session), m_view(view) {}

// Grows the grid by one row at the bottom and brings the counter, selection and command states in
// line with it. The directory is not touched: the row becomes a record when CellCommit stores its
// first cell.
void BlankRows::AddBlankRow()
{
    auto &st = m_session;
    auto &flags = st.commandStates;
    if (!flags.on(CommandStates::AddRows))
        return;
    if (st.blankRowCount() >= BlankRowLimit) {
        MessageBoxes::appBox(m_view.widget(), EditTexts::BlankLimitOne);
        flags.set(CommandStates::AddRows, false);
        return;
    }
    // An edit still open may store its text and turn a blank row into a record row, which lowers
    // the blank count; it must end before the count is used below.
    finishGridEdit(m_view.grid());
    CGridCtrl &grid = m_view.grid();
    // Rows are numbered from 0, so the old row count is the index of the new last row: a grid of
    // 11 rows gets row 11.
    const int r = grid.RowCount();
    grid.SetRowCount(r + 1);
    m_view.FillBlankRow(r);
    m_view.SelectRowCells(r, false, true);
    // Tested before the count is raised, while zero still means that this is the first blank row.
    if (st.blankRowCount() == 0)
        m_view.setBlankCounterShown(true);
    st.addBlankRows(1);
    grid.setFocus();
    m_view.CountRefresh();
    flags.set(CommandStates::AddRows, st.blankRowCount() < BlankRowLimit);
    flags.set(CommandStates::DeleteRows, true);
    flags.set(CommandStates::Paste, ClipboardText::available());
    m_view.SetStatusLine(EditTexts::BlankRowAdded);
}

void BlankRows::AddBlankRows()
{
    auto &st = m_session;
    auto &flags = st.commandStates;
    if (!flags.on(CommandStates::AddRows))
        return;
    if (st.blankRowCount() >= BlankRowLimit) {
        MessageBoxes::appBox(m_view.widget(), EditTexts::BlankLimitMany);
        flags.set(CommandStates::AddRows, false);
        return;
    }
    finishGridEdit(m_view.grid());
    CRowDlg dlg(m_session, m_view.widget());
    // An accepted 0 is valid input for the dialog, so it is caught here and leaves the grid as it
    // was.
    if (dlg.exec() != QDialog::Accepted || dlg.newRowCount <= 0)
        return;
    const int n = dlg.newRowCount;
    if (st.blankRowCount() == 0)
        m_view.setBlankCounterShown(true);
    st.addBlankRows(n);
    CGridCtrl &grid = m_view.grid();
    grid.setFocus();
    // With 11 rows and n = 3, first is 11, rows 11 to 13 are filled, and row 13, the last one,
    // ends up selected.
    const int first = grid.RowCount();
    grid.SetRowCount(first + n);
    for (int r = first + n - 1; r >= first; --r)
        m_view.FillBlankRow(r);
    m_view.SelectRowCells(first + n - 1, false, true);
    m_view.CountRefresh();
    flags.set(CommandStates::DeleteRows, true);
    m_view.SetStatusLine(EditTexts::BlankRowsAdded.arg(n));
    flags.set(CommandStates::Paste, ClipboardText::available());
    flags.set(CommandStates::AddRows, st.blankRowCount() < BlankRowLimit);
}

// Collects the selected rows, asks once if records are among them, then deletes row by row.
// Counters change with each row, so they stay right when the run stops halfway.
void BlankRows::DeleteSelectedRows()
{
    auto &st = m_session;
    if (!st.commandStates.on(CommandStates::DeleteRows))
        return;
    finishGridEdit(m_view.grid());
    CGridCtrl &grid = m_view.grid();

    // One entry per row holding a selected cell, in ascending order.
    struct Entry
    {
        int row;
        int id;
    };
    QList<Entry> entries;
    const int lastColumn = grid.ColumnCount() - 1;
    // Continuing from the last column of the row just found skips its other selected cells: cells
    // (3,2), (3,5) and (7,1) give rows 3 and 7. Row 0 is left out. Column 1 holds the record's
    // key; a blank text there converts to 0, which marks a blank row.
    for (CCellID c = grid.NextSelectedCell(CCellID()); c.IsValid();
         c = grid.NextSelectedCell(CCellID(c.row, lastColumn)))
        if (c.row >= 1)
            entries.append({c.row, grid.CellText(c.row, 1).toInt()});
    const int n = int(entries.size());
    if (n == 0)
        return;

    int records = 0;
    for (const Entry &e : entries)
        if (e.id > 0)
            ++records;
    // Blank rows go without a question. For 2 records and 3 blank rows the question names 2, and a
    // refusal keeps all 5 rows.
    if (records > 0
        && !MessageBoxes::question(m_view.widget(), EditTexts::DeleteCaption,
                                   EditTexts::DeleteRowsQuestion.arg(records)))
        return;
    // The question is answered with the ordinary pointer; the work waits.
    WaitCursor wait;

    DirectoryStore &set = m_view.store();
    int removed = 0;
    bool failed = false;
    {
        ProgressStrip progress(m_view, n);
        // Blank rows live in the grid only; the table is needed for records alone.
        bool ready = true;
        // Connecting comes before the first removal, so a failure here leaves the whole selection
        // in place, blank rows included.
        if (records > 0) {
            try {
                ready = set.connectStore();
            } catch (const DataSourceError &e) {
                MessageBoxes::appBox(m_view.widget(), e.message(), QMessageBox::Critical);
                m_view.dataSourceFailed();
                return;
            }
            if (!ready) {
                MessageBoxes::appBox(m_view.widget(), Texts::NoConnection);
                return;
            }
        }
        try {
            // Bottom-up, so the rows still to come keep their numbers.
            for (int i = n - 1; i >= 0; --i) {
                const Entry &e = entries[i];
                progress.step();
                // The record goes before its grid row: if deleteRecord throws, this row and those
                // above it stay. With rows 3, 5 and 8 and a failure at 5, only row 8 is gone and
                // removed is 1.
                if (e.id > 0) {
                    // A record someone else has deleted is gone already.
                    set.deleteRecord(e.id);
                    m_view.addShownRecords(-1);
                    st.addRecords(-1);
                } else {
                    st.addBlankRows(-1);
                }
                grid.RemoveRow(e.row);
                ++removed;
            }
        } catch (const DataSourceError &e) {
            MessageBoxes::appBox(m_view.widget(), e.message(), QMessageBox::Critical);
            failed = true;
        }
    }
    m_view.SetStatusLine(EditTexts::RowsDeleted.arg(removed));
    grid.Refresh();
    m_view.CountRefresh();
    if (st.blankRowCount() > 0)
        m_view.setBlankCounterShown(true);
    if (failed)
        m_view.dataSourceFailed();
}

// Deletes one row, asking first even when it is blank. The row number is checked against the grid,
// since the context row may be the heading or none at all.
void BlankRows::DeleteContextRow()
{
    auto &st = m_session;
    CGridCtrl &grid = m_view.grid();
    const int row = m_view.contextRow();
    if (!st.commandStates.on(CommandStates::DeleteRows) || row < 1 || row >= grid.RowCount())
        return;
    finishGridEdit(m_view.grid());
    if (!MessageBoxes::question(m_view.widget(), EditTexts::DeleteCaption, EditTexts::DeleteRowQuestion.arg(row)))
        return;

    // Read after the edit has ended, because storing that edit may have just given a blank row its
    // key.
    const int id = grid.CellText(row, 1).toInt();
    if (id > 0) {
        DirectoryStore &set = m_view.store();
        // A record that could not be deleted keeps its row, so the grid does not
        // claim a deletion that did not happen.
        try {
            if (!set.connectStore()) {
                MessageBoxes::appBox(m_view.widget(), Texts::NoConnection);
                return;
            }
            // Any outcome but Stored is reported, yet the row is still removed and both record
            // counters drop; only an exception or a missing connection keeps it.
            if (set.deleteRecord(id) != DirectoryStore::Outcome::Stored)
                MessageBoxes::appBox(m_view.widget(), EditTexts::AlreadyDeleted);
        } catch (const DataSourceError &e) {
            MessageBoxes::appBox(m_view.widget(), e.message(), QMessageBox::Critical);
            m_view.dataSourceFailed();
            return;
        }
        m_view.addShownRecords(-1);
        st.addRecords(-1);
    } else {
        st.addBlankRows(-1);
    }
    grid.RemoveRow(row);
    grid.Refresh();
    m_view.SelectionUpdate();
    m_view.CountRefresh();
    m_view.SetStatusLine(EditTexts::RowDeleted);
}
