/*
 * Puts an MFC-style grid interface on a Qt table view. Grid row 0 and column 0 are headers that
 * the Qt model leaves out, so grid cell (r, c) is model cell (r - 1, c - 1). Texts, states,
 * colours and images sit in the store behind d->store(). Qt's current index serves as the focus
 * cell, while the selection is kept as state flags in the store. Mouse and key handlers change
 * both and tell the owner through Notify, which emits signals. An edit runs through edit,
 * commitData and closeEditor, which share d->editCell; sorting and replacing rows finish an open
 * edit first.
 */
#include "CGridCtrl.h"

#include "CGridCtrlPrivate.h"
#include "GridAccessible.h"
#include "GridDelegate.h"
#include "GridHeader.h"
#include "GridLook.h"
#include "GridScrollBar.h"
#include "GridTextExport.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBoxes.h"
#include "resources/GridTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {
// Width in pixels given to a new data column until SetColumnWidth or a drag of the header changes
// it.
constexpr int DefaultColumnWidth = 80;

// The mean colour of a picture's drawn pixels, what the eye takes it for.
QColor meanInk(const QImage &picture)
{
    // With this format every scan line can be read as QRgb with plain, unpremultiplied channels,
    // whatever format the picture came in. The loop then applies alpha exactly once.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Each pixel counts by its opacity, so transparent ones don't dilute the colour: an
            // opaque pixel with red 200 beside a fully transparent one gives 200 / 1 = 200, not
            // 100.
            const double a = qAlpha(line[x]) / 255.0;
            r += qRed(line[x]) * a;
            g += qGreen(line[x]) * a;
            b += qBlue(line[x]) * a;
            weight += a;
        }
    }
    // An empty or wholly transparent picture has no ink to average, and the division below would
    // be by zero.
    if (weight == 0)
        return QColor(Qt::black);
    return QColor(qRound(r / weight), qRound(g / weight), qRound(b / weight));
}
} // namespace

// --- construction ---

CGridCtrl::CGridCtrl(QWidget *parent) : QTableView(parent), d(std::make_unique<Private>(this))
{
    // Assistive technology reads the grid through an interface of its own, which
    // also reaches the cell editor.
    GridAccessible::install();
    // Scroll bars that repaint from a picture (see GridScrollBar); the table view
    // connected its own slots to the bars it made, and the new ones get them too.
    auto *rowBar = new GridScrollBar(Qt::Vertical, this);
    auto *columnBar = new GridScrollBar(Qt::Horizontal, this);
    setVerticalScrollBar(rowBar);
    setHorizontalScrollBar(columnBar);
    connect(rowBar, &QScrollBar::actionTriggered, this, &CGridCtrl::verticalScrollbarAction);
    connect(rowBar, &QScrollBar::valueChanged, this, &CGridCtrl::verticalScrollbarValueChanged);
    connect(columnBar, &QScrollBar::actionTriggered, this, &CGridCtrl::horizontalScrollbarAction);
    connect(columnBar, &QScrollBar::valueChanged, this, &CGridCtrl::horizontalScrollbarValueChanged);

    d->model = new GridModel(this);
    d->columnHeader = new GridHeader(Qt::Horizontal, this);
    d->rowHeader = new GridHeader(Qt::Vertical, this);
    setHorizontalHeader(d->columnHeader);
    setVerticalHeader(d->rowHeader);
    // The selection model used further down is created by this call, so the connection to
    // currentChanged has to come after it.
    setModel(d->model);
    d->delegate = new GridDelegate(this);
    setItemDelegate(d->delegate);

    // The table view's own reactions to header presses would select whole columns
    // and rows, and a double click on a handle would measure every row.
    for (QHeaderView *h : {static_cast<QHeaderView *>(d->columnHeader), static_cast<QHeaderView *>(d->rowHeader)}) {
        disconnect(h, &QHeaderView::sectionPressed, this, nullptr);
        disconnect(h, &QHeaderView::sectionEntered, this, nullptr);
        disconnect(h, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    }
    // An open edit is finished first, so that its text is in the store before a click on the
    // header can act on it. Sections count from 0 without the header column, so section 0 is grid
    // column 1.
    connect(d->columnHeader, &QHeaderView::sectionClicked, this, [this](int section) {
        d->finishEdit();
        d->headerClicked(section + 1);
    });
    // Keeps d->widths in step when the user drags a column edge. Resizes that arrive while
    // d->applyingWidths is set are not written back, nor is the size of a hidden section.
    connect(d->columnHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!d->applyingWidths && size_t(section + 1) < d->widths.size() && !d->columnHeader->isSectionHidden(section))
            d->widths[size_t(section + 1)] = size;
    });
    connect(d->columnHeader, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
        // Fit the column to what is on screen, not to all rows.
        const int first = std::max(rowAt(0), 0);
        // rowAt gives -1 when the rows end above the bottom edge; the last model row is the limit
        // then. With 5 rows in a tall view, last becomes 4. Without rows it is -1 and the loop
        // below does not run.
        const int last =
            rowAt(viewport()->height() - 1) < 0 ? d->model->rowCount() - 1 : rowAt(viewport()->height() - 1);
        const QFontMetrics fm(font());
        // The header text gets 24 pixels of room and cell texts 12. A header 50 wide asks for 74
        // and a cell text 70 wide for 82, so the column becomes 82; nothing goes past 1000.
        int w = fm.horizontalAdvance(CellText(0, section + 1)) + 24;
        for (int r = first; r <= last; ++r)
            w = std::max(w, fm.horizontalAdvance(CellText(r + 1, section + 1)) + 12);
        SetColumnWidth(section + 1, std::min(w, 1000));
    });
    // d->widths is the lasting record of the column widths; a reset makes the header set up its
    // sections anew, so the widths are put on them again.
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] { d->applyWidths(); });
    // The row header is a widget of its own and would not repaint by itself when the focus cell
    // moves to another row.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { d->rowHeader->viewport()->update(); });

    // The table view has no accessor for its corner button, so it is looked up among the children.
    // eventFilter then paints it in place of the button's own drawing.
    if ((d->corner = findChild<QAbstractButton *>()))
        d->corner->installEventFilter(this);

    // Selection is kept in the store, so Qt's own must stay off. For the same reason the current
    // index is set with NoUpdate throughout.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setCornerButtonEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One step of the vertical bar is one row. ScrollToCell and mouseMoveEvent add row counts
    // straight to the bar's value and would go wrong with per-pixel scrolling.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // With Qt's automatic scrolling off, changing the current index does not move the view.
    // MoveFocusTo scrolls to the new cell itself, and mouseMoveEvent scrolls during a drag.
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    d->applyMetrics();
}

