#include "GridClipboard.h"

#include "CGridCtrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

namespace {

// Pieces of one pasted line: cells end at a tab, or at a comma in a text that holds
// no tab at all (a row copied here keeps the commas inside its cells); the separator
// after the last cell (as the grid's own copy writes it) does not start another cell.
QStringList pastePieces(QStringView line, bool tabsOnly)
{
    QStringList pieces;
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty())
        return pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\t' || (!tabsOnly && line[i] == u',')) {
            pieces.append(line.mid(start, i - start).trimmed().toString());
            start = i + 1;
        }
    }
    if (start < line.size())
        pieces.append(line.mid(start).trimmed().toString());
    return pieces;
}

} // namespace

GridClipboard::GridClipboard(CGridCtrl &grid, Edits edits) : m_grid(grid), m_edits(std::move(edits)) {}

QString GridClipboard::selectionText() const
{
    // Hidden columns are left out: what the user cannot see is not copied, and a
    // copied row pastes back into the same visible columns.
    QString text;
    bool firstRow = true;
    CCellID cell = m_grid.NextSelectedCell();
    while (cell.IsValid()) {
        const int row = cell.row;
        QString line;
        bool any = false;
        for (; cell.IsValid() && cell.row == row; cell = m_grid.NextSelectedCell(cell)) {
            if (m_grid.ColumnWidth(cell.col) <= 0)
                continue;
            line += m_grid.CellText(cell.row, cell.col);
            line += u'\t';
            any = true;
        }
        if (!any)
            continue;
        if (!firstRow)
            text += u'\n';
        text += line;
        firstRow = false;
    }
    return text;
}

void GridClipboard::copy() const
{
    if (m_grid.SelectedCount() == 0)
        return;
    QGuiApplication::clipboard()->setText(selectionText());
}

void GridClipboard::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || m_grid.RowCount() < 2 || m_grid.ColumnCount() < 2)
        return;
    m_edits.finish();
    CCellID start = m_grid.GetFocusCell();
    if (!start.IsValid())
        start = m_grid.NextSelectedCell();
    if (!start.IsValid())
        start = m_grid.TopLeftVisibleCell();
    if (!start.IsValid() || start.row < 1)
        return;
    if (start.col <= 1)
        start.col = 2;

    QList<QStringView> lines = QStringView(text).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const bool tabsOnly = text.contains(u'\t');
    // The grid is asked again for every cell: the owner hears of each change and
    // may change the grid's shape meanwhile.
    int row = start.row;
    for (const QStringView line : lines) {
        if (row >= m_grid.RowCount())
            break;
        int col = start.col;
        for (const QString &piece : pastePieces(line, tabsOnly)) {
            while (col < m_grid.ColumnCount() && m_grid.ColumnWidth(col) <= 0)
                ++col;
            if (col >= m_grid.ColumnCount())
                break;
            m_edits.change(row, col, piece);
            ++col;
        }
        ++row;
    }
    // Every changed cell has asked for its own repaint.
}

void GridClipboard::cut()
{
    if (m_grid.SelectedCount() == 0)
        return;
    m_edits.finish();
    copy();
    for (CCellID cell = m_grid.NextSelectedCell(); cell.IsValid(); cell = m_grid.NextSelectedCell(cell)) {
        if (m_grid.ColumnWidth(cell.col) > 0)
            m_edits.change(cell.row, cell.col, QString());
    }
    // Every changed cell has asked for its own repaint.
}
