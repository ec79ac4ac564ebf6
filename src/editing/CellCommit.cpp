// Committing an edited cell: every change of a cell's text reaches the database
// here, one column of one record at a time.
#include "CellCommit.h"

#include "EditSupport.h"
#include "GroupWrite.h"
#include "UndoStack.h"
#include "components/CGridCtrl.h"
#include "core/CleaningRule.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "platform/MessageBoxes.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"

using namespace EditSupport;

CellCommit::CellCommit(ProgramSession &session, ViewAccess &view, GroupWrite &group, UndoStack &history)
    : m_session(session)
    , m_view(view)
    , m_group(group)
    , m_history(history)
{
}

int CellCommit::BeginEdit(int row, int col)
{
    m_editStartText = m_view.grid().CellText(row, col);
    return 0;
}

bool CellCommit::editRefused()
{
    if (m_session.commandStates.editingAllowed())
        return false;
    m_view.SetStatusLine(m_view.store().connectionLost() ? ServerTexts::ShownWhileAway : ServerTexts::ReadOnly);
    return true;
}

int CellCommit::EndEdit(int row, int col)
{
    CGridCtrl &grid = m_view.grid();
    const QString storedText = m_editStartText;
    m_editStartText.clear();
    if (row < 1 || row >= grid.RowCount() || col < 2 || col >= grid.ColumnCount())
        return 0;

    int id = grid.CellText(row, 1).toInt();
    if (m_group.active()) {
        // A group that already failed stores nothing more: it is taken back whole.
        if (m_group.failed()) {
            grid.SetCellText(row, col, storedText);
            return 0;
        }
        m_group.noteChange(row, col, storedText);
    }

    const QString shown = grid.CellText(row, col);
    QString text = shown;
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    ApplyCleaningRule(text);
    // Typing and paste have put the text in the cell already: it is set again
    // only when the cleaning changed it.
    if (text != shown || !(grid.CellState(row, col) & GVIS_MODIFIED))
        grid.SetCellText(row, col, text);

    try {
        if (!store(row, col, text, storedText, id))
            return 0;
    } catch (const DataSourceError &e) {
        notStored(row, col, storedText, e.message());
        m_view.dataSourceFailed();
        return 0;
    }
    // The cells changed above repaint themselves.
    recordForUndo(id, col, storedText, text);
    return 0;
}

bool CellCommit::store(int row, int col, const QString &text, const QString &storedText, int &id)
{
    CGridCtrl &grid = m_view.grid();
    DirectoryStore &set = m_view.store();
    auto &st = m_session;
    if (id > 0) {
        if (!set.connectStore()) {
            notStored(row, col, storedText, Texts::NoConnection);
            return false;
        }
        // The record by its key: written at once where it is, not read first,
        // and only while it still holds the text the edit started from (where
        // other users write too).
        using Outcome = DirectoryStore::Outcome;
        const DirectoryStore::WriteResult result = set.updateField(id, col, text, storedText);
        if (result.stored()) {
            m_view.SetStatusLine(EditTexts::RecordUpdated);
        } else if (result.outcome != Outcome::NoRecord) {
            const bool changed = result.outcome == Outcome::ChangedMeanwhile;
            changedMeanwhile(row, col, changed ? result.storedNow : storedText, changed);
            return false;
        } else if (MessageBoxes::question(m_view.widget(), EditTexts::RecordGoneCaption, EditTexts::RecordGoneQuestion,
                                          QMessageBox::NoIcon)) {
            id = set.insertRecord(col, text);
            if (id < 0) {
                notStored(row, col, storedText, Texts::NoConnection);
                return false;
            }
            grid.SetCellText(row, 1, QString::number(id));
        }
        // No: nothing is written and the cell keeps what was typed, as asked.
        return true;
    }
    id = set.insertRecord(col, text);
    if (id < 0) {
        notStored(row, col, storedText, Texts::NoConnection);
        return false;
    }
    // The row is a record row from now on: its colour and its key.
    m_view.makeRecordRow(row);
    grid.SetCellText(row, 1, QString::number(id));
    if (m_group.active())
        m_group.lastChange().madeRecord = true;
    m_view.SetStatusLine(EditTexts::RecordAdded);
    st.addRecords(1);
    m_view.addShownRecords(1);
    st.addBlankRows(-1);
    m_view.CountRefresh();
    return true;
}

void CellCommit::recordForUndo(int id, int col, const QString &storedText, const QString &text)
{
    UndoEntry entry;
    entry.ID = id;
    entry.column = col;
    entry.text = storedText;
    ApplyCleaningRule(entry.text);
    entry.after = text;
    const bool single = !m_group.active();
    m_history.record(entry, single);
    if (single) {
        m_session.commandStates.set(CommandStates::Redo, false);
        m_session.commandStates.set(CommandStates::Undo, true);
    }
}

// A change that cannot be stored is taken back in the grid and reported, so the
// grid never shows a text the database does not hold; nothing is recorded.
void CellCommit::notStored(int row, int col, const QString &storedText, const QString &reason)
{
    CGridCtrl &grid = m_view.grid();
    grid.SetCellText(row, col, storedText);
    grid.Refresh();
    if (m_group.active()) {
        // The group reports once, when it is taken back.
        m_group.fail(reason);
        return;
    }
    MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption, EditTexts::NotStored.arg(reason));
}

// Another user changed or deleted the record since the edit began: nothing is
// written over their change. The cell shows what is stored now (a deleted
// record's row goes when their change arrives) and nothing is recorded; a group
// is taken back whole, with one box for all of it.
void CellCommit::changedMeanwhile(int row, int col, const QString &storedNow, bool changed)
{
    CGridCtrl &grid = m_view.grid();
    if (m_group.active()) {
        if (m_group.hasChanges())
            m_group.lastChange().before = storedNow;
        grid.SetCellText(row, col, storedNow);
        m_group.fail(ServerTexts::GroupChangedMeanwhile);
        return;
    }
    grid.SetCellText(row, col, storedNow);
    grid.Refresh();
    MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption,
                           changed ? ServerTexts::ChangedMeanwhile : ServerTexts::DeletedMeanwhile);
}