// Defaulted here rather than in the class because the unique_ptr can delete Private only where
// that type is complete.
CGridCtrl::~CGridCtrl() = default;

// Places the widget under a parent with a geometry and a control id. Changing the parent hides a
// widget, hence the show at the end. A name the owner has already set is kept.
bool CGridCtrl::CreateGrid(const QRect &rect, QWidget *parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    ControlId::set(this, id);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MFCGridCtrl"));
    show();
    return true;
}

// The function takes effect at the next SortByColumn; rows already sorted stay as they are. It
// gets the grid, the column and two grid rows, and returns a negative, zero or positive number. An
// empty function brings back the locale-aware text comparison. Column 1 is sorted by number and
// does not use it.
void CGridCtrl::SetCompareFunction(CompareFunction compare)
{
    d->compare = std::move(compare);
}

// Turns a notification code into the matching signal. The result matters for GVN_BEGINLABELEDIT
// alone, where 1 means a listener refused the edit. The listener answers through a pointer to a
// local variable, so its connection must be direct: a queued slot would run after that variable is
// gone.
int CGridCtrl::Notify(int code, int row, int col)
{
    switch (code) {
    case GVN_SELCHANGING: emit cellSelectionChanging(row, col); break;
    case GVN_SELCHANGED: emit cellSelectionChanged(row, col); break;
    case NM_CLICK: emit cellClicked(row, col); break;
    case NM_RCLICK: emit cellRightClicked(row, col); break;
    case GVN_BEGINLABELEDIT: {
        bool refuse = false;
        emit editStarting(row, col, &refuse);
        return refuse ? 1 : 0;
    }
    case GVN_ENDLABELEDIT: emit editFinished(row, col); break;
    default: break;
    }
    return 0;
}

// --- shape ---

int CGridCtrl::RowCount() const
{
    return d->store().rowCount();
}

int CGridCtrl::ColumnCount() const
{
    return d->store().columnCount();
}

// The count includes the header row, so 1 leaves a grid with no records. A negative count is
// refused, and an unchanged one does nothing.
bool CGridCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return false;
    if (rows == RowCount())
        return true;
    // The edited row is about to go. Finishing now lets closeEditor store the text while the cell
    // still exists.
    if (d->editCell.IsValid() && d->editCell.row >= rows)
        d->finishEdit();
    d->model->setGridRowCount(rows);
    // An anchor of -1 means there is none; one past the end would make a later Shift selection or
    // drag start from a missing row.
    if (d->anchorRow >= rows)
        d->anchorRow = -1;
    // A grid emptied for new contents shows no old sort order.
    if (rows <= 1)
        d->sortColumn = -1;
    return true;
}

// Runs the full layout, or a cheaper one when the model reports that rows changed only from some
// model row on. A first row of 0 or less stands for the full layout.
void CGridCtrl::doItemsLayout()
{
    const int from = d->model->takeLayoutFrom();
    if (from <= 0) {
        QTableView::doItemsLayout();
        return;
    }
    // What the table's own layout does, but the viewport is asked to repaint the
    // rows from `from` down only: the rows above it were compared with their
    // successors when they were replaced, and those that changed asked for their
    // own repaint.
    updateGeometries();
    QHeaderView *rows = verticalHeader();
    if (verticalScrollMode() == ScrollPerItem)
        rows->setOffsetToSectionPosition(verticalScrollBar()->value());
    else
        rows->setOffset(verticalScrollBar()->value());
    if (!rows->updatesEnabled())
        rows->setUpdatesEnabled(true);
    // The repaint starts at the lower edge of the last unchanged row. With from = 3, rows 20 high
    // and the view at the top, row 2 starts at 40 and the repaint at 60. If that edge is scrolled
    // off above, it starts at 0; if it lies below the view, nothing is repainted.
    const int above = from - 1;
    const int y = std::max(rowViewportPosition(above) + rowHeight(above), 0);
    if (y < viewport()->height())
        viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
}

void CGridCtrl::ReplaceRows(const GridRowSource &source)
{
    // The typed text belongs to the old rows; closing the editor after the exchange would put it
    // into the new contents.
    if (d->editCell.IsValid())
        d->finishEdit();
    d->model->replaceRows(source);
    // New contents have no current cell, even where the rows only changed text.
    if (selectionModel()->currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    d->anchorRow = -1;
    // The row header shows the rows' selection, which is gone; the column header
    // changes only when it showed a sort order.
    d->rowHeader->viewport()->update();
    if (d->sortColumn >= 0)
        d->columnHeader->viewport()->update();
    d->sortColumn = -1;
}

// Takes the open editor away without storing its text or telling the owner, and returns what
// ResumeEdit needs to open it again, perhaps at another cell. When no line editor is open, the
// cell in the result stays invalid and ResumeEdit refuses it.
CGridCtrl::SuspendedEdit CGridCtrl::SuspendEdit()
{
    SuspendedEdit edit;
    if (!d->editCell.IsValid() || state() != QAbstractItemView::EditingState)
        return edit;
    auto *line = qobject_cast<QLineEdit *>(indexWidget(d->indexOf(d->editCell.row, d->editCell.col)));
    if (!line)
        return edit;
    edit.cell = d->editCell;
    edit.text = line->text();
    edit.cursor = line->cursorPosition();
    if (line->hasSelectedText()) {
        edit.selectionStart = line->selectionStart();
        edit.selectionLength = int(line->selectedText().size());
    }
    edit.replace = d->editReplace;
    edit.hadFocus = line->hasFocus();
    // Calling the base class directly passes by this class's closeEditor, which would store the
    // text and notify. The pending commit is dropped as well, so that it cannot reach a later
    // edit.
    d->commitPending = false;
    d->commitText.clear();
    QTableView::closeEditor(line, QAbstractItemDelegate::NoHint);
    d->editCell = CCellID();
    return edit;
}

// Opens the editor again at the given cell, which need not be the one it was suspended at. Returns
// false when nothing was suspended, when the cell is read-only or its column hidden, or when
// another edit is open.
bool CGridCtrl::ResumeEdit(const SuspendedEdit &edit, int row, int col)
{
    if (!edit.cell.IsValid() || !IsCellEditable(row, col) || ColumnWidth(col) <= 0
        || state() == QAbstractItemView::EditingState)
        return false;
    const QModelIndex index = d->indexOf(row, col);
    // Set before the editor is created, as edit does, so that the grid already knows the cell
    // while the editor opens. A failed opening clears it again.
    d->editCell = CCellID(row, col);
    d->editReplace = edit.replace;
    d->commitPending = false;
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The table view's own opening, past the owner's notification.
    if (!QTableView::edit(index, QAbstractItemView::AllEditTriggers, nullptr)) {
        d->editCell = CCellID();
        return false;
    }
    // Setting a selection also places the cursor, so the saved cursor position is used only when
    // nothing was selected. A newly opened editor takes the keyboard focus, which is given up
    // again if the old one did not have it.
    if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index))) {
        line->setText(edit.text);
        if (edit.selectionStart >= 0)
            line->setSelection(edit.selectionStart, edit.selectionLength);
        else
            line->setCursorPosition(edit.cursor);
        if (!edit.hadFocus)
            line->clearFocus();
    }
    return true;
}

