/*
 * Paints the grid's data cells straight from its GridStore and runs their in-place text editor.
 * Model indexes count data cells from 0 while the store and the grid count headers as row and
 * column 0, hence the + 1 throughout. Painting leans on two caches, one of prepared text layouts
 * and one of colours derived from the palette, so that repainting many cells stays cheap. For
 * editing, createEditor() and setEditorData() prepare a line edit, and eventFilter() turns keys
 * into commit, close and move requests to the grid.
 */
#include "GridDelegate.h"

#include "CGridCtrlPrivate.h"
#include "GridLook.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <cmath>
#include <cstring>

GridDelegate::GridDelegate(CGridCtrl *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CGridCtrl::Private &d = *m_grid->d;
    const GridStore &store = d.store();
    const int row = index.row() + 1, col = index.column() + 1;
    // The view may ask for an index that the store does not hold; such a cell is left unpainted.
    if (!store.contains(row, col))
        return;
    const GridCell cell = store.cell(row, col);
    const QPalette &pal = m_grid->palette();
    const Colours &look = colours(pal);
    const QRect r = option.rect;

    // A cell's own colour wins over the striping, where even grid rows get the alternate shade.
    // The selection is worked out from that result, so it comes last.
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
        // QRect's right() and bottom() are the last pixels inside the cell: a cell 100 wide
        // starting at 0 has its line at x = 99. Each cell thus draws its own right and bottom
        // line.
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
    } else {
        painter->setPen(line);
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }

    // Five pixels of room at each side, and one at the bottom for the grid line.
    QRect inner = r.adjusted(5, 0, -5, -1);
    // A negative image number means no image. The sign is tested before the cast, which would turn
    // it into a huge index.
    if (cell.image >= 0 && size_t(cell.image) < d.images.size()) {
        const QPixmap &pm = d.images[size_t(cell.image)];
        // The logical size is used, so a high-density pixmap takes no more room than a normal one.
        const QSize sz = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(inner.left(), r.top() + (r.height() - sz.height()) / 2, pm);
        // For a cell starting at x = 100 with an image 16 wide, the image is at 105 and the text
        // starts at 105 + 16 + 4 = 125.
        inner.setLeft(inner.left() + sz.width() + 4);
    }
    if (cell.length && inner.width() > 0) {
        // The reference points into the layout cache, which a later laidOut() call may clear or
        // rearrange, so it must not be kept beyond this cell.
        const QStaticText &text = laidOut(store.utf8(row, col), inner.width(), option.font);
        painter->setPen(look.text);
        const QSizeF size = text.size();
        // Rounded down to a whole pixel: a text 14 high in an inner height of 19 is moved down by
        // 2, not 2.5.
        painter->drawStaticText(QPointF(inner.left(), inner.top() + std::floor((inner.height() - size.height()) / 2)),
                                text);
    }

    // The frame of the current cell goes on last, over background, lines and text. It is inset by
    // one pixel so that the pen of width 2 stays inside the cell, and is paler while the grid
    // lacks the focus.
    const QModelIndex current = m_grid->currentIndex();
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

const QStaticText &GridDelegate::laidOut(QByteArrayView utf8, int width, const QFont &font) const
{
    // The key does not contain the font, so a new font empties the cache. It is also emptied as a
    // whole once it holds more than 20000 entries.
    if (font != m_laidOutFont || m_laidOut.size() > 20000) {
        m_laidOut.clear();
        m_laidOutFont = font;
    }
    // The key is the text's bytes, a zero byte and the raw bytes of the width, so one text in
    // columns of two widths has two entries. The buffer is a member, reused to avoid an allocation
    // for each lookup.
    QByteArray &key = m_key;
    key.resize(utf8.size() + 1 + qsizetype(sizeof width));
    std::memcpy(key.data(), utf8.data(), size_t(utf8.size()));
    key[utf8.size()] = '\0';
    std::memcpy(key.data() + utf8.size() + 1, &width, sizeof width);
    auto it = m_laidOut.find(key);
    if (it == m_laidOut.end()) {
        // Most texts fit their column: laid out once, and shortened only when not.
        const QString full = QString::fromUtf8(utf8);
        QStaticText text(full);
        // Keeps text that looks like markup from being interpreted; it is drawn as typed.
        text.setTextFormat(Qt::PlainText);
        // Prepared with the painting font, so that size() below measures that font. The shortened
        // text has to be prepared again.
        text.prepare(QTransform(), font);
        if (text.size().width() > width) {
            text.setText(QFontMetrics(font).elidedText(full, Qt::ElideRight, width));
            text.prepare(QTransform(), font);
        }
        it = m_laidOut.insert(key, text);
    }
    return *it;
}

const GridDelegate::Colours &GridDelegate::colours(const QPalette &pal) const
{
    // A palette's cache key changes with its contents, so the derived colours are worked out again
    // after a change and not for each cell.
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
    // The 12 extra pixels cover the 5 that paint() leaves free at each side, with 2 to spare.
    return QSize(option.fontMetrics.horizontalAdvance(store.text(row, col)) + 12, m_grid->d->rowHeight);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    // The style sheet draws its own border, so the line edit's frame is switched off.
    editor->setFrame(false);
    editor->setObjectName(QStringLiteral("gridEditor"));
    const QColor accent = m_grid->palette().color(QPalette::Highlight);
    editor->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; padding: 0 2px; background: %2; }")
                              .arg(accent.name(), m_grid->palette().color(QPalette::Base).name()));
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // This cast relies on createEditor() making nothing but QLineEdit objects.
    auto *line = static_cast<QLineEdit *>(editor);
    line->setText(m_grid->CellText(index.row() + 1, index.column() + 1));
    // A screen reader says which field is being typed into.
    line->setAccessibleName(m_grid->CellText(0, index.column() + 1));
    // A typed character replaces the text, as in a spreadsheet; F2 and a double
    // click keep it for correcting.
    if (m_grid->d->editReplace)
        line->selectAll();
    else
        line->end(false);
}

void GridDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The grid commits itself (CGridCtrl::commitData), with the owner's notifications.
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The editor covers the whole cell, including the margins and grid lines that paint() keeps
    // clear of text.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, 0));
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The keys handled here return true, so neither the line edit nor the base class acts on them
    // a second time.
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The text is stored while the editor still exists; closing comes after it.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        // No commitData here, so what was typed is dropped.
        case Qt::Key_Escape: emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Shift+Tab may arrive as Key_Tab with the Shift modifier; it is turned into
            // Key_Backtab so that moveAfterEdit() sees one code for it.
            const int k =
                key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) ? int(Qt::Key_Backtab) : key->key();
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            // Moves after the edit has been stored and its closing requested, so the move starts
            // from a finished edit.
            m_grid->d->moveAfterEdit(k);
            return true;
        }
        default: break;
        }
    }
    // Other keys and events, such as the editor losing the focus, get Qt's usual delegate
    // handling.
    return QStyledItemDelegate::eventFilter(object, event);
}
