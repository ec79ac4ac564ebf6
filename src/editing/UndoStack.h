#pragma once

#include "UndoEntry.h"

#include <deque>
#include <functional>

// The two histories of single-cell changes: undo takes the newest group of the
// undo history back and hands it to the redo history, redo the other way round.
// A group is a single edit, a paste or a cut; its newest entry in the undo history
// carries groupEnd, and so does, in the redo history, the entry redo reaches last.
class UndoStack
{
public:
    enum class Direction { Undo, Redo };

    // Newest at the back.
    const std::deque<UndoEntry> &undoEntries() const { return m_undo; }
    const std::deque<UndoEntry> &redoEntries() const { return m_redo; }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool canStep(Direction d) const { return d == Direction::Undo ? canUndo() : canRedo(); }
    int size(Direction d) const { return int(d == Direction::Undo ? m_undo.size() : m_redo.size()); }

    // A change stored by the user: what redo held is of no use any more. A change
    // of a running group is recorded as part of it (closeGroup ends the group).
    void record(const UndoEntry &entry, bool wholeGroup);
    // The group recorded since the last end is one step for undo.
    void closeGroup();
    void clear();

    struct Snapshot
    {
        std::deque<UndoEntry> undo, redo;
    };
    Snapshot snapshot() const { return {m_undo, m_redo}; }
    void restore(Snapshot s);

    // Puts one entry's text back; `back` receives the entry that takes it back
    // again. False when the entry cannot be put back (its record is gone).
    using Restore = std::function<bool(const UndoEntry &entry, UndoEntry &back)>;
    // Moves the next group in direction `d` to the other history, putting every
    // entry back through `restore` and telling `progress` after each; an entry that
    // cannot be put back is dropped and the group's end stays where it belongs.
    // Returns the number of dropped entries.
    int step(Direction d, const Restore &restore, const std::function<void()> &progress);

private:
    std::deque<UndoEntry> m_undo;
    std::deque<UndoEntry> m_redo;
};
