#pragma once

#include "UndoEntry.h"
#include "platform/CommandTarget.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

class ProgramSession;
class ViewAccess;

// Changing records from the main view: committing edited cells, blank rows and
// deletion, the clipboard, undo and redo. Every changed cell reaches the
// database through EndEdit (the grid's editFinished), one column of one record at
// a time; the histories hold what undo and redo put back.
class EditController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    EditController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~EditController() override;

    bool OnCommand(int id) override;

    // The grid's edit signals: the text a cell had when its editing began, and the
    // commit of its new text. Both return 0 (accepted).
    int BeginEdit(int row, int col);
    int EndEdit(int row, int col);
    QString editStartText() const { return m_editStartText; }

    // Blank rows and deletion.
    void AddBlankRow();        // 32773
    void AddBlankRows();       // 32827
    void DeleteSelectedRows(); // 32772
    void DeleteContextRow();   // 1027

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

    // Newest at the back.
    std::deque<UndoEntry> undoHistory;
    std::deque<UndoEntry> redoHistory;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishGridEdit();
    // Puts one entry's text back in its record and its cell; `back` receives the
    // entry that takes it back again. False when the record is gone.
    bool restoreEntry(const UndoEntry &e, UndoEntry &back);
    void notStored(int row, int col, const QString &storedText, const QString &reason);
    void changedMeanwhile(int row, int col, const QString &storedNow, bool changed);
    // A user who may only read the directory edits no cell: the status line says so.
    bool editRefused();
    // Runs a paste or a cut (change) inside one transaction: every cell it changes
    // is stored, or, when one cannot be, none is and the grid, the counters and the
    // histories are as before, with one box saying what failed. True when stored.
    bool writeGroup(const std::function<void()> &change);
    // Puts the cells a failed group changed back, newest first.
    void takeBackGroup();
    // A failed undo or redo: its cells and both histories as they were, a box
    // that says why, and the view told that the data source failed.
    void historyStepFailed(const QString &reason, const std::deque<UndoEntry> &undoBefore,
                           const std::deque<UndoEntry> &redoBefore);
    void showBlankCounter();

    ProgramSession &m_session;
    ViewAccess &m_view;
    QString m_editStartText;
    // A paste or cut is under way: its cells are one step for undo.
    bool m_batchEditActive = false;
    // The cells changed by the running group, so that a failure can put them back.
    struct GroupChange
    {
        int row;
        int col;
        QString before;
        bool madeRecord = false; // the change turned a blank row into a record
    };
    std::vector<GroupChange> m_groupChanges;
    // Why the running group cannot be stored; empty while it can.
    QString m_groupFailure;
    // Entries of the running undo or redo whose records other users changed or
    // deleted since (a directory on a server).
    int m_changedMeanwhile = 0;
};