// The count includes the header column. An open edit is finished whichever column it is in, unless
// the count is negative or unchanged.
bool CGridCtrl::SetColumnCount(int columns)
{
    if (columns < 0)
        return false;
    if (columns == ColumnCount())
        return true;
    d->finishEdit();
    // The widths get their new size before the model changes, since a model reset applies them.
    // Column 0 starts at 20 and the others at 80. Shrinking forgets the dropped widths: going from
    // 6 columns to 4 and back gives columns 4 and 5 the default again.
    const size_t old = d->widths.size();
    d->widths.resize(size_t(columns), DefaultColumnWidth);
    for (size_t c = old; c < d->widths.size(); ++c)
        d->widths[c] = c == 0 ? 20 : DefaultColumnWidth;
    if (d->sortColumn >= columns)
        d->sortColumn = -1;
    d->model->setGridColumnCount(columns);
    return true;
}

void CGridCtrl::SetHeaderRowCount(int)
{
    // The grid keeps exactly one fixed row and one fixed column.
}

void CGridCtrl::SetHeaderColumnCount(int) {}

int CGridCtrl::HeaderRowCount() const
{
    return 1;
}

int CGridCtrl::HeaderColumnCount() const
{
    return 1;
}

// Header cells count as being in the grid, so the accessors built on this check also work for row
// 0 and column 0.
bool CGridCtrl::IsCellInGrid(int row, int col) const
{
    return d->store().contains(row, col);
}

// Removes a data row; the header row and numbers past the end are refused.
bool CGridCtrl::RemoveRow(int row)
{
    if (row < 1 || row >= RowCount())
        return false;
    if (d->editCell.row == row)
        d->finishEdit();
    // Read before the removal, because taking the row out can make the view move its current
    // index.
    const CCellID focus = GetFocusCell();
    d->model->removeGridRow(row);
    // The anchor keeps to its row: with the anchor on 7, removing row 4 makes it 6, and removing
    // row 7 itself leaves none.
    if (d->anchorRow == row)
        d->anchorRow = -1;
    else if (d->anchorRow > row)
        --d->anchorRow;
    // The focus stays on the row that takes the removed one's place.
    if (focus.row == row && row < RowCount())
        MoveFocusTo(row, focus.col);
    d->queueRepaint();
    return true;
}

// Accepts any place from 1 up to RowCount(), the latter adding the row at the end.
bool CGridCtrl::InsertRow(int row)
{
    if (row < 1 || row > RowCount())
        return false;
    // An editor at or below the new row would otherwise belong to a cell whose row number has just
    // changed.
    if (d->editCell.IsValid() && d->editCell.row >= row)
        d->finishEdit();
    d->model->insertGridRow(row);
    if (d->anchorRow >= row)
        ++d->anchorRow;
    return true;
}

// --- cells ---

QString CGridCtrl::CellText(int row, int col) const
{
    return IsCellInGrid(row, col) ? d->store().text(row, col) : QString();
}

// The result is a view that owns no bytes. Use it at once, and don't keep it across a change to
// the grid.
QByteArrayView CGridCtrl::CellUtf8(int row, int col) const
{
    return IsCellInGrid(row, col) ? d->store().utf8(row, col) : QByteArrayView();
}

// Besides storing the text this sets GVIS_MODIFIED and has the cell redrawn. SetCellItem and
// SetCellTextUtf8 store text without setting that flag.
bool CGridCtrl::SetCellText(int row, int col, const QString &text)
{
    if (!IsCellInGrid(row, col))
        return false;
    GridStore &s = d->store();
    s.setText(row, col, text);
    s.setState(row, col, s.state(row, col) | GVIS_MODIFIED);
    d->cellChanged(row, col);
    return true;
}

// Meant for filling many cells: it asks for no repaint and ignores a cell outside the grid. The
// caller has to call Refresh or RedrawCell when the cells are already on screen.
void CGridCtrl::SetCellTextUtf8(int row, int col, const char *utf8, int length)
{
    if (IsCellInGrid(row, col))
        d->store().setUtf8(row, col, utf8, length);
}

// The mask chooses what is written; the other parts of the cell keep their values. A state given
// here replaces all the flags at once.
bool CGridCtrl::SetCellItem(const CellItem &item)
{
    if (!IsCellInGrid(item.row, item.col))
        return false;
    GridStore &s = d->store();
    if (item.mask & GVIF_TEXT)
        s.setText(item.row, item.col, item.text);
    // Images are stored as 16-bit numbers, with -1 for no image. The clamp keeps larger values
    // from wrapping round: 40000 becomes 32767 and -5 becomes -1.
    if (item.mask & GVIF_IMAGE)
        s.setImage(item.row, item.col, qint16(std::clamp(item.image, -1, 32767)));
    if (item.mask & GVIF_STATE)
        s.setState(item.row, item.col, item.state);
    d->cellChanged(item.row, item.col);
    return true;
}

