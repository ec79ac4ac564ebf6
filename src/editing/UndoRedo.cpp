// Undo and redo: each moves one group of single-cell changes from one history to
// the other, putting the texts back in the grid and in the database.
#include "EditController.h"

#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/WriteTransaction.h"
#include "platform/MessageBoxes.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

using namespace EditSupport;

// An entry whose record is no longer in the table (deleted behind the program's
// back, or kept only in the grid after the user declined to store it again) cannot
// be put back: it is dropped, the rest of its group is still undone or redone, and
// the status line says how many were dropped. Nothing is ever written to another
// record. A group is written in one transaction: when one of its cells cannot be
// stored, none is, and the cells and both histories are as they were.

bool EditController::restoreEntry(const UndoEntry &e, UndoEntry &back)
{
    CGridCtrl &grid = m_view.grid();
    DirectoryStore &set = m_view.store();
    const int row = FindRowById(e.ID);
    // Where other users write, a record may have left the rows shown (their
    // change took it out of the query): it is put back all the same.
    if (row < 0 && !set.sharedWithOthers())
        return false;
    // The record by its key, written where it is, and only while it holds what
    // this change stored: a record that is gone, or that another user changed
    // since, takes no write, and its cell shows what is stored now.
    using Outcome = DirectoryStore::Outcome;
    const DirectoryStore::WriteResult result = set.updateField(e.ID, e.column, e.text, e.after);
    if (!result.stored()) {
        if (result.outcome != Outcome::NoRecord) {
            ++m_changedMeanwhile;
            if (result.outcome == Outcome::ChangedMeanwhile && row >= 0)
                grid.SetCellText(row, e.column, result.storedNow);
        }
        return false;
    }
    back = e;
    back.text = row >= 0 ? grid.CellText(row, e.column) : e.after;
    back.after = e.text;
    if (row >= 0) {
        m_groupChanges.push_back({row, e.column, back.text});
        grid.SetCellText(row, e.column, e.text);
    }
    return true;
}

void EditController::historyStepFailed(const QString &reason, const std::deque<UndoEntry> &undoBefore,
                                       const std::deque<UndoEntry> &redoBefore)
{
    takeBackGroup();
    undoHistory = undoBefore;
    redoHistory = redoBefore;
    MessageBoxes::appBox(m_view.widget(), reason, QMessageBox::Critical);
    // Nothing of the group was stored: no record of it was changed meanwhile either.
    m_changedMeanwhile = 0;
    m_view.dataSourceFailed();
}

void EditController::Undo()
{
    auto &st = m_session;
    auto &flags = st.commandStates;
    if (!flags.on(CommandStates::Undo) || undoHistory.empty())
        return;
    finishGridEdit();
    if (undoHistory.empty())
        return;
    WaitCursor wait;
    m_view.SetStatusLine(EditTexts::Undoing);
    DirectoryStore &set = m_view.store();
    int skipped = 0;
    const std::deque<UndoEntry> undoBefore = undoHistory;
    const std::deque<UndoEntry> redoBefore = redoHistory;
    m_groupChanges.clear();
    m_changedMeanwhile = 0;
    {
        try {
            if (!set.connectStore()) {
                MessageBoxes::appBox(m_view.widget(), Texts::NoConnection);
                m_view.SetStatusLine(Texts::Ready);
                return;
            }
            WriteTransaction transaction(set);
            ProgressStrip progress(m_view, int(undoHistory.size()));
            // Redo needs the group's end on the first entry it receives.
            bool groupEndPending = false;
            bool first = true;
            while (!undoHistory.empty()) {
                const UndoEntry e = undoHistory.back();
                if (!first && e.groupEnd)
                    break;
                first = false;
                UndoEntry back;
                if (!restoreEntry(e, back)) {
                    ++skipped;
                    groupEndPending = groupEndPending || e.groupEnd;
                } else {
                    back.groupEnd = e.groupEnd || groupEndPending;
                    groupEndPending = false;
                    redoHistory.push_back(back);
                }
                undoHistory.pop_back();
                progress.step();
            }
            transaction.commit();
        } catch (const DataSourceError &e) {
            historyStepFailed(e.message(), undoBefore, redoBefore);
            skipped = 0;
        }
        m_groupChanges.clear();
    }
    skipped -= m_changedMeanwhile;
    // The cells put back repaint themselves.
    flags.set(CommandStates::Redo, !redoHistory.empty());
    flags.set(CommandStates::Undo, !undoHistory.empty());
    m_view.SetStatusLine(skipped ? EditTexts::UndoSkipped.arg(skipped) : Texts::Ready);
    if (m_changedMeanwhile > 0)
        MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption,
                               ServerTexts::HistoryChangedMeanwhile.arg(m_changedMeanwhile).arg(ServerTexts::NotUndone));
}

void EditController::Redo()
{
    auto &st = m_session;
    auto &flags = st.commandStates;
    if (!flags.on(CommandStates::Redo) || redoHistory.empty())
        return;
    finishGridEdit();
    if (redoHistory.empty())
        return;
    WaitCursor wait;
    DirectoryStore &set = m_view.store();
    int skipped = 0;
    const std::deque<UndoEntry> undoBefore = undoHistory;
    const std::deque<UndoEntry> redoBefore = redoHistory;
    m_groupChanges.clear();
    m_changedMeanwhile = 0;
    {
        ProgressStrip progress(m_view, int(redoHistory.size()));
        try {
            if (!set.connectStore()) {
                MessageBoxes::appBox(m_view.widget(), Texts::NoConnection);
                m_view.SetStatusLine(Texts::Ready);
                return;
            }
            WriteTransaction transaction(set);
            int moved = 0;
            while (!redoHistory.empty()) {
                const UndoEntry e = redoHistory.back();
                UndoEntry back;
                if (!restoreEntry(e, back)) {
                    ++skipped;
                    // The group's end is dropped: its newest surviving member ends it.
                    if (e.groupEnd && moved > 0)
                        undoHistory.back().groupEnd = true;
                } else {
                    undoHistory.push_back(back);
                    ++moved;
                }
                redoHistory.pop_back();
                progress.step();
                if (e.groupEnd)
                    break;
            }
            transaction.commit();
        } catch (const DataSourceError &e) {
            historyStepFailed(e.message(), undoBefore, redoBefore);
            skipped = 0;
        }
        m_groupChanges.clear();
    }
    skipped -= m_changedMeanwhile;
    // The cells put back repaint themselves.
    flags.set(CommandStates::Undo, !undoHistory.empty());
    flags.set(CommandStates::Redo, !redoHistory.empty());
    m_view.SetStatusLine(skipped ? EditTexts::RedoSkipped.arg(skipped) : Texts::Ready);
    if (m_changedMeanwhile > 0)
        MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption,
                               ServerTexts::HistoryChangedMeanwhile.arg(m_changedMeanwhile).arg(ServerTexts::NotRedone));
}
