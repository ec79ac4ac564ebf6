#pragma once

#include "CGridCtrl.h"
#include "GridClipboard.h"
#include "GridModel.h"
#include "GridPrinter.h"

#include <QColor>
#include <QPixmap>
#include <vector>

class GridDelegate;
class GridHeader;
class QAbstractButton;

// The grid's state and the work its parts share: the header sections, the
// delegate and the clipboard reach the grid's editing and selection through it.
class CGridCtrl::Private
{
public:
    explicit Private(CGridCtrl *grid);

    CGridCtrl *q;
    GridModel *model = nullptr;
    GridHeader *columnHeader = nullptr; // row 0
    GridHeader *rowHeader = nullptr;    // column 0
    GridDelegate *delegate = nullptr;
    QAbstractButton *corner = nullptr;

    CompareFunction compare;
    std::vector<QPixmap> images;
    std::vector<QColor> imageInks; // per image, the mean colour of its drawn pixels
    std::vector<int> widths;       // per grid column; 0 hides
    bool applyingWidths = false;

    int rowHeight = 22;
    int headerHeight = 24;

    int sortColumn = -1;
    bool sortAscending = true;

    // In-place editing.
    CCellID editCell;
    bool editReplace = false;
    bool commitPending = false;
    QString commitText;

    // Mouse selection.
    CCellID pressCell;
    int anchorRow = -1;
    int dragRow = -1;
    bool dragging = false;
    bool dragChanged = false;

    GridPrinter printer;
    GridClipboard clipboard;
    int lastUnencodable = 0;
    bool repaintQueued = false;

    GridStore &store() { return model->store; }
    const GridStore &store() const { return model->store; }

    QModelIndex indexOf(int row, int col) const { return model->index(row - 1, col - 1); }
    static CCellID cellOf(const QModelIndex &index)
    {
        return index.isValid() ? CCellID(index.row() + 1, index.column() + 1) : CCellID();
    }
    bool isDataCell(int row, int col) const
    {
        return row >= 1 && col >= 1 && row < store().rowCount() && col < store().columnCount();
    }

    void applyMetrics();
    void applyWidths();
    void cellChanged(int row, int col);
    void queueRepaint();

    // Selection by the user, with the owner's notifications.
    bool selectRows(int from, int to, bool keepOthers);
    bool toggleRow(int row);
    bool rowFullySelected(int row) const;
    void userSelect(int row, int col, Qt::KeyboardModifiers modifiers, bool fromMouse);

    // One cell changed the way typing changes it: refused by a non-zero Begin, End
    // only when the text really differs. Returns true when the text changed.
    bool changeCellAsUser(int row, int col, const QString &text);
    void finishEdit();
    void moveAfterEdit(int key);

    void headerClicked(int col);
    void rowHeaderPressed(int row, Qt::MouseButton button);
    void rowHeaderReleased(int row, Qt::MouseButton button);
    void rowHeaderContextMenu(int row);
    void paintCorner();
    // Image `index` as the header shows it on `background`: as drawn where it
    // stands out, else its shape in `ink` (a dark palette's header would hide a
    // dark picture).
    QPixmap headerImage(int index, const QColor &background, const QColor &ink) const;
    mutable std::vector<QPixmap> inkedImages;
    mutable QRgb inkedWith = 0;

    int visibleColumnAfter(int col) const; // next column to the right with width > 0, or -1
};