// The row, column and mask of the item are input. Fields the mask does not name are left as the
// caller had them.
bool CGridCtrl::GetCellItem(CellItem &item) const
{
    if (!IsCellInGrid(item.row, item.col))
        return false;
    const GridCell c = d->store().cell(item.row, item.col);
    if (item.mask & GVIF_TEXT)
        item.text = d->store().text(item.row, item.col);
    if (item.mask & GVIF_IMAGE)
        item.image = c.image;
    if (item.mask & GVIF_STATE)
        item.state = c.state;
    return true;
}

unsigned CGridCtrl::CellState(int row, int col) const
{
    return IsCellInGrid(row, col) ? d->store().state(row, col) : 0u;
}

// Replaces the whole set of flags. To change one flag, read the state first and put the others
// back, as SetCellReadOnly and SetCellSelected do.
bool CGridCtrl::SetCellState(int row, int col, unsigned state)
{
    if (!IsCellInGrid(row, col))
        return false;
    // Headers are never selected.
    if (row == 0 || col == 0)
        state &= ~unsigned(GVIS_SELECTED);
    d->store().setState(row, col, state);
    d->cellChanged(row, col);
    return true;
}

quint32 CGridCtrl::CellBackColor(int row, int col) const
{
    return IsCellInGrid(row, col) ? d->store().colour(row, col) : CLR_DEFAULT;
}

bool CGridCtrl::SetCellBackColor(int row, int col, quint32 colour)
{
    if (!IsCellInGrid(row, col))
        return false;
    d->store().setColour(row, col, colour);
    d->cellChanged(row, col);
    return true;
}

// CLR_DEFAULT, also returned for a cell outside the grid, comes out as an invalid QColor.
// SetCellBackground maps it the other way, so passing an invalid colour takes a cell's own colour
// away.
QColor CGridCtrl::CellBackground(int row, int col) const
{
    const quint32 colour = CellBackColor(row, col);
    return colour == CLR_DEFAULT ? QColor() : GridLook::fromWindowsColour(colour);
}

bool CGridCtrl::SetCellBackground(int row, int col, const QColor &colour)
{
    return SetCellBackColor(row, col, colour.isValid() ? GridLook::toWindowsColour(colour) : CLR_DEFAULT);
}

bool CGridCtrl::IsCellReadOnly(int row, int col) const
{
    return CellState(row, col) & GVIS_READONLY;
}

bool CGridCtrl::SetCellReadOnly(int row, int col, bool readOnly)
{
    const unsigned state = CellState(row, col);
    return SetCellState(row, col, readOnly ? state | GVIS_READONLY : state & ~unsigned(GVIS_READONLY));
}

bool CGridCtrl::IsCellSelected(int row, int col) const
{
    return CellState(row, col) & GVIS_SELECTED;
}

bool CGridCtrl::SetCellSelected(int row, int col, bool selected)
{
    const unsigned state = CellState(row, col);
    return SetCellState(row, col, selected ? state | GVIS_SELECTED : state & ~unsigned(GVIS_SELECTED));
}

int CGridCtrl::CellImage(int row, int col) const
{
    return IsCellInGrid(row, col) ? d->store().image(row, col) : -1;
}

bool CGridCtrl::SetCellImage(int row, int col, int image)
{
    if (!IsCellInGrid(row, col))
        return false;
    d->store().setImage(row, col, qint16(std::clamp(image, -1, 32767)));
    d->cellChanged(row, col);
    return true;
}

// Both conditions are needed: d->editCell is set shortly before the editor opens and cleared
// shortly after it closes, so by itself it does not prove that an editor is up.
bool CGridCtrl::IsCellBeingEdited(int row, int col) const
{
    return d->editCell.IsValid() && d->editCell == CCellID(row, col) && state() == QAbstractItemView::EditingState;
}

CCellID CGridCtrl::EditingCell() const
{
    return d->editCell.IsValid() && state() == QAbstractItemView::EditingState ? d->editCell : CCellID();
}

void CGridCtrl::RedrawCell(int row, int col)
{
    if (IsCellInGrid(row, col))
        d->cellChanged(row, col);
}

QWidget *CGridCtrl::cellEditor() const
{
    if (!d->editCell.IsValid() || state() != QAbstractItemView::EditingState)
        return nullptr;
    return indexWidget(d->indexOf(d->editCell.row, d->editCell.col));
}

// A hidden column does not count here; edit and ResumeEdit check the width for themselves.
bool CGridCtrl::IsCellEditable(int row, int col) const
{
    return d->isDataCell(row, col) && !(d->store().state(row, col) & GVIS_READONLY);
}

// --- columns ---

int CGridCtrl::ColumnWidth(int col) const
{
    // Gives 0 both for a hidden column and for one outside the grid, so callers can treat the two
    // alike.
    return col >= 0 && size_t(col) < d->widths.size() && col < ColumnCount() ? d->widths[size_t(col)] : 0;
}

// A width of 0 marks a hidden column for the rest of this class, and negative widths are taken as
// 0.
bool CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= ColumnCount())
        return false;
    d->widths[size_t(col)] = std::max(width, 0);
    d->applyWidths();
    return true;
}

// Cuts a strip into images of equal width and works out the ink colour of each. The two lists
// share their indices, so they are cleared and filled together. An empty strip or a width of 0
// leaves the grid without images.
void CGridCtrl::SetImageList(const QPixmap &strip, int imageWidth)
{
    d->images.clear();
    d->imageInks.clear();
    if (imageWidth > 0 && !strip.isNull()) {
        // The width is in logical pixels; a strip drawn for a high-density screen
        // holds more device pixels per image.
        const qreal ratio = strip.devicePixelRatio();
        // For a width of 10 at a ratio of 2 the step is 20 device pixels, so a strip 40 wide gives
        // two images. A remainder too narrow for a whole image is left out.
        const int step = qMax(1, qRound(imageWidth * ratio));
        const int n = strip.width() / step;
        for (int i = 0; i < n; ++i) {
            QPixmap image = strip.copy(i * step, 0, step, strip.height());
            image.setDevicePixelRatio(ratio);
            // White becomes transparent. This must come before the mean colour is taken, or the
            // white background would wash the ink out.
            image.setMask(image.createMaskFromColor(Qt::white, Qt::MaskInColor));
            d->images.push_back(image);
            d->imageInks.push_back(meanInk(image.toImage()));
        }
    }
    Refresh();
}

