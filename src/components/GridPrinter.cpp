// Printing: the visible columns scaled across the page width, the header row
// repeated on every page, a page footer.

#include "CGridCtrl.h"

#include "GridPrivate.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

void CGridCtrl::OnBeginPrinting(QPrinter *printer)
{
    GridPrintLayout &pl = d->print;
    pl = GridPrintLayout();
    int total = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        const int w = ColumnWidth(c);
        if (w > 0) {
            pl.columns.push_back(c);
            pl.widths.push_back(w);
            total += w;
        }
    }
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    pl.scale = total > 0 && page.width() > 0 ? double(page.width()) / total : 1.0;
    pl.rowHeight = d->rowHeight;
    pl.headerHeight = d->headerHeight;
    pl.footerHeight = d->rowHeight * 3 / 2;
    const double pageHeight = page.height() / pl.scale;
    pl.rowsPerPage = std::max(1, int((pageHeight - pl.headerHeight - pl.footerHeight) / pl.rowHeight));
    const int dataRows = std::max(RowCount() - 1, 0);
    pl.pageCount = std::max(1, (dataRows + pl.rowsPerPage - 1) / pl.rowsPerPage);
    pl.active = true;
}

int CGridCtrl::PrintPageCount() const
{
    return d->print.active ? d->print.pageCount : 0;
}

void CGridCtrl::OnPrint(QPainter *painter, QPrinter *printer, int page)
{
    const GridPrintLayout &pl = d->print;
    if (!painter || !pl.active || page < 1 || page > pl.pageCount)
        return;
    const QRect pageRect = printer->pageLayout().paintRectPixels(printer->resolution());
    const double pageHeight = pageRect.height() / pl.scale;

    painter->save();
    painter->scale(pl.scale, pl.scale);
    QFont font = this->font();
    font.setPixelSize(std::max(QFontInfo(this->font()).pixelSize(), 1));
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fm(font, printer);
    const QFontMetrics bfm(bold, printer);
    QPen line(GridLook::headerLine());
    line.setWidthF(1.0);

    auto drawCell = [&](const QRect &r, int row, int col, bool header) {
        const GridCell &cell = d->store().cell(row, col);
        QColor background = header ? GridLook::headerBackground() : QColor(Qt::white);
        if (!header && cell.colour != CLR_DEFAULT)
            background = GridLook::fromWindowsColour(cell.colour);
        painter->fillRect(r, background);
        painter->setPen(line);
        painter->drawRect(r);
        QRect inner = r.adjusted(4, 0, -4, 0);
        if (cell.image >= 0 && size_t(cell.image) < d->images.size()) {
            const QPixmap &pm = d->images[size_t(cell.image)];
            const QSize sz = pm.deviceIndependentSize().toSize();
            painter->drawPixmap(r.left() + (r.width() - sz.width()) / 2, r.top() + (r.height() - sz.height()) / 2, pm);
            return;
        }
        const QString text = d->store().text(row, col);
        if (text.isEmpty() || inner.width() <= 0)
            return;
        painter->setFont(header ? bold : font);
        painter->setPen(Qt::black);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                          (header ? bfm : fm).elidedText(text, Qt::ElideRight, inner.width()));
    };

    int x = 0;
    for (size_t i = 0; i < pl.columns.size(); ++i) {
        drawCell(QRect(x, 0, pl.widths[i], pl.headerHeight), 0, pl.columns[i], true);
        x += pl.widths[i];
    }
    const int first = (page - 1) * pl.rowsPerPage + 1;
    const int last = std::min(first + pl.rowsPerPage - 1, RowCount() - 1);
    for (int r = first; r <= last; ++r) {
        const int y = pl.headerHeight + (r - first) * pl.rowHeight;
        x = 0;
        for (size_t i = 0; i < pl.columns.size(); ++i) {
            drawCell(QRect(x, y, pl.widths[i], pl.rowHeight), r, pl.columns[i], pl.columns[i] == 0);
            x += pl.widths[i];
        }
    }

    painter->setFont(font);
    painter->setPen(QColor(0x55, 0x5B, 0x66));
    const int width = int(pageRect.width() / pl.scale);
    const QRect footer(0, int(pageHeight) - pl.footerHeight, width, pl.footerHeight);
    painter->drawText(footer, Qt::AlignHCenter | Qt::AlignBottom,
                      QStringLiteral("Страница %1 из %2").arg(page).arg(pl.pageCount));
    painter->restore();
}

void CGridCtrl::OnEndPrinting()
{
    d->print = GridPrintLayout();
}

void CGridCtrl::PrintAll(QPrinter *printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    OnBeginPrinting(printer);
    for (int page = 1; page <= d->print.pageCount; ++page) {
        if (page > 1)
            printer->newPage();
        OnPrint(&painter, printer, page);
    }
    OnEndPrinting();
    painter.end();
}
