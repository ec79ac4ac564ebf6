#include "UndoStack.h"

void UndoStack::record(const UndoEntry &entry, bool wholeGroup)
{
    m_undo.push_back(entry);
    if (wholeGroup) {
        m_undo.back().groupEnd = true;
        m_redo.clear();
    }
}

void UndoStack::closeGroup()
{
    if (!m_undo.empty())
        m_undo.back().groupEnd = true;
    m_redo.clear();
}

void UndoStack::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void UndoStack::restore(Snapshot s)
{
    m_undo = std::move(s.undo);
    m_redo = std::move(s.redo);
}

int UndoStack::step(Direction d, const Restore &restore, const std::function<void()> &progress)
{
    const bool undo = d == Direction::Undo;
    std::deque<UndoEntry> &from = undo ? m_undo : m_redo;
    std::deque<UndoEntry> &to = undo ? m_redo : m_undo;
    int skipped = 0;
    int moved = 0;
    // Undo meets its group's end first and stops before the next one; redo meets
    // it last. Redo needs the end on the first entry undo hands over.
    bool endPending = false;
    bool first = true;
    while (!from.empty()) {
        const UndoEntry e = from.back();
        if (undo && !first && e.groupEnd)
            break;
        first = false;
        UndoEntry back;
        if (!restore(e, back)) {
            ++skipped;
            if (undo)
                endPending = endPending || e.groupEnd;
            else if (e.groupEnd && moved > 0)
                to.back().groupEnd = true; // its newest surviving member ends it
        } else {
            if (undo) {
                back.groupEnd = e.groupEnd || endPending;
                endPending = false;
            }
            to.push_back(back);
            ++moved;
        }
        from.pop_back();
        if (progress)
            progress();
        if (!undo && e.groupEnd)
            break;
    }
    return skipped;
}