int CGridCtrl::ImageCount() const
{
    return int(d->images.size());
}

QPixmap CGridCtrl::Image(int index) const
{
    return index >= 0 && size_t(index) < d->images.size() ? d->images[size_t(index)] : QPixmap();
}

QPixmap CGridCtrl::DefaultImageStrip()
{
    // Image 0: a record row, a small rounded bar; image 1: the focus row, a triangle.
    QPixmap strip(20, 12);
    // The two pictures are 10 pixels wide each, the width to pass to SetImageList, which also
    // turns this white background transparent.
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x94, 0xA6));
    p.drawRoundedRect(QRectF(3, 4, 4, 4), 1.5, 1.5);
    p.setBrush(QColor(0x2F, 0x6F, 0xDB));
    const QPointF tri[3] = {QPointF(12.5, 2.5), QPointF(18, 6), QPointF(12.5, 9.5)};
    p.drawPolygon(tri, 3);
    p.end();
    return strip;
}

// --- selection and focus ---

CCellID CGridCtrl::NextSelectedCell(CCellID from) const
{
    // Walks the selection row by row. Start with CCellID() and pass each result back in until an
    // invalid cell is returned.
    const GridStore &s = d->store();
    if (s.selectedCells() == 0)
        return CCellID();
    int row = 0, col = 0;
    // The search goes on just after the given cell: from (3, 2) it looks at (3, 3) next. After the
    // last column the inner loop finds nothing and the next row starts at column 0.
    if (from.row >= 0 || from.col >= 0) {
        row = std::max(from.row, 0);
        col = from.col + 1;
    }
    for (; row < s.rowCount(); ++row, col = 0) {
        // The per-row count lets rows without any selected cell be passed over without looking at
        // their columns.
        if (s.selectedInRow(row) == 0)
            continue;
        for (; col < s.columnCount(); ++col)
            if (s.isSelected(row, col))
                return CCellID(row, col);
    }
    return CCellID();
}

int CGridCtrl::SelectedCount() const
{
    return d->store().selectedCells();
}

int CGridCtrl::SelectedRowCount() const
{
    return d->store().selectedRows();
}

// Repaints only if the store reports that something had been selected.
void CGridCtrl::ClearSelection()
{
    if (d->store().clearSelection())
        Refresh();
}

void CGridCtrl::SelectRow(int row, bool add)
{
    if (row < 1 || row >= RowCount())
        return;
    if (d->selectRows(row, row, add))
        Refresh();
}

// Replaces the selection by a block of data cells and sends no notification; the caller does that.
// The block is cut to the grid: rows 0 to 99 in a grid of 10 rows select rows 1 to 9. An invalid
// range just clears the selection.
void CGridCtrl::SelectRange(const CCellRange &range, bool forceRepaint)
{
    GridStore &s = d->store();
    s.clearSelection();
    if (range.IsValid()) {
        const int r2 = std::min(range.maxRow, RowCount() - 1);
        const int c2 = std::min(range.maxCol, ColumnCount() - 1);
        for (int r = std::max(range.minRow, 1); r <= r2; ++r)
            for (int c = std::max(range.minCol, 1); c <= c2; ++c)
                s.setSelected(r, c, true);
    }
    if (forceRepaint)
        Refresh();
    else
        d->queueRepaint();
}

CCellID CGridCtrl::GetFocusCell() const
{
    return Private::cellOf(currentIndex());
}

// Moves the focus cell without touching the selection, and returns the earlier one. A negative row
// and column together remove the focus; any other place that is not a data cell changes nothing.
CCellID CGridCtrl::MoveFocusTo(int row, int col)
{
    const CCellID previous = GetFocusCell();
    if (!d->isDataCell(row, col)) {
        if (row < 0 && col < 0)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return previous;
    }
    // When the focus is there already, an open edit goes on and the view is not scrolled, even if
    // the cell is out of sight.
    if (previous != CCellID(row, col)) {
        if (d->editCell.IsValid())
            d->finishEdit();
        selectionModel()->setCurrentIndex(d->indexOf(row, col), QItemSelectionModel::NoUpdate);
        ScrollToCell(row, col);
    }
    return previous;
}

// Brings a data row into view, and its column too when that is a visible data column. Row 0 and
// rows past the end are ignored.
void CGridCtrl::ScrollToCell(int row, int col)
{
    if (row < 1 || row >= RowCount())
        return;
    if (col >= 1 && col < ColumnCount() && ColumnWidth(col) > 0) {
        scrollTo(d->indexOf(row, col), QAbstractItemView::EnsureVisible);
        return;
    }
    // A header or hidden column: only the row needs to come into view.
    const int top = rowAt(0), bottom = rowAt(viewport()->height() - 1);
    // With model row 10 at the top, asking for row 7 moves the bar back by 3. The row at the
    // bottom edge may be cut off, so it counts as out of view: with row 20 there, asking for 20
    // moves on by 1. A bottom of -1 means the rows end within the view.
    const int modelRow = row - 1;
    if (top >= 0 && modelRow < top)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (top - modelRow));
    else if (bottom >= 0 && modelRow >= bottom)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (modelRow - bottom + 1));
}

CCellID CGridCtrl::TopLeftVisibleCell() const
{
    int r = rowAt(0);
    int c = columnAt(0);
    if (r < 0 || c < 0)
        return CCellID();
    // The leftmost column may be only partly in view; take the first whole one.
    if (columnViewportPosition(c) < 0 && c + 1 < d->model->columnCount())
        ++c;
    // Here c counts model columns, so its width is that of grid column c + 1. Hidden columns are
    // passed over, and if none is left there is no such cell.
    while (c < d->model->columnCount() && ColumnWidth(c + 1) == 0)
        ++c;
    if (c >= d->model->columnCount())
        return CCellID();
    return CCellID(r + 1, c + 1);
}

