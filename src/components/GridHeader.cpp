/*
 * Paints grid row 0 and column 0 as header sections and passes mouse input on column 0 to the
 * grid. Sections count from 0 while the header itself takes grid row or column 0, so section + 1
 * is the grid's number throughout. Texts, images, selection and sort state are read from the grid
 * at each paint; the only state kept here is the pressed row, which ties a release to its press.
 * Along the top, mouse presses, moves and releases stay with QHeaderView.
 */
#include "GridHeader.h"

#include "CGridCtrlPrivate.h"
#include "GridLook.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

GridHeader::GridHeader(Qt::Orientation orientation, CGridCtrl *grid) : QHeaderView(orientation, grid), m_grid(grid)
{
    setHighlightSections(false);
    // Qt's own indicator stays off because paintSection draws the arrow from the grid's sort
    // column.
    setSortIndicatorShown(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal) {
        setSectionsClickable(true);
        setStretchLastSection(false);
        setSectionResizeMode(QHeaderView::Interactive);
    } else {
        setSectionsClickable(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }
}

QSize GridHeader::sizeHint() const
{
    // Never measured from the contents: 32766 sections would make that slow.
    const CGridCtrl::Private &d = *m_grid->d;
    if (orientation() == Qt::Horizontal)
        return QSize(length(), d.headerHeight);
    // With no columns yet there is no column 0 to take a width from, hence 0.
    return QSize(d.widths.empty() ? 0 : d.widths[0], length());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const CGridCtrl::Private &d = *m_grid->d;
    const GridStore &store = d.store();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int row = horizontal ? 0 : logicalIndex + 1;
    const int col = horizontal ? logicalIndex + 1 : 0;
    if (!store.contains(row, col))
        return;

    const QPalette &pal = m_grid->palette();
    QColor background = GridLook::headerBackground(pal);
    // One selected cell is enough to tint the row's header; the tint also becomes the ground
    // handed to the header image below.
    if (!horizontal && store.selectedInRow(row) > 0)
        background = GridLook::selection(background, pal.color(QPalette::Highlight));
    painter->fillRect(rect, background);
    painter->setPen(GridLook::headerLine(pal));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The focus row is marked at the left edge, as a record selector.
    if (!horizontal && m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex)
        painter->fillRect(QRect(rect.left(), rect.top(), 3, rect.height()),
                          m_grid->palette().color(QPalette::Highlight));

    QRect inner = rect.adjusted(5, 0, -5, 0);
    const GridCell cell = store.cell(row, col);
    // A negative index means no image, and it must be ruled out before the cast, which would turn
    // it into a huge number.
    if (cell.image >= 0 && size_t(cell.image) < d.images.size()) {
        const QPixmap pm = d.headerImage(cell.image, background, GridLook::headerText(pal));
        const QSize sz = pm.deviceIndependentSize().toSize();
        const QString text = store.text(row, col);
        // Without text the image is centred: 16 pixels wide in a 40 pixel section, it starts 12
        // in. With text it stands at the left and the text follows 4 pixels after it.
        const int x = text.isEmpty() ? rect.left() + (rect.width() - sz.width()) / 2 : inner.left();
        painter->drawPixmap(x, rect.top() + (rect.height() - sz.height()) / 2, pm);
        inner.setLeft(x + sz.width() + 4);
    }
    const QString text = store.text(row, col);
    // Keeps the title clear of the arrow: the text now ends 17 pixels before the section's right
    // edge, and the arrow begins 14 before it.
    if (horizontal && d.sortColumn == col)
        inner.setRight(inner.right() - 12);
    if (!text.isEmpty() && inner.width() > 0) {
        // In the window's own face: the header's ground sets the titles apart, and a
        // bold face would be read from a font file of its own at every start for
        // them alone.
        painter->setPen(GridLook::headerText(pal));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }
    if (horizontal && d.sortColumn == col && rect.width() > 16) {
        // A small triangle: up for ascending, down for descending.
        const int cx = rect.right() - 10, cy = rect.center().y();
        QPainterPath arrow;
        if (d.sortAscending) {
            arrow.moveTo(cx - 4, cy + 2);
            arrow.lineTo(cx + 4, cy + 2);
            arrow.lineTo(cx, cy - 3);
        } else {
            arrow.moveTo(cx - 4, cy - 2);
            arrow.lineTo(cx + 4, cy - 2);
            arrow.lineTo(cx, cy + 3);
        }
        arrow.closeSubpath();
        // Antialiasing must not leak into the sections painted next with the same painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, GridLook::sortArrow(pal));
        painter->restore();
    }
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (orientation() == Qt::Horizontal) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // Column 0 never selects by itself: the owner hears of the click and decides.
    const int section = logicalIndexAt(event->position().toPoint());
    // A point beyond the last section gives -1, which matches no row on release.
    m_pressedRow = section >= 0 ? section + 1 : -1;
    if (m_pressedRow > 0)
        m_grid->d->rowHeaderPressed(m_pressedRow, event->button());
    event->accept();
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (orientation() == Qt::Horizontal) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int section = logicalIndexAt(event->position().toPoint());
    const int row = section >= 0 ? section + 1 : -1;
    // A click counts only if the button comes up over the row it went down on; dragging to another
    // row drops it.
    if (row > 0 && row == m_pressedRow)
        m_grid->d->rowHeaderReleased(row, event->button());
    m_pressedRow = -1;
    event->accept();
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (orientation() == Qt::Horizontal)
        QHeaderView::mouseMoveEvent(event);
    else
        event->accept();
}

// Qt sends a double click in place of the second press. The first release has already cleared
// m_pressedRow, so without passing this on as a press the second release would go unreported.
void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (orientation() == Qt::Horizontal) {
        QHeaderView::mouseDoubleClickEvent(event);
        return;
    }
    // The second click of a double click is a click like the first.
    mousePressEvent(event);
}

void GridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    const int section = logicalIndexAt(event->pos());
    // Outside the sections the event is left unaccepted, so that it can go on to the parent
    // widget.
    if (section < 0) {
        event->ignore();
        return;
    }
    if (orientation() == Qt::Horizontal)
        m_grid->Notify(NM_RCLICK, 0, section + 1);
    else
        m_grid->d->rowHeaderContextMenu(section + 1);
    event->accept();
}
