#pragma once

#include <QObject>
#include <array>

// The sixteen command-state flags: one per command group, written by the events
// that change what may be done; the main frame enables menu items and buttons from
// them whenever one changes and before a menu opens.
class CommandStates : public QObject
{
    Q_OBJECT
public:
    enum Flag {
        FirstRow,
        PrevRow,
        NextRow,
        LastRow,
        Cut,
        Copy,
        Paste,
        AddRows,
        DeleteRows,
        Undo,
        Redo,
        Print,
        PrintPreview,
        Filter,
        Find,
        Export,
        Count
    };

    int get(Flag f) const { return m_flags[f]; }
    bool on(Flag f) const { return m_flags[f] != 0; }
    void set(Flag f, bool value);
    void clearAll();

    // The flag that guards a command, or -1 for commands that are always enabled.
    static int flagForCommand(int commandId);

signals:
    void changed();

private:
    std::array<int, Count> m_flags{};
};