// CellRect gives its rectangle in the coordinates of the widget returned here, so the two belong
// together.
QWidget *CGridCtrl::CellWidget(int row, int col) const
{
    if (col == 0)
        return d->rowHeader->viewport();
    if (row == 0)
        return d->columnHeader->viewport();
    return viewport();
}

// Header cells are measured by the header's own sections and data cells by the view. The corner
// cell (0, 0) and cells outside the grid give an empty rectangle.
QRect CGridCtrl::CellRect(int row, int col) const
{
    if (!IsCellInGrid(row, col))
        return {};
    if (col == 0 && row == 0)
        return {};
    if (col == 0) {
        const int y = d->rowHeader->sectionViewportPosition(row - 1);
        return QRect(0, y, d->rowHeader->width(), d->rowHeader->sectionSize(row - 1));
    }
    if (row == 0) {
        const int x = d->columnHeader->sectionViewportPosition(col - 1);
        return QRect(x, 0, d->columnHeader->sectionSize(col - 1), d->columnHeader->height());
    }
    return visualRect(d->indexOf(row, col));
}

// The cells and the two headers are drawn by three separate widgets, and each has to be asked.
void CGridCtrl::Refresh()
{
    viewport()->update();
    d->columnHeader->viewport()->update();
    d->rowHeader->viewport()->update();
}

// --- text and clipboard ---

bool CGridCtrl::SaveAsText(const QString &path, const QString &separator, TextEncoding encoding)
{
    // Writes the whole store, not just the selection. On failure the user is told here, so a
    // caller that gets false need not show a message of its own.
    const GridTextExport::Result result =
        GridTextExport(d->store()).write(path, separator, encoding == TextEncoding::Utf8);
    // Kept whatever the outcome, for LastUnencodableCount to report after this call.
    d->lastUnencodable = result.unencodable;
    switch (result.outcome) {
    case GridTextExport::Result::Written: return true;
    case GridTextExport::Result::NotCreated:
        MessageBoxes::appBox(this,
                             GridTexts::ExportNotCreated.arg(
                                 QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), result.reason),
                             QMessageBox::Warning);
        return false;
    case GridTextExport::Result::NotWritten: break;
    }
    MessageBoxes::appBox(this, QStringLiteral("Unable to save grid list"));
    return false;
}

int CGridCtrl::LastUnencodableCount() const
{
    return d->lastUnencodable;
}

QString CGridCtrl::SelectionAsText() const
{
    return d->clipboard.selectionText();
}

void CGridCtrl::CopyToClipboard()
{
    d->clipboard.copy();
}

void CGridCtrl::PasteFromClipboard()
{
    d->clipboard.paste();
}

void CGridCtrl::CutToClipboard()
{
    d->clipboard.cut();
}

// --- printing ---

void CGridCtrl::OnBeginPrinting(QPagedPaintDevice *printer)
{
    // Opens a print run with the screen's row and header heights. The page count, the pages and
    // OnEndPrinting follow in that order, as PrintAll shows.
    d->printer.begin(printer, {d->rowHeight, d->headerHeight});
}

int CGridCtrl::PrintPageCount() const
{
    return d->printer.pageCount();
}

void CGridCtrl::OnPrint(QPainter *painter, QPagedPaintDevice *printer, int page)
{
    d->printer.printPage(painter, printer, page);
}

void CGridCtrl::OnEndPrinting()
{
    d->printer.end();
}

// Prints all pages in one go. Pages count from 1. If the painter cannot start on the device,
// nothing is printed and no error is reported.
void CGridCtrl::PrintAll(QPagedPaintDevice *printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    OnBeginPrinting(printer);
    for (int page = 1; page <= PrintPageCount(); ++page) {
        // Beginning to paint already opens the first page, so a new one is asked for only from the
        // second on; otherwise the output would start with an empty sheet.
        if (page > 1)
            printer->newPage();
        OnPrint(&painter, printer, page);
    }
    OnEndPrinting();
    painter.end();
}

// --- sorting ---

void CGridCtrl::SortByColumn(int col, bool ascending)
{
    // The header column cannot be sorted by, and a row count below 2 means there are no records.
    if (col < 1 || col >= ColumnCount() || RowCount() < 2)
        return;
    // Text still in the editor must be in the store before the rows are compared, and the edited
    // cell is about to move.
    d->finishEdit();
    d->sortColumn = col;
    emit sortStarting(col);
    d->sortAscending = ascending;
    // The row count and the compare function are read after sortStarting, so whatever a listener
    // changes there counts for this sort.
    const int n = RowCount() - 1;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i + 1;

    // Column 1 is ordered by number, so 9 comes before 10. Each text is converted once beforehand
    // instead of at every comparison; a text that is not a whole number counts as 0.
    if (col == 1) {
        std::vector<qlonglong> keys(static_cast<size_t>(RowCount()));
        for (int r = 1; r < RowCount(); ++r) {
            bool ok = false;
            // fromRawData makes no copy of the stored bytes, which is fine because they are
            // trimmed and converted within the same statement.
            const qlonglong v = QByteArray::fromRawData(d->store().utf8(r, col).data(), d->store().utf8(r, col).size())
                                    .trimmed()
                                    .toLongLong(&ok);
            keys[size_t(r)] = ok ? v : 0;
        }
        // Descending order swaps the operands instead of reversing the result, so rows with equal
        // keys keep their present order in both directions. The comparison by text below does the
        // same.
        if (ascending)
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        else
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
    } else {
        // The store is left alone until the order is complete, so the row numbers given to the
        // function stay valid throughout.
        CompareFunction cmp = d->compare;
        if (!cmp) {
            cmp = [](const CGridCtrl &g, int c, int a, int b) {
                return QString::localeAwareCompare(g.CellText(a, c), g.CellText(b, c));
            };
        }
        if (ascending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp(*this, col, a, b) < 0; });
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp(*this, col, b, a) < 0; });
    }

    // The focus cell and the anchor follow their rows.
    const CCellID focus = GetFocusCell();
    // The inverse of order, from old row to new row. If order is {3, 1, 2}, then newPlace[3] = 1,
    // newPlace[1] = 2 and newPlace[2] = 3, so a focus on row 3 ends up on row 1. The entry for the
    // header row stays -1 and is not used.
    std::vector<int> newPlace(static_cast<size_t>(RowCount()), -1);
    for (int i = 0; i < n; ++i)
        newPlace[size_t(order[size_t(i)])] = i + 1;
    d->model->reorderRows(1, order);
    // The focus follows its record, but the view is not scrolled to it.
    if (focus.IsValid() && focus.row < RowCount())
        selectionModel()->setCurrentIndex(d->indexOf(newPlace[size_t(focus.row)], focus.col),
                                          QItemSelectionModel::NoUpdate);
    if (d->anchorRow >= 1 && d->anchorRow < RowCount())
        d->anchorRow = newPlace[size_t(d->anchorRow)];
    Refresh();
}

