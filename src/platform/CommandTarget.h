#pragma once

class QWidget;

// A window that handles commands by number: menu items, accelerators, buttons and
// link labels all reach their owner as OnCommand(id).
class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    // Returns true when the command was handled.
    virtual bool OnCommand(int id) = 0;
};

// Control identifiers live in a dynamic property, so dialogs can find their
// controls by the numbers the program uses.
namespace ControlId {
void set(QWidget *control, int id);
int get(const QWidget *control); // 0 when none
QWidget *find(QWidget *parent, int id);
// The nearest ancestor (or the widget itself) that handles commands.
CommandTarget *targetFor(QWidget *w);
} // namespace ControlId
