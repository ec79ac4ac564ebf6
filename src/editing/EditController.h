#pragma once

#include "BlankRows.h"
#include "CellCommit.h"
#include "GroupWrite.h"
#include "UndoStack.h"
#include "platform/CommandTarget.h"

#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>

class ProgramSession;
class ViewAccess;

// Changing records from the main view: the editing commands and the keys that
// run them. Its collaborators do the work: every changed cell reaches the
// directory through the cell commit (the grid's editFinished), one field of one
// record at a time; a paste, a cut, an undo or a redo is one group write; the
// undo stack holds what undo and redo put back; blank rows and deletion have
// their own.
class EditController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    EditController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~EditController() override;

    bool OnCommand(int id) override;

    QString editStartText() const { return m_commit.editStartText(); }

    // Clipboard, undo and redo.
    void Copy();  // 57634
    void Cut();   // 57635
    void Paste(); // 57637
    void Undo();  // 57643
    void Redo();  // 57644

    // The first data row showing the record `id` in column 1; -1 if none.
    int FindRowById(int id) const;
    // The rows changed as a whole (a count refresh): nothing can be undone or redone.
    void clearHistories();
    const UndoStack &history() const { return m_history; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs a paste or a cut (change) as one group write: every cell it changes is
    // stored, or, when one cannot be, none is and the grid, the counters and the
    // histories are as before, with one box saying what failed. True when stored.
    bool writeGroup(const std::function<void()> &change);
    // A paste or a cut was stored whole: it is one step for undo, and redo has
    // nothing left to do.
    void groupStored();
    // The one body of undo and redo.
    void historyStep(UndoStack::Direction direction);
    // Puts one entry's text back in its record and its cell; `back` receives the
    // entry that takes it back again. False when the record is gone.
    bool restoreEntry(const UndoEntry &e, UndoEntry &back);
    // A failed undo or redo: its cells and both histories as they were, a box
    // that says why, and the view told that the data source failed.
    void historyStepFailed(const QString &reason, UndoStack::Snapshot before);

    ProgramSession &m_session;
    ViewAccess &m_view;
    UndoStack m_history;
    GroupWrite m_group;
    CellCommit m_commit;
    BlankRows m_blankRows;
    // Entries of the running undo or redo whose records other users changed or
    // deleted since.
    int m_changedMeanwhile = 0;
    // The rows of the records the running undo or redo has looked for (-1: not shown).
    std::unordered_map<int, int> m_rowsOfRecords;
};
