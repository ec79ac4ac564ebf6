#pragma once

#include <QString>

// One single-cell change that undo or redo can put back: the record, the grid
// column (2 to 13), the text to put back, and whether the entry closes its group
// (the newest member of a paste, a cut, or a single edit). `after` is the text the
// change stored: putting `text` back is meant only while the record still holds
// it, since on a server another user may have changed it since.
struct UndoEntry
{
    int ID = 0;
    int column = 0;
    QString text;
    bool groupEnd = false;
    QString after;
};
