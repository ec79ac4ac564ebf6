/*
 * Holds the command flags as 0 or 1 and emits changed() when a write alters one. Flag writes
 * signal through announce(), which stays silent while a Batch lives; the last batch to end signals
 * for them. The setters for editing rights and text focus signal directly, even inside a batch.
 */
#include "CommandStates.h"

#include "resources/CommandIds.h"

void CommandStates::set(Flag f, bool value)
{
    const int v = value ? 1 : 0;
    if (m_flags[f] == v)
        return;
    m_flags[f] = v;
    announce();
}

void CommandStates::setEditingAllowed(bool allowed)
{
    if (m_editingAllowed == allowed)
        return;
    m_editingAllowed = allowed;
    emit changed();
}

void CommandStates::setTextFocus(bool focused)
{
    if (m_textFocus == focused)
        return;
    m_textFocus = focused;
    // Focus matters only while editing is not allowed: otherwise get() never asks
    // changesDirectory().
    if (!m_editingAllowed)
        emit changed();
}

bool CommandStates::changesDirectory(Flag f) const
{
    switch (f) {
    case Cut:
    case Paste: return !m_textFocus;
    case AddRows:
    case DeleteRows:
    case Undo:
    case Redo: return true;
    default: return false;
    }
}

void CommandStates::clearAll()
{
    bool any = false;
    for (int &v : m_flags) {
        any = any || v;
        v = 0;
    }
    if (any)
        announce();
}

void CommandStates::announce()
{
    if (m_batches == 0)
        emit changed();
}

CommandStates::Batch::Batch(CommandStates &states) : m_states(states), m_before(states.m_flags)
{
    ++m_states.m_batches;
}

CommandStates::Batch::~Batch()
{
    // Batches may nest: an inner one only lowers the count, and the outermost compares with its
    // own snapshot. Copy going 1, 0, 1 leaves both arrays equal, so nothing is emitted.
    if (--m_states.m_batches == 0 && m_states.m_flags != m_before)
        emit m_states.changed();
}

int CommandStates::flagForCommand(int id)
{
    switch (id) {
    case Cmd::FirstRow: return FirstRow;
    case Cmd::PrevRow: return PrevRow;
    case Cmd::NextRow: return NextRow;
    case Cmd::LastRow: return LastRow;
    case Cmd::Cut: return Cut;
    case Cmd::Copy: return Copy;
    case Cmd::Paste: return Paste;
    case Cmd::AddRow:
    case Cmd::AddRows: return AddRows;
    case Cmd::DeleteRows: return DeleteRows;
    case Cmd::Undo: return Undo;
    case Cmd::Redo: return Redo;
    case Cmd::Print: return Print;
    case Cmd::PrintPreview: return PrintPreview;
    case Cmd::Filter: return Filter;
    case Cmd::Find:
    case Cmd::FindNext:
    case Cmd::FindPrevious:
    // Selecting all has no flag of its own and follows Find.
    case Cmd::SelectAll: return Find;
    case Cmd::Export: return Export;
    default: return -1;
    }
}
