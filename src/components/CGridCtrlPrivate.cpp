/*
 * Keeps the grid's header sections, selection and cell texts in step with its store when the user
 * or the program changes them. Grid numbers count the headers as row 0 and column 0, so data
 * starts at 1, and a header section or model index is one less than its grid number. Changes by
 * the user are wrapped in notifications to the owner. Selecting works on whole rows and pivots on
 * anchorRow, which clicks, Ctrl moves and row header releases set for a later Shift selection.
 */
#include "CGridCtrlPrivate.h"

#include "GridHeader.h"
#include "GridLook.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <algorithm>

CGridCtrl::Private::Private(CGridCtrl *grid)
    : q(grid)
    , printer(*grid)
    , clipboard(*grid, {[this] { finishEdit(); },
                        [this](int row, int col, const QString &text) { return changeCellAsUser(row, col, text); }})
{
}

void CGridCtrl::Private::applyMetrics()
{
    // Both sizes follow the font, so this has to run again after a font change: a font 16 pixels
    // high gives rows of 24 and a header of 26.
    const QFontMetrics fm(q->font());
    rowHeight = fm.height() + 8;
    headerHeight = fm.height() + 10;
    rowHeader->setMinimumSectionSize(1);
    rowHeader->setDefaultSectionSize(rowHeight);
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    columnHeader->setMinimumSectionSize(12);
    columnHeader->setFixedHeight(headerHeight);
    q->updateGeometries();
}

void CGridCtrl::Private::applyWidths()
{
    // Stays set while the sections are changed from widths, which marks those changes as the
    // program's own. It is lowered again before the geometry update.
    applyingWidths = true;
    const int columns = store().columnCount();
    // widths needs an entry for each store column. The second bound stops at the sections the
    // header really has, which can be fewer than the store's columns.
    for (int c = 1; c < columns && c - 1 < columnHeader->count(); ++c) {
        const int w = widths[size_t(c)];
        if (w <= 0) {
            columnHeader->setSectionHidden(c - 1, true);
        } else {
            columnHeader->setSectionHidden(c - 1, false);
            columnHeader->resizeSection(c - 1, w);
        }
    }
    // Column 0 is no section of the column header: its width is that of the row header itself, and
    // 0 hides that header.
    const int w0 = columns > 0 ? widths[0] : 0;
    if (w0 <= 0) {
        rowHeader->hide();
    } else {
        rowHeader->setFixedWidth(w0);
        rowHeader->show();
    }
    applyingWidths = false;
    q->updateGeometries();
}

void CGridCtrl::Private::queueRepaint()
{
    // Many changes in one pass of the event loop end in a single refresh.
    if (repaintQueued)
        return;
    repaintQueued = true;
    QTimer::singleShot(0, q, [this] {
        // Lowered before the refresh, so that a change made during it can queue another one.
        repaintQueued = false;
        q->Refresh();
    });
}

void CGridCtrl::Private::cellChanged(int row, int col)
{
    // A data cell repaints only itself; header cells and everything else the
    // whole grid, once, when the event loop comes round.
    if (isDataCell(row, col) && !repaintQueued) {
        // A cell with no valid rectangle in the view needs no painting and is dropped here.
        const QRect r = q->visualRect(indexOf(row, col));
        if (r.isValid())
            q->viewport()->update(r);
        return;
    }
    queueRepaint();
}

// With widths 30, 0, 0, 50, the search from column 0 skips the two hidden columns and returns 3.
int CGridCtrl::Private::visibleColumnAfter(int col) const
{
    for (int c = col + 1; c < store().columnCount(); ++c)
        if (widths[size_t(c)] > 0)
            return c;
    return -1;
}

bool CGridCtrl::Private::rowFullySelected(int row) const
{
    // Column 0 is not counted: with 4 columns a row is full at 3 selected cells. A grid without
    // data columns has no full rows.
    return store().columnCount() > 1 && store().selectedInRow(row) >= store().columnCount() - 1;
}

bool CGridCtrl::Private::selectRows(int from, int to, bool keepOthers)
{
    GridStore &s = store();
    bool changed = false;
    if (from > to)
        std::swap(from, to);
    // The loop ends as soon as no cell is selected, and rows without selected cells are passed
    // over. The |= still calls setSelected for each cell, whatever changed before.
    if (!keepOthers) {
        // Drop what lies outside the range without touching every row.
        for (int r = 1; r < s.rowCount() && s.selectedCells() > 0; ++r) {
            if ((r >= from && r <= to) || s.selectedInRow(r) == 0)
                continue;
            for (int c = 1; c < s.columnCount(); ++c)
                changed |= s.setSelected(r, c, false);
        }
    }
    // The range is cut to the data rows, so a range from 0 to 3 selects rows 1 to 3.
    for (int r = std::max(from, 1); r <= to && r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c)
            changed |= s.setSelected(r, c, true);
    return changed;
}

bool CGridCtrl::Private::toggleRow(int row)
{
    GridStore &s = store();
    // A partly selected row counts as not selected, so the first toggle fills it and the next one
    // clears it.
    const bool on = !rowFullySelected(row);
    bool changed = false;
    for (int c = 1; c < s.columnCount(); ++c)
        changed |= s.setSelected(row, c, on);
    return changed;
}

