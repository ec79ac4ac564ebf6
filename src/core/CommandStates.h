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

    // A flag as it takes effect: the commands that change the directory stay off
    // for a user who may only read it, whatever their own flag says.
    int get(Flag f) const { return m_flags[f] != 0 && (m_editingAllowed || !changesDirectory(f)) ? 1 : 0; }
    bool on(Flag f) const { return get(f) != 0; }
    void set(Flag f, bool value);
    void clearAll();

    // Whether this user may change the directory (a server can allow only reading);
    // true until the connection says otherwise.
    void setEditingAllowed(bool allowed);
    bool editingAllowed() const { return m_editingAllowed; }
    // The clipboard commands work on the text of a box that has the focus (the
    // quick search), not on the directory.
    void setTextFocus(bool focused);
    // Cut, paste (unless a text box has the focus), adding and deleting rows, undo
    // and redo.
    bool changesDirectory(Flag f) const;

    // The flag that guards a command, or -1 for commands that are always enabled.
    static int flagForCommand(int commandId);

    // Flags written while a Batch lives are read as written at once, but changed()
    // comes once, as the batch ends, and only when a flag then differs from before:
    // flags cleared and set again in one step enable nothing twice (a toolbar would
    // otherwise lay out and repaint every button for nothing).
    class Batch
    {
    public:
        explicit Batch(CommandStates &states);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        CommandStates &m_states;
        std::array<int, Count> m_before;
    };

signals:
    void changed();

private:
    void announce();

    std::array<int, Count> m_flags{};
    int m_batches = 0;
    bool m_editingAllowed = true;
    bool m_textFocus = false;
};
