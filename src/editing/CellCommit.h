#pragma once

#include <QString>

class GroupWrite;
class ProgramSession;
class UndoStack;
class ViewAccess;

// Every change of a cell's text reaches the directory here, one field of one
// record at a time: the grid tells when an edit begins (the text the user starts
// from) and ends (the text to store). A stored change is recorded for undo; a
// change that cannot be stored is taken back in the grid and reported, so the
// grid never shows a text the directory does not hold.
class CellCommit
{
public:
    CellCommit(ProgramSession &session, ViewAccess &view, GroupWrite &group, UndoStack &history);

    // Both return 0 (accepted), as the grid expects.
    int BeginEdit(int row, int col);
    int EndEdit(int row, int col);
    QString editStartText() const { return m_editStartText; }
    // A user who may only read the directory edits no cell: the status line says so.
    bool editRefused();

private:
    // Stores the trimmed, cleaned `text` for `row`; false when it was not stored
    // (the cell then shows what it should and the reason is told or noted).
    bool store(int row, int col, const QString &text, const QString &storedText, int &id);
    void notStored(int row, int col, const QString &storedText, const QString &reason);
    void changedMeanwhile(int row, int col, const QString &storedNow, bool changed);
    void recordForUndo(int id, int col, const QString &storedText, const QString &text);

    ProgramSession &m_session;
    ViewAccess &m_view;
    GroupWrite &m_group;
    UndoStack &m_history;
    QString m_editStartText;
};
