/*
 * Draws the grid's headers and data cells straight from the store, passes clicks on the row header
 * to the control's private part, and runs the in-place editor. Header sections and model indices
 * are one less than grid rows and columns, so 1 is added before the store or the owner sees them.
 * The colour functions at the top serve both: those taking a palette follow the screen, those
 * without one stay the same on a dark theme. The cell painter keeps two caches, one of laid-out
 * texts and one of palette colours, both filled during painting.
 */
#include "GridPrivate.h"

#include <cmath>
#include <cstring>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// --- look ---

namespace GridLook {

QColor gridLine()
{
    return QColor(0xDD, 0xE1, 0xE6);
}

QColor headerBackground()
{
    return QColor(0xF1, 0xF3, 0xF6);
}

QColor headerLine()
{
    return QColor(0xC9, 0xCE, 0xD6);
}

QColor headerText()
{
    return QColor(0x2B, 0x30, 0x38);
}

// Lightness runs from 0 to 255, so the upper half counts as a light palette and gets the fixed
// colours.
bool isDark(const QPalette &pal)
{
    return pal.color(QPalette::Base).lightness() < 128;
}

QColor gridLine(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Mid) : gridLine();
}

QColor headerBackground(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Button) : headerBackground();
}

QColor headerLine(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Dark) : headerLine();
}

QColor headerText(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::ButtonText) : headerText();
}

QColor sortArrow(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::PlaceholderText) : QColor(0x6B, 0x73, 0x80);
}

QColor alternateRow(const QColor &base)
{
    // A faint band every other row keeps long rows readable; on a dark base the
    // band is a little lighter instead.
    if (base.lightness() < 128)
        return QColor(qMin(base.red() + 6, 255), qMin(base.green() + 6, 255), qMin(base.blue() + 7, 255));
    // White (255, 255, 255) becomes (249, 251, 254); the clamps keep a channel from leaving its
    // range.
    return QColor(qMax(base.red() - 6, 0), qMax(base.green() - 4, 0), qMax(base.blue() - 1, 0));
}

// Mixes 32 percent of the highlight into the colour below, so a cell's own colour still shows
// through a selection. A channel of 255 under a highlight of 0 gives 255 * 0.68 = 173.4, cut to
// 173.
QColor selection(const QColor &under, const QColor &highlight)
{
    const double a = 0.32;
    return QColor(int(under.red() * (1 - a) + highlight.red() * a), int(under.green() * (1 - a) + highlight.green() * a),
                  int(under.blue() * (1 - a) + highlight.blue() * a));
}

// Red sits in the lowest byte: 0x00FF8000 is red 0, green 0x80, blue 0xFF. The top byte is
// dropped, so callers compare with CLR_DEFAULT before converting.
QColor fromWindowsColour(quint32 colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The inverse of fromWindowsColour; alpha is lost.
quint32 toWindowsColour(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

} // namespace GridLook

// --- header ---

GridHeader::GridHeader(Qt::Orientation orientation, CGridCtrl *grid) : QHeaderView(orientation, grid), m_grid(grid)
{
    setHighlightSections(false);
    // paintSection draws its own arrow from the grid's sort column, so Qt's indicator stays off.
    setSortIndicatorShown(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal) {
        setSectionsClickable(true);
        setStretchLastSection(false);
        setSectionResizeMode(QHeaderView::Interactive);
    } else {
        // The mouse handlers below deal with row sections themselves, without Qt's section clicks.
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
    // Column 0 has no section of its own in the top header, so its width becomes the width of this
    // header.
    return QSize(d.widths.empty() ? 0 : d.widths[0], length());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const CGridCtrl::Private &d = *m_grid->d;
    const GridStore &store = d.store();
    const bool horizontal = orientation() == Qt::Horizontal;
    // Section 2 of the top header is cell (0, 3), section 2 of the left header is cell (3, 0).
    const int row = horizontal ? 0 : logicalIndex + 1;
    const int col = horizontal ? logicalIndex + 1 : 0;
    // cell() checks no bounds, so a section outside the store has to stop here.
    if (!store.contains(row, col))
        return;

    const QPalette &pal = m_grid->palette();
    QColor background = GridLook::headerBackground(pal);
    // One selected cell is enough to tint the row's header; the row need not be selected as a
    // whole.
    if (!horizontal && store.selectedInRow(row) > 0)
        background = GridLook::selection(background, pal.color(QPalette::Highlight));
    painter->fillRect(rect, background);
    painter->setPen(GridLook::headerLine(pal));
    // Only the right and bottom edges are drawn, so neighbouring sections do not double their
    // line.
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The focus row is marked at the left edge, as a record selector.
    if (!horizontal && m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex)
        painter->fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), m_grid->palette().color(QPalette::Highlight));

    QRect inner = rect.adjusted(5, 0, -5, 0);
    const GridCell &cell = store.cell(row, col);
    // An image of -1 means none, and an index past the image list is treated the same way. The
    // sign is tested first because the cast would turn -1 into a huge number.
    if (cell.image >= 0 && size_t(cell.image) < d.images.size()) {
        const QPixmap &pm = d.images[size_t(cell.image)];
        const QSize sz = pm.deviceIndependentSize().toSize();
        const QString text = store.text(row, col);
        // An image without text is centred; with text it goes to the left and the text starts 4
        // pixels after it.
        const int x = text.isEmpty() ? rect.left() + (rect.width() - sz.width()) / 2 : inner.left();
        painter->drawPixmap(x, rect.top() + (rect.height() - sz.height()) / 2, pm);
        inner.setLeft(x + sz.width() + 4);
    }
    const QString text = store.text(row, col);
    // Room for the sort arrow: the text now ends 17 pixels before the section's right edge, and
    // the arrow drawn below begins 14 before it.
    if (horizontal && d.sortColumn == col)
        inner.setRight(inner.right() - 12);
    // In a narrow section the padding, image and arrow can leave no width, or a negative one.
    if (!text.isEmpty() && inner.width() > 0) {
        QFont f = painter->font();
        if (horizontal)
            f.setWeight(QFont::DemiBold);
        painter->setFont(f);
        painter->setPen(GridLook::headerText(pal));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(f).elidedText(text, Qt::ElideRight, inner.width()));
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
        // Save and restore confine antialiasing to the arrow; later sections keep their sharp
        // lines.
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
    // Kept until the release, which must find the same row. Section 0 is grid row 1; a press below
    // the last section gives -1 and is not reported.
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
    // A press on one row let go over another is no click, so the release is not reported.
    if (row > 0 && row == m_pressedRow)
        m_grid->d->rowHeaderReleased(row, event->button());
    // Cleared either way, so a later release without a press of its own matches nothing.
    m_pressedRow = -1;
    event->accept();
}

