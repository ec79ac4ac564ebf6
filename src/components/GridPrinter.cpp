#include "GridPrinter.h"

#include "CGridCtrl.h"
#include "GridLook.h"
#include "resources/GridTexts.h"

#include <QPainter>
#include <QPagedPaintDevice>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace {

// Cells wrap at spaces, and a long word without any (an e-mail, an address)
// wraps where it must: on paper every value is read whole.
QTextOption cellOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Padding of a printed cell, grid pixels.
constexpr int CellPadX = 4;
constexpr int CellPadY = 2;

// The height of text wrapped to `width`, in the font's pixels.
int wrappedHeight(const QString &text, const QFont &font, QPaintDevice *device, int width)
{
    QTextLayout layout(text, font, device);
    layout.setTextOption(cellOption());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

QFont printFont(const QFont &screen, bool bold)
{
    QFont font = screen;
    font.setPixelSize(std::max(QFontInfo(screen).pixelSize(), 1));
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

GridPrinter::GridPrinter(const CGridCtrl &grid) : m_grid(grid) {}

void GridPrinter::begin(QPagedPaintDevice *printer, Metrics metrics)
{
    Layout &pl = m_layout;
    pl = Layout();
    int total = 0;
    for (int c = 0; c < m_grid.ColumnCount(); ++c) {
        const int w = m_grid.ColumnWidth(c);
        if (w > 0) {
            pl.columns.push_back(c);
            pl.widths.push_back(w);
            total += w;
        }
    }
    const QRect page = printer->pageLayout().paintRectPixels(printer->logicalDpiX());
    pl.scale = total > 0 && page.width() > 0 ? double(page.width()) / total : 1.0;
    pl.rowHeight = metrics.rowHeight;
    pl.headerHeight = metrics.headerHeight;
    pl.footerHeight = metrics.rowHeight * 3 / 2;
    const double pageHeight = page.height() / pl.scale;
    pl.rowsPerPage = std::max(1, int((pageHeight - pl.headerHeight - pl.footerHeight) / pl.rowHeight));

    // Each row is as tall as its longest wrapped cell; the pages break between rows.
    const QFont font = printFont(m_grid.font(), false);
    const QFont bold = printFont(m_grid.font(), true);
    const QFontMetrics fm(font, printer);
    const QFontMetrics bfm(bold, printer);
    const int rows = m_grid.RowCount();
    pl.rowHeights.assign(size_t(std::max(rows, 0)), pl.rowHeight);
    for (int r = 0; r < rows; ++r) {
        const bool header = r == 0;
        int height = header ? pl.headerHeight : pl.rowHeight;
        for (size_t i = 0; i < pl.columns.size(); ++i) {
            const int col = pl.columns[i];
            if (col == 0 || m_grid.CellUtf8(r, col).isEmpty())
                continue;
            const QString text = m_grid.CellText(r, col);
            const int inner = pl.widths[i] - 2 * CellPadX;
            if (inner <= 0 || (header ? bfm : fm).horizontalAdvance(text) <= inner)
                continue;
            height = std::max(height, wrappedHeight(text, header ? bold : font, printer, inner) + 2 * CellPadY);
        }
        pl.rowHeights[size_t(r)] = height;
    }
    if (rows > 0)
        pl.headerHeight = pl.rowHeights[0];
    const double room = pageHeight - pl.headerHeight - pl.footerHeight;
    double used = 0;
    for (int r = 1; r < rows; ++r) {
        const int h = pl.rowHeights[size_t(r)];
        if (pl.pageStarts.empty() || (used + h > room && used > 0)) {
            pl.pageStarts.push_back(r);
            used = 0;
        }
        used += h;
    }
    pl.pageCount = std::max(1, int(pl.pageStarts.size()));
    pl.active = true;
}

int GridPrinter::pageCount() const
{
    return m_layout.active ? m_layout.pageCount : 0;
}

void GridPrinter::printPage(QPainter *painter, QPagedPaintDevice *printer, int page) const
{
    const Layout &pl = m_layout;
    if (!painter || !pl.active || page < 1 || page > pl.pageCount)
        return;
    const QRect pageRect = printer->pageLayout().paintRectPixels(printer->logicalDpiX());
    const double pageHeight = pageRect.height() / pl.scale;

    painter->save();
    painter->scale(pl.scale, pl.scale);
    const QFont font = printFont(m_grid.font(), false);
    const QFont bold = printFont(m_grid.font(), true);
    const QTextOption option = cellOption();
    QPen line(GridLook::headerLine());
    line.setWidthF(1.0);

    auto drawCell = [&](const QRect &r, int row, int col, bool header) {
        const quint32 colour = m_grid.CellBackColor(row, col);
        QColor background = header ? GridLook::headerBackground() : QColor(Qt::white);
        if (!header && colour != CLR_DEFAULT)
            background = GridLook::fromWindowsColour(colour);
        painter->fillRect(r, background);
        painter->setPen(line);
        painter->drawRect(r);
        QRect inner = r.adjusted(CellPadX, CellPadY, -CellPadX, -CellPadY);
        const int image = m_grid.CellImage(row, col);
        if (image >= 0 && image < m_grid.ImageCount()) {
            const QPixmap pm = m_grid.Image(image);
            const QSize sz = pm.deviceIndependentSize().toSize();
            painter->drawPixmap(r.left() + (r.width() - sz.width()) / 2, r.top() + (r.height() - sz.height()) / 2, pm);
            return;
        }
        const QString text = m_grid.CellText(row, col);
        if (text.isEmpty() || inner.width() <= 0)
            return;
        painter->setFont(header ? bold : font);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(inner), text, option);
    };

    int x = 0;
    for (size_t i = 0; i < pl.columns.size(); ++i) {
        drawCell(QRect(x, 0, pl.widths[i], pl.headerHeight), 0, pl.columns[i], true);
        x += pl.widths[i];
    }
    const int first = pl.pageStarts.empty() ? m_grid.RowCount() : pl.pageStarts[size_t(page - 1)];
    const int last = size_t(page) < pl.pageStarts.size() ? pl.pageStarts[size_t(page)] - 1 : m_grid.RowCount() - 1;
    int y = pl.headerHeight;
    for (int r = first; r <= last; ++r) {
        const int h = pl.rowHeights[size_t(r)];
        x = 0;
        for (size_t i = 0; i < pl.columns.size(); ++i) {
            drawCell(QRect(x, y, pl.widths[i], h), r, pl.columns[i], pl.columns[i] == 0);
            x += pl.widths[i];
        }
        y += h;
    }

    painter->setFont(font);
    painter->setPen(QColor(0x55, 0x5B, 0x66));
    const int width = int(pageRect.width() / pl.scale);
    const QRect footer(0, int(pageHeight) - pl.footerHeight, width, pl.footerHeight);
    painter->drawText(footer, Qt::AlignHCenter | Qt::AlignBottom,
                      GridTexts::PageOfPages.arg(page).arg(pl.pageCount));
    painter->restore();
}

void GridPrinter::end()
{
    m_layout = Layout();
}
