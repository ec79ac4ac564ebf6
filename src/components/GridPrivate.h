#pragma once

// The grid's inner parts, shared by its source files only.

#include "CGridCtrl.h"
#include "GridModel.h"

#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QHash>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <vector>

class QAbstractButton;

// Header sections: row 0 along the top, column 0 down the left. Painted flat by the
// grid; the column-0 sections report clicks to the owner instead of selecting.
class GridHeader : public QHeaderView
{
public:
    GridHeader(Qt::Orientation orientation, CGridCtrl *grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CGridCtrl *m_grid;
    int m_pressedRow = -1;
};

// The grid's scroll bars, repainted from a picture of their last look. The table
// view lays its scroll bars out again whenever its rows change and raises both of
// them each time, so they are repainted on every keystroke of a search even when
// nothing on them changed; and a style draws a tall bar with image fills that the
// raster engine hands to worker threads, whose waking costs far more than the
// drawing. So a bar is drawn once per look, in bands short enough to be filled on
// this thread, and every repaint copies that picture.
class GridScrollBar : public QScrollBar
{
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followPalette();
    // Everything the style draws the bar from while no mouse is on it.
    struct Look
    {
        QSize size;
        qreal dpr = 0;
        const QStyle *style = nullptr;
        qint64 palette = 0;
        int state = 0;
        int direction = 0;
        int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
        bool upsideDown = false;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Look &) const = default;
    };
    bool pictured() const;
    void drawPicture(const QStyleOptionSlider &option, const Look &look);

    QImage m_picture;
    Look m_look;
};

// Paints the data cells straight from the store and runs the in-place editor.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(CGridCtrl *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Cell texts laid out once, fitted to their column's width: a directory
    // repeats its faculties, departments, posts and degrees on every screen, and
    // laying a text out costs more than drawing it.
    const QStaticText &laidOut(QByteArrayView utf8, int width, const QFont &font) const;

    // The colours every cell takes from the palette, worked out once per palette.
    struct Colours
    {
        qint64 palette = -1;
        QColor base, alternate, line, text, highlight;
    };
    const Colours &colours(const QPalette &pal) const;

    CGridCtrl *m_grid;
    mutable QHash<QByteArray, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;
    mutable QByteArray m_key; // the look-up key, its room kept from cell to cell
    mutable Colours m_colours;
};

// Colours of the grid's own look: its light colours on paper and on a light
// palette; on a dark palette the palette's own.
namespace GridLook {
QColor gridLine();
QColor headerBackground();
QColor headerLine();
QColor headerText();
bool isDark(const QPalette &pal);
QColor gridLine(const QPalette &pal);
QColor headerBackground(const QPalette &pal);
QColor headerLine(const QPalette &pal);
QColor headerText(const QPalette &pal);
QColor sortArrow(const QPalette &pal);
QColor alternateRow(const QColor &base);
QColor selection(const QColor &under, const QColor &highlight);
QColor fromWindowsColour(quint32 colour);
quint32 toWindowsColour(const QColor &colour);
} // namespace GridLook

// The page layout made by OnBeginPrinting.
struct GridPrintLayout
{
    bool active = false;
    std::vector<int> columns;   // grid columns printed, left to right
    std::vector<int> widths;    // their widths in grid pixels
    double scale = 1.0;         // device pixels per grid pixel
    int rowHeight = 0;          // grid pixels
    int headerHeight = 0;
    int footerHeight = 0;
    int rowsPerPage = 1;          // rows of one line each that fit on a page
    int pageCount = 0;
    std::vector<int> rowHeights;  // per grid row, grid pixels: taller where a text wraps
    std::vector<int> pageStarts;  // the first data row of each page
    QString title;                // the line above the header on every page
    int titleHeight = 0;          // grid pixels; 0 without a title
    QFont headerFont;             // small enough for the longest word of every header
    // Cells printed otherwise than as they stand, by row * column count + column:
    // in smaller type (pixel size) or with soft hyphens in a word too long.
    QHash<qint64, std::pair<int, QString>> fitted;
};

class CGridCtrl::Private
{
public:
    explicit Private(CGridCtrl *grid) : q(grid) {}

    CGridCtrl *q;
    GridModel *model = nullptr;
    GridHeader *columnHeader = nullptr; // row 0
    GridHeader *rowHeader = nullptr;    // column 0
    GridDelegate *delegate = nullptr;
    QAbstractButton *corner = nullptr;

    CompareFunction compare;
    std::vector<QPixmap> images;
    std::vector<int> widths; // per grid column; 0 hides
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

    GridPrintLayout print;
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

    int visibleColumnAfter(int col) const; // next column to the right with width > 0, or -1
};
