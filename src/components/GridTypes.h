#pragma once

#include <QString>
#include <QtGlobal>

// Cell coordinates, items, states and notification codes of the grid.
struct CCellID
{
    int row = -1;
    int col = -1;
    CCellID() = default;
    CCellID(int r, int c) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID &o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID &o) const { return !(*this == o); }
};

struct CCellRange
{
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    CCellRange() = default;
    CCellRange(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
};

// Mask bits of a CellItem.
enum : unsigned {
    GVIF_TEXT = 0x01,
    GVIF_IMAGE = 0x02,
    GVIF_STATE = 0x08,
};

// Cell state bits.
enum : unsigned {
    GVIS_SELECTED = 0x02,
    GVIS_READONLY = 0x08,
    GVIS_MODIFIED = 0x80,
};

// "Default colour" marker for a cell's background.
inline constexpr quint32 CLR_DEFAULT = 0xFF000000u;

struct CellItem
{
    int row = 0;
    int col = 0;
    unsigned mask = 0;
    QString text;
    int image = -1;
    unsigned state = 0;
};

// Notification codes sent to the grid's owner.
enum GridNotification : int {
    NM_CLICK = -2,
    NM_RCLICK = -5,
    GVN_SELCHANGING = -100,
    GVN_SELCHANGED = -101,
    GVN_BEGINLABELEDIT = -105,
    GVN_ENDLABELEDIT = -106,
};

// A dynamic property of the grid: the title line printed above the header row of
// every page (none when empty or unset).
inline constexpr char GridPrintTitleProperty[] = "_Grid_Print_Title_";