// Over the row header moves are swallowed, which keeps QHeaderView's own drag handling from
// running there.
void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (orientation() == Qt::Horizontal)
        QHeaderView::mouseMoveEvent(event);
    else
        event->accept();
}

// Qt sends press, release, double click, release. The first release has cleared m_pressedRow, so
// passing the double click on as a press is what lets the second release match.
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
    // Outside the sections the event is left unaccepted, so Qt can offer it to the parent widget.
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

// --- delegate ---

GridDelegate::GridDelegate(CGridCtrl *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CGridCtrl::Private &d = *m_grid->d;
    const GridStore &store = d.store();
    const int row = index.row() + 1, col = index.column() + 1;
    if (!store.contains(row, col))
        return;
    const GridCell &cell = store.cell(row, col);
    const QPalette &pal = m_grid->palette();
    const Colours &look = colours(pal);
    const QRect r = option.rect;

    // The background is settled in layers: the cell's own colour wins over the band of even grid
    // rows, and the selection is mixed into whichever results. Grid row 1, the first data row, is
    // plain.
    QColor background = look.base;
    if (cell.colour != CLR_DEFAULT)
        background = GridLook::fromWindowsColour(cell.colour);
    else if (row % 2 == 0)
        background = look.alternate;
    const bool selected = cell.state & GVIS_SELECTED;
    if (selected)
        background = GridLook::selection(background, look.highlight);
    painter->fillRect(r, background);

    // On an unscaled device, moved by whole pixels at most, the two lines are the
    // same pixels as two filled one-pixel rectangles, which cost a fraction of a pen's line; scaled (high
    // density, print) the pen draws them as before.
    const QColor &line = look.line;
    const QTransform &device = painter->deviceTransform();
    if (device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx())
        && device.dy() == std::floor(device.dy())) {
        // QRect::right() is left + width - 1, so this fills the last pixel column inside the cell,
        // and the next line the last pixel row.
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
    } else {
        painter->setPen(line);
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }

    // The bottom loses one pixel to the grid line, so that the text is centred in the area above
    // it.
    QRect inner = r.adjusted(5, 0, -5, -1);
    if (cell.image >= 0 && size_t(cell.image) < d.images.size()) {
        const QPixmap &pm = d.images[size_t(cell.image)];
        const QSize sz = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(inner.left(), r.top() + (r.height() - sz.height()) / 2, pm);
        inner.setLeft(inner.left() + sz.width() + 4);
    }
    if (cell.length && inner.width() > 0) {
        // The reference points into the cache, where the next call of laidOut may clear or move
        // entries; it must be used up before then.
        const QStaticText &text = laidOut(store.utf8(row, col), inner.width(), option.font);
        painter->setPen(look.text);
        const QSizeF size = text.size();
        // Rounding down keeps the text at a whole pixel: a 22-pixel row leaves 21, and a text 16
        // high starts at 2 rather than 2.5.
        painter->drawStaticText(QPointF(inner.left(), inner.top() + std::floor((inner.height() - size.height()) / 2)),
                                text);
    }

    const QModelIndex current = m_grid->currentIndex();
    // Drawn last, so the frame of the current cell lies over its image and text. The pen is 2 wide
    // and centred on its path, so the inset of 1 keeps the frame within the cell.
    if (current.row() == index.row() && current.column() == index.column()) {
        QColor accent = pal.color(QPalette::Highlight);
        if (!m_grid->hasFocus())
            accent = accent.lighter(140);
        QPen pen(accent);
        pen.setWidth(2);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
}