int CGridCtrl::SortColumn() const
{
    return d->sortColumn;
}

bool CGridCtrl::SortAscending() const
{
    return d->sortAscending;
}

// --- events ---

void CGridCtrl::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press inside the cell being edited goes to the table view and leaves the edit open. A
    // press elsewhere ends the edit before anything is selected.
    if (state() == QAbstractItemView::EditingState && index.isValid() && Private::cellOf(index) == d->editCell) {
        QTableView::mousePressEvent(event);
        return;
    }
    d->finishEdit();
    if (!index.isValid()) {
        d->pressCell = CCellID();
        event->accept();
        return;
    }
    const CCellID cell = Private::cellOf(index);
    // Remembered for mouseReleaseEvent, which reports a click only if the press was on a cell, and
    // for mouseDoubleClickEvent, which compares the cells of both presses.
    d->pressCell = cell;
    // Other buttons change neither focus nor selection. The context menu arrives as its own event,
    // and the owner decides there.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    d->userSelect(cell.row, cell.col, event->modifiers(), true);
    // Arms dragging. Starting dragRow at the pressed row means small movements within that row
    // select nothing further.
    d->dragging = true;
    d->dragChanged = false;
    d->dragRow = cell.row;
    event->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent *event)
{
    // Only a drag with the left button that began on a cell extends the selection; while Ctrl is
    // held, movement is ignored.
    if (!d->dragging || !(event->buttons() & Qt::LeftButton) || (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    QPoint pos = event->position().toPoint();
    // Dragging past the edge scrolls a row at a time.
    if (pos.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (pos.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // Brought back inside the view after the scrolling, so a pointer above it, say at y = -30,
    // finds the row that has just come in at the top.
    pos.setY(std::clamp(pos.y(), 0, viewport()->height() - 1));
    pos.setX(std::clamp(pos.x(), 0, viewport()->width() - 1));
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const CCellID cell = Private::cellOf(index);
    // Whole rows are selected, so moving sideways changes nothing.
    if (cell.row == d->dragRow)
        return;
    d->dragRow = cell.row;
    if (d->anchorRow < 1)
        d->anchorRow = cell.row;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The selection runs from the anchor to the row under the pointer, and shrinks again when the
    // pointer turns back. GVN_SELCHANGED is not sent for each row but once, in mouseReleaseEvent.
    if (d->selectRows(d->anchorRow, cell.row, false)) {
        d->dragChanged = true;
        Refresh();
    }
    event->accept();
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (state() == QAbstractItemView::EditingState) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const bool wasDragging = d->dragging;
    d->dragging = false;
    // A changed selection is announced before the click, so a click handler that runs next finds
    // the owner already informed.
    if (wasDragging && d->dragChanged) {
        const CCellID focus = GetFocusCell();
        Notify(GVN_SELCHANGED, focus.row, focus.col);
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    const CCellID cell = Private::cellOf(index);
    // The click is reported for the cell under the pointer. If the button is released off the
    // cells, the pressed cell is reported instead.
    if (event->button() == Qt::LeftButton && d->pressCell.IsValid())
        Notify(NM_CLICK, cell.IsValid() ? cell.row : d->pressCell.row, cell.IsValid() ? cell.col : d->pressCell.col);
    event->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Two quick presses on different cells are not a double click on either; the second is handled
    // as an ordinary press.
    if (event->button() != Qt::LeftButton || !index.isValid() || Private::cellOf(index) != d->pressCell) {
        mousePressEvent(event);
        return;
    }
    // The first press may have armed a drag; it must not go on selecting rows under the editor
    // that opens now.
    d->dragging = false;
    if (!edit(index, QAbstractItemView::DoubleClicked, event))
        event->accept();
}

void CGridCtrl::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        CopyToClipboard();
        return;
    }
    if (event == QKeySequence::Cut) {
        CutToClipboard();
        return;
    }
    if (event == QKeySequence::Paste) {
        PasteFromClipboard();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        // With the header row or column alone there is nothing to select, and no notifications are
        // sent.
        if (RowCount() > 1 && ColumnCount() > 1) {
            Notify(GVN_SELCHANGING, 1, 1);
            SelectRange(CCellRange(1, 1, RowCount() - 1, ColumnCount() - 1));
            Notify(GVN_SELCHANGED, 1, 1);
        }
        return;
    }

    CursorAction action;
    bool move = true;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_Left: action = MoveLeft; break;
    case Qt::Key_Right: action = MoveRight; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    default:
        move = false;
        // Merely gives action a value; with move false it is not used.
        action = MoveNext;
        break;
    }
    if (move) {
        if (RowCount() < 2 || ColumnCount() < 2)
            return;
        QModelIndex next;
        // Without a focus cell the first movement key just puts the focus on the top left visible
        // cell, whichever key it is.
        if (!currentIndex().isValid()) {
            const CCellID tl = TopLeftVisibleCell();
            next = tl.IsValid() ? d->indexOf(tl.row, tl.col) : QModelIndex();
        } else if (event->key() == Qt::Key_Home && !ctrl) {
            const int c = d->visibleColumnAfter(0);
            next = c > 0 ? d->indexOf(GetFocusCell().row, c) : QModelIndex();
        } else if (event->key() == Qt::Key_End && !ctrl) {
            // Looks from the right for the last column that is not hidden. With Ctrl held, Home
            // and End go to moveCursor below instead.
            int c = -1;
            for (int i = ColumnCount() - 1; i >= 1 && c < 0; --i)
                if (ColumnWidth(i) > 0)
                    c = i;
            next = c > 0 ? d->indexOf(GetFocusCell().row, c) : QModelIndex();
        } else {
            // Shift is left out because extending the selection is done by userSelect below.
            next = moveCursor(action, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        }
        if (!next.isValid())
            return;
        const CCellID from = GetFocusCell();
        const CCellID to = Private::cellOf(next);
        MoveFocusTo(to.row, to.col);
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // Shift extends the selection, and Ctrl alone moves just the focus. A plain move selects
        // anew unless it stays in a row that is already the whole selection: in a grid of 5
        // columns that means exactly 4 selected cells, all in this row, so Left and Right leave it
        // as it is.
        if (shift
            || (!ctrl && (to.row != from.row || !d->rowFullySelected(to.row) || SelectedCount() != ColumnCount() - 1)))
            d->userSelect(to.row, to.col, shift ? Qt::ShiftModifier : Qt::NoModifier, false);
        event->accept();
        return;
    }

    const QString text = event->text();
    const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Typing opens the editor on the focus cell, and the event is passed along so that the first
    // character is not lost. Without a focus cell the key is accepted and does nothing.
    if (!text.isEmpty() && !modified && text.at(0).isPrint()) {
        if (currentIndex().isValid())
            edit(currentIndex(), AnyKeyPressed, event);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        if (currentIndex().isValid())
            edit(currentIndex(), EditKeyPressed, event);
        event->accept();
        return;
    }
    // Everything else (Delete, Enter, Escape ...) belongs to the owner's commands.
    event->ignore();
}

void CGridCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    CCellID cell;
    // A menu opened from the keyboard has no meaningful pointer position, so the focus cell is
    // used.
    if (event->reason() == QContextMenuEvent::Keyboard)
        cell = GetFocusCell();
    else
        cell = Private::cellOf(indexAt(event->pos()));
    d->finishEdit();
    // The owner is told even when no cell is meant; -1, -1 lets it offer a menu for the empty
    // area.
    if (cell.IsValid())
        Notify(NM_RCLICK, cell.row, cell.col);
    else
        Notify(NM_RCLICK, -1, -1);
    event->accept();
}

// The single gate for opening an editor from a key or a double click. The owner is asked through
// GVN_BEGINLABELEDIT and may refuse; ResumeEdit goes round this on purpose.
bool CGridCtrl::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.isValid())
        return false;
    const CCellID cell = Private::cellOf(index);
    // While an editor is open, a request for its own cell goes to the table view, and one for
    // another cell is refused.
    if (state() == QAbstractItemView::EditingState)
        return cell == d->editCell ? QTableView::edit(index, trigger, event) : false;
    // A trigger that is not enabled cannot start an edit here, so the owner is not asked.
    if (trigger == QAbstractItemView::NoEditTriggers || !(editTriggers() & trigger))
        return QTableView::edit(index, trigger, event);
    if (!IsCellEditable(cell.row, cell.col) || ColumnWidth(cell.col) <= 0)
        return false;
    if (Notify(GVN_BEGINLABELEDIT, cell.row, cell.col) != 0)
        return false;
    // Checked again because a listener may have made the cell read-only or removed its row while
    // it was being asked.
    if (!IsCellEditable(cell.row, cell.col))
        return false;
    // Set before the editor is created and cleared again if that fails. d->editReplace is true
    // when typing started the edit, and false for F2 and a double click.
    d->editCell = cell;
    d->editReplace = trigger == QAbstractItemView::AnyKeyPressed;
    d->commitPending = false;
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    const bool opened = QTableView::edit(index, trigger, event);
    if (!opened) {
        d->editCell = CCellID();
        return false;
    }
    // The view selects a new line editor's text; F2 and a double click are for
    // correcting it, so the cursor goes to its end instead.
    if (!d->editReplace)
        if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index)))
            line->end(false);
    return true;
}

