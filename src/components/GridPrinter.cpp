#include "GridPrinter.h"

#include "CGridCtrl.h"
#include "GridLook.h"
#include "GridTypes.h"
#include "resources/GridTexts.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Cells wrap at spaces, and a long word without any (an e-mail, an address)
// wraps where it must: on paper every value is read whole.
QTextOption cellOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A header's words are never cut: it wraps between words only, in type made
// small enough for its longest word (cellOption lets a long value wrap anywhere).
QTextOption headerOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);
    return option;
}

// Padding of a printed cell, grid pixels.
constexpr int CellPadX = 4;
// Counted twice, above and below the text, both when a row is measured and when it is drawn; the
// two must agree or wrapped lines no longer fit.
constexpr int CellPadY = 2;

// The height of text wrapped to `width`, in the font's pixels.
int wrappedHeight(const QString &text, const QFont &font, QPaintDevice *device, int width,
                  const QTextOption &option = cellOption())
{
    QTextLayout layout(text, font, device);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The size is fixed in pixels because the painter is scaled already; a size in points would grow
// with the printer's resolution a second time. QFontInfo supplies the pixels even for a font set
// in points, and setPixelSize needs at least 1.
QFont printFont(const QFont &screen, bool bold)
{
    QFont font = screen;
    font.setPixelSize(std::max(QFontInfo(screen).pixelSize(), 1));
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The metrics of the cell font at each size a page needs, made once per print.
class SizedMetrics
{
public:
    SizedMetrics(const QFont &font, QPaintDevice *device) : m_font(font), m_device(device) {}
    const QFont &font() const { return m_font; }
    const QFontMetricsF &at(int pixelSize)
    {
        auto it = m_bySize.find(pixelSize);
        if (it == m_bySize.end()) {
            QFont sized = m_font;
            sized.setPixelSize(pixelSize);
            it = m_bySize.emplace(pixelSize, QFontMetricsF(sized, m_device)).first;
        }
        return it->second;
    }

private:
    QFont m_font;
    QPaintDevice *m_device;
    std::map<int, QFontMetricsF> m_bySize;
};

// How a cell too narrow for its text is printed: its pixel size and its text.
// Smaller type when a word is wider than the cell, so that words are not cut in
// two, down to two thirds of the size; a word of letters still too wide then
// breaks with a hyphen (soft hyphens between its letters, two at least on each
// side), and any other (an e-mail, an address) at its dots and slashes.
std::pair<int, QString> fitCell(const QString &text, int innerWidth, SizedMetrics &metrics)
{
    // Measured a little short of the cell: the painted text is laid out again
    // under the page's scale and comes out a trifle wider.
    const qreal inner = innerWidth * 0.96;
    const int base = metrics.font().pixelSize();
    QStringList words = text.split(QLatin1Char(' '));
    qreal widest = 0;
    for (const QString &word : std::as_const(words))
        widest = std::max(widest, metrics.at(base).horizontalAdvance(word));
    if (widest <= inner || inner <= 0)
        return {base, text};
    const int least = std::max(1, base * 2 / 3);
    int size = std::max(least, int(base * inner / widest));
    auto fitsAt = [&](int px) {
        const QFontMetricsF &fm = metrics.at(px);
        return std::all_of(words.cbegin(), words.cend(),
                           [&](const QString &w) { return fm.horizontalAdvance(w) <= inner; });
    };
    while (size > least && !fitsAt(size))
        --size;
    if (size > least || fitsAt(size))
        return {size, text};
    const QFontMetricsF &fm = metrics.at(size);
    for (QString &word : words) {
        if (word.size() < 4 || fm.horizontalAdvance(word) <= inner
            || !std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); }))
            continue;
        QString broken;
        broken.reserve(word.size() * 2);
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (i >= 2 && i <= word.size() - 2)
                broken += QChar(QChar::SoftHyphen);
            broken += word[i];
        }
        word = broken;
    }
    return {size, words.join(QLatin1Char(' '))};
}