// Returns the text ready to draw, shortened to the width if needed, from a cache keyed by text and
// width. The font is not part of the key, so a change of font empties the cache.
const QStaticText &GridDelegate::laidOut(QByteArrayView utf8, int width, const QFont &font) const
{
    // Past 20000 entries everything is dropped at once, which bounds the memory without tracking
    // which texts are still in use.
    if (font != m_laidOutFont || m_laidOut.size() > 20000) {
        m_laidOut.clear();
        m_laidOutFont = font;
    }
    QByteArray &key = m_key;
    // The key is the text, a zero byte and the raw bytes of the width: "abc" with a 4-byte int
    // takes 3 + 1 + 4 = 8 bytes. The same text in columns of different widths gets separate
    // entries.
    key.resize(utf8.size() + 1 + qsizetype(sizeof width));
    std::memcpy(key.data(), utf8.data(), size_t(utf8.size()));
    key[utf8.size()] = '\0';
    std::memcpy(key.data() + utf8.size() + 1, &width, sizeof width);
    auto it = m_laidOut.find(key);
    if (it == m_laidOut.end()) {
        // Most texts fit their column: laid out once, and shortened only when not.
        const QString full = QString::fromUtf8(utf8);
        QStaticText text(full);
        // Without this Qt would guess the format, and a cell text that looks like markup would be
        // drawn as rich text.
        text.setTextFormat(Qt::PlainText);
        // Preparing with the drawing font makes size() valid for that font and spares a new layout
        // at the first draw.
        text.prepare(QTransform(), font);
        if (text.size().width() > width) {
            text.setText(QFontMetrics(font).elidedText(full, Qt::ElideRight, width));
            text.prepare(QTransform(), font);
        }
        // The hash shares the key's data with m_key; the next write to m_key detaches it, so the
        // stored key stays as it is.
        it = m_laidOut.insert(key, text);
    }
    return *it;
}

const GridDelegate::Colours &GridDelegate::colours(const QPalette &pal) const
{
    // A palette's cache key changes when the palette does, so one comparison per cell replaces the
    // look-ups and the band calculation.
    if (m_colours.palette != pal.cacheKey()) {
        m_colours.palette = pal.cacheKey();
        m_colours.base = pal.color(QPalette::Base);
        m_colours.alternate = GridLook::alternateRow(m_colours.base);
        m_colours.line = GridLook::gridLine(pal);
        m_colours.text = pal.color(QPalette::Text);
        m_colours.highlight = pal.color(QPalette::Highlight);
    }
    return m_colours;
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridStore &store = m_grid->d->store();
    const int row = index.row() + 1, col = index.column() + 1;
    if (!store.contains(row, col))
        return QSize();
    // The width of the whole text, not the shortened one; the 12 pixels cover the 5 of padding
    // that paint leaves on either side.
    return QSize(option.fontMetrics.horizontalAdvance(store.text(row, col)) + 12, m_grid->d->rowHeight);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setObjectName(QStringLiteral("gridEditor"));
    const QColor accent = m_grid->palette().color(QPalette::Highlight);
    // The style sheet draws the border in the highlight colour, in place of the frame switched off
    // above.
    editor->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; padding: 0 2px; background: %2; }")
                              .arg(accent.name(), m_grid->palette().color(QPalette::Base).name()));
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = static_cast<QLineEdit *>(editor);
    line->setText(m_grid->CellText(index.row() + 1, index.column() + 1));
    // A typed character replaces the text, as in a spreadsheet; F2 and a double
    // click keep it for correcting.
    if (m_grid->d->editReplace)
        line->selectAll();
    else
        line->end(false);
}

// QStyledItemDelegate would write the editor's value into the model here; the empty override
// prevents that.
void GridDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The grid commits itself (CGridCtrl::commitData), with the owner's notifications.
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect.adjusted(0, 0, 0, 0));
}

// Sees the editor's events before the editor does. Keys that end the edit return true, so the line
// edit never handles them; the rest goes to the base class.
bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The commit comes first, while the editor and its text are still there; closing then
            // ends the edit.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        case Qt::Key_Escape:
            // Closes without a commit, so the typed text is dropped.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Shift+Tab can arrive as Key_Tab with the Shift modifier; it is folded into Backtab
            // so that moveAfterEdit has one code for going back.
            const int k = key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) ? int(Qt::Key_Backtab)
                                                                                                  : key->key();
            emit commitData(editor);
            // NoHint keeps the view from choosing the next cell itself; moveAfterEdit does that
            // once the edit is closed.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->d->moveAfterEdit(k);
            return true;
        }
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