// Only remembers the text; the base class is not called, so nothing reaches the model yet.
// closeEditor, which follows, decides whether the text is stored.
void CGridCtrl::commitData(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && d->editCell.IsValid()) {
        d->commitPending = true;
        d->commitText = line->text();
    }
}

void CGridCtrl::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The cell and text are copied first, since the shared fields are reset before the owner's
    // handlers run and those may start another edit.
    const CCellID cell = d->editCell;
    // Closing with the revert hint, as Escape does, throws the typed text away.
    const bool commit = d->commitPending && hint != QAbstractItemDelegate::RevertModelCache;
    const QString text = d->commitText;
    d->commitPending = false;
    d->commitText.clear();
    // The original hint is not passed on, so Tab or Enter in the editor does not make the table
    // view move to or open another cell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    d->editCell = CCellID();
    // The text goes in once the editor is gone, so the owner sees no cell being edited.
    if (commit && IsCellInGrid(cell.row, cell.col) && CellText(cell.row, cell.col) != text) {
        // Reached only if the text differs and the cell still exists, so a cancelled or unchanged
        // edit sends neither notification. The text is stored first, so both handlers read the new
        // value.
        SetCellText(cell.row, cell.col, text);
        Notify(GVN_ENDLABELEDIT, cell.row, cell.col);
        emit cellTextChanged(cell.row, cell.col);
    }
    viewport()->update();
}

void CGridCtrl::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        d->applyMetrics();
}

void CGridCtrl::focusInEvent(QFocusEvent *event)
{
    // Gaining the keyboard focus makes no focus cell: until the user or the owner
    // picks one, there is none (a search then starts at the first cell).
    const bool hadCurrent = currentIndex().isValid();
    // On gaining focus the table view may choose a current cell itself; one that appears during
    // this call is removed again, while an earlier one stays.
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool CGridCtrl::eventFilter(QObject *object, QEvent *event)
{
    // Returning true keeps the button from drawing itself over what paintCorner has drawn.
    if (object == d->corner && event->type() == QEvent::Paint) {
        d->paintCorner();
        return true;
    }
    return QTableView::eventFilter(object, event);
}