// The header font, one size smaller at a time until every word of every header
// fits the inner width of its column.
QFont fittingHeaderFont(QFont font, const std::vector<std::pair<QString, int>> &headers, QPaintDevice *device)
{
    for (;;) {
        const QFontMetricsF fm(font, device);
        bool fits = true;
        for (const auto &[text, inner] : headers) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &word : words)
                if (fm.horizontalAdvance(word) > inner) {
                    fits = false;
                    break;
                }
            if (!fits)
                break;
        }
        if (fits || font.pixelSize() <= 1)
            return font;
        font.setPixelSize(font.pixelSize() - 1);
    }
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
    pl.title = m_grid.property(GridPrintTitleProperty).toString();
    pl.titleHeight = pl.title.isEmpty() ? 0 : metrics.rowHeight * 3 / 2;
    const double pageHeight = page.height() / pl.scale;
    pl.rowsPerPage = std::max(1, int((pageHeight - pl.titleHeight - pl.headerHeight - pl.footerHeight) / pl.rowHeight));

    // Each row is as tall as its longest wrapped cell; the pages break between rows.
    const QFont font = printFont(m_grid.font(), false);
    const int rows = m_grid.RowCount();
    std::vector<std::pair<QString, int>> headers;
    if (rows > 0)
        for (size_t i = 0; i < pl.columns.size(); ++i)
            if (pl.columns[i] != 0)
                headers.emplace_back(m_grid.CellText(0, pl.columns[i]), pl.widths[i] - 2 * CellPadX);
    pl.headerFont = fittingHeaderFont(printFont(m_grid.font(), true), headers, printer);
    const QFont &bold = pl.headerFont;
    const QFontMetrics fm(font, printer);
    const QFontMetrics bfm(bold, printer);
    SizedMetrics cellMetrics(font, printer);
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
            QFont used = bold;
            QString shown = text;
            if (!header) {
                const auto [size, fitted] = fitCell(text, inner, cellMetrics);
                used = font;
                used.setPixelSize(size);
                shown = fitted;
                // Kept for the pages, which are painted from this layout.
                if (size != font.pixelSize() || fitted != text)
                    pl.fitted.insert(qint64(r) * m_grid.ColumnCount() + col, {size, fitted});
            }
            height = std::max(height, wrappedHeight(shown, used, printer, inner, header ? headerOption() : cellOption())
                                          + 2 * CellPadY);
        }
        pl.rowHeights[size_t(r)] = height;
    }
    if (rows > 0)
        pl.headerHeight = pl.rowHeights[0];
    const double room = pageHeight - pl.titleHeight - pl.headerHeight - pl.footerHeight;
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
    const QFont &bold = pl.headerFont;
    const QTextOption option = cellOption();
    const QTextOption inHeader = headerOption();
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
        QString text = m_grid.CellText(row, col);
        if (text.isEmpty() || inner.width() <= 0)
            return;
        QFont used = header ? bold : font;
        const auto it = pl.fitted.constFind(qint64(row) * m_grid.ColumnCount() + col);
        if (!header && it != pl.fitted.cend()) {
            used.setPixelSize(it->first);
            text = it->second;
        }
        painter->setFont(used);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(inner), text, header && row == 0 ? inHeader : option);
    };

    const int width = int(pageRect.width() / pl.scale);
    if (pl.titleHeight > 0) {
        const QFont titleFont = printFont(m_grid.font(), true);
        painter->setFont(titleFont);
        painter->setPen(Qt::black);
        const QRect title(0, 0, width, pl.titleHeight);
        const QString text =
            QFontMetrics(titleFont, printer).elidedText(pl.title, Qt::ElideRight, title.width() - CellPadX);
        painter->drawText(title.adjusted(0, 0, 0, -CellPadY), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->save();
    painter->translate(0, pl.titleHeight);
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
    painter->restore();

    painter->setFont(font);
    painter->setPen(QColor(0x55, 0x5B, 0x66));
    const QRect footer(0, int(pageHeight) - pl.footerHeight, width, pl.footerHeight);
    painter->drawText(footer, Qt::AlignHCenter | Qt::AlignBottom, GridTexts::PageOfPages.arg(page).arg(pl.pageCount));
    painter->restore();
}

void GridPrinter::end()
{
    m_layout = Layout();
}
