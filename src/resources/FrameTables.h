#pragma once

#include <QIcon>
#include <QKeyCombination>
#include <QList>
#include <QString>

// The main frame's resources as data: menu 128, accelerators 128, tool bar 128 and
// the command prompts of the string table. The frame builds its actions from these.
namespace FrameTables {

inline constexpr int ResourceId = 128;

// One menu item; id 0 is a separator. The text keeps the displayed shortcut after a tab.
struct MenuItem
{
    int id = 0;
    QString text;
    bool checked = false;
    bool grayed = false;

    bool isSeparator() const { return id == 0; }
};

struct Menu
{
    QString title;
    QList<MenuItem> items;
};

const QList<Menu> &menus();

struct Accelerator
{
    QKeyCombination keys;
    int id = 0;
};

// Key accelerators, in table order; a command may have more than one.
const QList<Accelerator> &accelerators();

struct MouseAccelerator
{
    Qt::MouseButton button = Qt::NoButton;
    int id = 0;
};

// Mouse buttons that stand for a command anywhere in the frame.
const QList<MouseAccelerator> &mouseAccelerators();

// Tool-bar buttons in order; 0 is a separator.
const QList<int> &toolbarButtons();
inline constexpr int ToolbarImageCount = 18;
inline constexpr int ToolbarImageSize = 16;

// The string-table prompt of a command ("" when none): the part before "\n" goes to
// the status bar, the part after it is the button's tool tip.
QString prompt(int id);
QString statusPrompt(int id);
QString toolTip(int id);

// Picture `index` (0-based, in button order without separators) of the tool bar.
QIcon toolbarIcon(int index);

} // namespace FrameTables