void CGridCtrl::Private::userSelect(int row, int col, Qt::KeyboardModifiers modifiers, bool fromMouse)
{
    // The answer is not looked at, so the owner cannot stop a selection here as it can an edit.
    q->Notify(GVN_SELCHANGING, row, col);
    bool changed;
    // Shift leaves the anchor alone: with anchor 3, a Shift click on row 6 selects 3 to 6, and one
    // on row 2 then selects 2 to 3. The bounds are checked because the anchor may be a row that is
    // gone by now. Ctrl keeps the rows outside the range.
    if ((modifiers & Qt::ShiftModifier) && anchorRow >= 1 && anchorRow < store().rowCount()) {
        changed = selectRows(anchorRow, row, modifiers & Qt::ControlModifier);
    } else if (modifiers & Qt::ControlModifier) {
        // Ctrl with a key moves only the anchor; the selection stays as it was.
        changed = fromMouse ? toggleRow(row) : false;
        anchorRow = row;
    } else {
        changed = selectRows(row, row, false);
        anchorRow = row;
    }
    if (changed)
        q->Refresh();
    q->Notify(GVN_SELCHANGED, row, col);
}

bool CGridCtrl::Private::changeCellAsUser(int row, int col, const QString &text)
{
    if (!q->IsCellEditable(row, col))
        return false;
    // An unchanged text ends here, before the owner is asked, so it causes no notifications.
    if (store().utf8(row, col) == QByteArrayView(text.toUtf8()))
        return false;
    if (q->Notify(GVN_BEGINLABELEDIT, row, col) != 0)
        return false;
    // The owner may have changed the grid while it was asked.
    if (!q->IsCellEditable(row, col))
        return false;
    // Compared again because the owner may have put this very text into the cell while it was
    // asked.
    const QString before = q->CellText(row, col);
    if (before == text)
        return false;
    q->SetCellText(row, col, text);
    q->Notify(GVN_ENDLABELEDIT, row, col);
    emit q->cellTextChanged(row, col);
    return true;
}

void CGridCtrl::Private::finishEdit()
{
    if (q->state() == QAbstractItemView::EditingState) {
        if (QWidget *editor = q->indexWidget(q->currentIndex())) {
            // The commit must come before the close, or the typed text would be lost with the
            // editor. NoHint keeps the view from opening an editor on another cell.
            q->commitData(editor);
            q->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void CGridCtrl::Private::moveAfterEdit(int key)
{
    QAbstractItemView::CursorAction action;
    switch (key) {
    case Qt::Key_Up: action = QAbstractItemView::MoveUp; break;
    case Qt::Key_Down: action = QAbstractItemView::MoveDown; break;
    case Qt::Key_Tab: action = QAbstractItemView::MoveNext; break;
    case Qt::Key_Backtab: action = QAbstractItemView::MovePrevious; break;
    case Qt::Key_PageUp: action = QAbstractItemView::MovePageUp; break;
    case Qt::Key_PageDown: action = QAbstractItemView::MovePageDown; break;
    default: return;
    }
    const QModelIndex next = q->moveCursor(action, Qt::NoModifier);
    if (!next.isValid())
        return;
    const CCellID to = cellOf(next);
    // Read before the focus moves, since the rows are compared afterwards. A move within the row,
    // as Tab usually makes, leaves the selection alone.
    const CCellID from = q->GetFocusCell();
    q->MoveFocusTo(to.row, to.col);
    if (to.row != from.row)
        userSelect(to.row, to.col, Qt::NoModifier, false);
}

void CGridCtrl::Private::headerClicked(int col)
{
    if (col < 1 || col >= store().columnCount())
        return;
    // A column not sorted by yet starts ascending; a click on the current sort column turns the
    // order round.
    const bool ascending = col == sortColumn ? !sortAscending : true;
    q->SortByColumn(col, ascending);
}

void CGridCtrl::Private::rowHeaderPressed(int row, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        // The open edit is committed before the focus moves to the grid.
        finishEdit();
        q->setFocus(Qt::MouseFocusReason);
    }
    (void)row;
}

void CGridCtrl::Private::rowHeaderReleased(int row, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        // A later Shift click selects from this row.
        anchorRow = row;
        q->Notify(NM_CLICK, row, 0);
    }
}

void CGridCtrl::Private::rowHeaderContextMenu(int row)
{
    finishEdit();
    q->Notify(NM_RCLICK, row, 0);
}

QPixmap CGridCtrl::Private::headerImage(int index, const QColor &background, const QColor &ink) const
{
    const QPixmap &drawn = images[size_t(index)];
    // Contrast is measured from the image's mean colour. From a ratio of 3 the image is returned
    // as drawn; below that its shape is filled with the ink.
    if (GridLook::contrast(imageInks[size_t(index)], background) >= 3.0)
        return drawn;
    // The cache holds one ink at a time. A new ink or a different number of images empties it, and
    // the images are then made again one by one as they are asked for.
    if (inkedWith != ink.rgba() || inkedImages.size() != images.size()) {
        inkedImages.assign(images.size(), QPixmap());
        inkedWith = ink.rgba();
    }
    QPixmap &inked = inkedImages[size_t(index)];
    if (inked.isNull()) {
        inked = QPixmap(drawn.size());
        inked.setDevicePixelRatio(drawn.devicePixelRatio());
        inked.fill(Qt::transparent);
        QPainter p(&inked);
        p.drawPixmap(0, 0, drawn);
        // SourceIn keeps the alpha already drawn and replaces only the colour, so soft edges
        // survive. The rectangle is in logical units: 32 pixels at a device ratio of 2 are 16
        // here.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(QPoint(0, 0), drawn.deviceIndependentSize().toSize()), ink);
    }
    return inked;
}

void CGridCtrl::Private::paintCorner()
{
    QPainter p(corner);
    const QRect r = corner->rect();
    p.fillRect(r, GridLook::headerBackground(q->palette()));
    p.setPen(GridLook::headerLine(q->palette()));
    // QRect's right and bottom lie inside the rectangle (a width of 40 from 0 ends at 39), so both
    // lines stay visible.
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
}
