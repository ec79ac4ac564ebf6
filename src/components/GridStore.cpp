#include "GridStore.h"

#include "GridRowSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

void GridStore::setUtf8(int row, int col, const char *utf8, qsizetype length)
{
    GridCell &c = cell(row, col);
    if (c.shared) {
        // The shared buffer is never written: the cell's text moves to the store's own.
        c.shared = 0;
        c.offset = 0;
        c.length = 0;
    }
    if (length <= 0) {
        m_garbage += c.length;
        c.offset = 0;
        c.length = 0;
        return;
    }
    if (quint32(length) <= c.length) {
        // Shorter or equal texts overwrite their old place.
        std::memmove(m_text.data() + c.offset, utf8, size_t(length));
        m_garbage += c.length - quint32(length);
        c.length = quint32(length);
        return;
    }
    m_garbage += c.length;
    // utf8 may point into m_text itself (a cell copied to another); insert copies first.
    const size_t at = m_text.size();
    if (utf8 >= m_text.data() && utf8 < m_text.data() + m_text.size()) {
        const std::vector<char> copy(utf8, utf8 + length);
        m_text.insert(m_text.end(), copy.begin(), copy.end());
    } else {
        m_text.insert(m_text.end(), utf8, utf8 + length);
    }
    c.offset = quint32(at);
    c.length = quint32(length);
    compactIfWasteful();
}

void GridStore::setText(int row, int col, const QString &text)
{
    if (text.isEmpty()) {
        setUtf8(row, col, nullptr, 0);
        return;
    }
    const QByteArray u = text.toUtf8();
    setUtf8(row, col, u.constData(), u.size());
}

quint32 GridStore::takeRow()
{
    if (!m_freeRows.empty()) {
        const quint32 p = m_freeRows.back();
        m_freeRows.pop_back();
        return p;
    }
    const quint32 p = quint32(m_selectedInRow.size());
    m_cells.resize(m_cells.size() + size_t(m_columns));
    m_selectedInRow.push_back(0);
    return p;
}

void GridStore::releaseRow(quint32 physical)
{
    GridCell *c = m_cells.data() + size_t(physical) * size_t(m_columns);
    for (int i = 0; i < m_columns; ++i) {
        if (!c[i].shared)
            m_garbage += c[i].length;
        c[i] = GridCell();
    }
    if (m_selectedInRow[physical]) {
        m_selectedCells -= m_selectedInRow[physical];
        --m_selectedRows;
        m_selectedInRow[physical] = 0;
    }
    m_freeRows.push_back(physical);
}

void GridStore::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int old = rowCount();
    if (rows < old) {
        for (int r = rows; r < old; ++r)
            releaseRow(m_rows[size_t(r)]);
        m_rows.resize(size_t(rows));
        compactIfWasteful();
    } else if (rows > old) {
        m_rows.reserve(size_t(rows));
        if (m_freeRows.empty()) {
            // One growth for the whole block instead of one per row.
            const size_t first = m_selectedInRow.size();
            const size_t added = size_t(rows - old);
            m_cells.resize(m_cells.size() + added * size_t(m_columns));
            m_selectedInRow.resize(first + added, 0);
            for (size_t i = 0; i < added; ++i)
                m_rows.push_back(quint32(first + i));
        } else {
            for (int r = old; r < rows; ++r)
                m_rows.push_back(takeRow());
        }
    }
}

void GridStore::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    if (columns == m_columns)
        return;
    std::vector<GridCell> cells(m_rows.size() * size_t(columns));
    std::vector<quint16> selected(m_rows.size(), 0);
    m_selectedCells = 0;
    m_selectedRows = 0;
    const int keep = std::min(columns, m_columns);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const GridCell *from = m_cells.data() + size_t(m_rows[r]) * size_t(m_columns);
        GridCell *to = cells.data() + r * size_t(columns);
        for (int c = 0; c < keep; ++c) {
            to[c] = from[c];
            if (to[c].state & GVIS_SELECTED)
                ++selected[r];
        }
        for (int c = keep; c < m_columns; ++c)
            if (!from[c].shared)
                m_garbage += from[c].length;
        m_selectedCells += selected[r];
        if (selected[r])
            ++m_selectedRows;
        m_rows[r] = quint32(r);
    }
    m_cells.swap(cells);
    m_selectedInRow.swap(selected);
    m_freeRows.clear();
    m_columns = columns;
    compactIfWasteful();
}

void GridStore::removeRow(int row)
{
    releaseRow(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    compactIfWasteful();
}

void GridStore::insertRow(int row)
{
    const quint32 physical = takeRow();
    m_rows.insert(m_rows.begin() + row, physical);
}

void GridStore::reorder(int first, const std::vector<int> &order)
{
    std::vector<quint32> moved(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        moved[i] = m_rows[size_t(order[i])];
    std::copy(moved.begin(), moved.end(), m_rows.begin() + first);
}

void GridStore::replaceRows(const GridRowSource &source)
{
    // Every row below the header is replaced: the store is laid out afresh in
    // one block, the header row first (its own texts kept), the new rows in their
    // order after it.
    const int rows = source.rowCount();
    std::vector<GridCell> header(static_cast<size_t>(m_columns));
    std::vector<char> text;
    quint16 headerSelected = 0;
    if (!m_rows.empty()) {
        const GridCell *h = &cell(0, 0);
        for (int i = 0; i < m_columns; ++i) {
            header[size_t(i)] = h[i];
            if (!h[i].shared && h[i].length > 0) {
                header[size_t(i)].offset = quint32(text.size());
                text.insert(text.end(), m_text.data() + h[i].offset, m_text.data() + h[i].offset + h[i].length);
            }
        }
        headerSelected = m_selectedInRow[m_rows[0]];
    }
    m_text = std::move(text);
    m_garbage = 0;
    // No cell refers to the old shared buffer any more.
    m_shared = source.bytes();
    m_cells.assign(size_t(rows + 1) * size_t(m_columns), GridCell());
    std::copy(header.begin(), header.end(), m_cells.begin());
    m_rows.resize(size_t(rows + 1));
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r] = quint32(r);
    m_freeRows.clear();
    m_selectedInRow.assign(size_t(rows + 1), 0);
    m_selectedInRow[0] = headerSelected;
    m_selectedCells = headerSelected;
    m_selectedRows = headerSelected ? 1 : 0;
    if (m_columns < 2)
        return;
    std::vector<GridSlice> slices(size_t(m_columns - 1));
    for (int r = 0; r < rows; ++r) {
        GridCell *c = &cell(r + 1, 0);
        std::fill(slices.begin(), slices.end(), GridSlice());
        source.row(r, slices.data(), m_columns);
        c[0].image = 0;
        c[1].state = GVIS_READONLY;
        for (int i = 1; i < m_columns; ++i) {
            const GridSlice &s = slices[size_t(i - 1)];
            if (s.length > 0) {
                c[i].shared = 1;
                c[i].offset = s.offset;
                c[i].length = quint32(s.length);
            }
        }
    }
}

bool GridStore::setSelected(int row, int col, bool on)
{
    GridCell &c = cell(row, col);
    if (bool(c.state & GVIS_SELECTED) == on)
        return false;
    quint16 &count = m_selectedInRow[m_rows[size_t(row)]];
    if (on) {
        c.state |= GVIS_SELECTED;
        if (count++ == 0)
            ++m_selectedRows;
        ++m_selectedCells;
    } else {
        c.state &= ~GVIS_SELECTED;
        if (--count == 0)
            --m_selectedRows;
        --m_selectedCells;
    }
    return true;
}

bool GridStore::clearSelection()
{
    if (m_selectedCells == 0)
        return false;
    for (size_t p = 0; p < m_selectedInRow.size() && m_selectedRows > 0; ++p) {
        if (!m_selectedInRow[p])
            continue;
        GridCell *c = m_cells.data() + p * size_t(m_columns);
        for (int i = 0; i < m_columns; ++i)
            c[i].state &= ~GVIS_SELECTED;
        m_selectedInRow[p] = 0;
        --m_selectedRows;
    }
    m_selectedCells = 0;
    m_selectedRows = 0;
    return true;
}

void GridStore::setState(int row, int col, unsigned state)
{
    setSelected(row, col, state & GVIS_SELECTED);
    cell(row, col).state = quint8(state & 0xFF);
}

void GridStore::compactIfWasteful()
{
    const size_t wastedRows = m_freeRows.size() * size_t(m_columns) * sizeof(GridCell);
    if ((m_garbage > 1u << 20 && m_garbage * 2 > m_text.size())
        || (wastedRows > 1u << 20 && m_freeRows.size() > m_rows.size()))
        compact();
    else if (m_rows.empty() || (m_rows.size() == 1 && m_text.size() > 4096))
        compact();
}

void GridStore::compact()
{
    size_t live = 0;
    bool anyShared = false;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const GridCell *c = m_cells.data() + size_t(m_rows[r]) * size_t(m_columns);
        for (int i = 0; i < m_columns; ++i) {
            if (c[i].shared)
                anyShared = true;
            else
                live += c[i].length;
        }
    }
    if (!anyShared)
        m_shared = QByteArray();
    std::vector<char> text;
    text.reserve(live);
    std::vector<GridCell> cells;
    cells.reserve(m_rows.size() * size_t(m_columns));
    std::vector<quint16> selected;
    selected.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const quint32 p = m_rows[r];
        const GridCell *c = m_cells.data() + size_t(p) * size_t(m_columns);
        for (int i = 0; i < m_columns; ++i) {
            GridCell n = c[i];
            if (!n.shared) {
                n.offset = n.length ? quint32(text.size()) : 0;
                text.insert(text.end(), m_text.data() + c[i].offset, m_text.data() + c[i].offset + c[i].length);
            }
            cells.push_back(n);
        }
        selected.push_back(m_selectedInRow[p]);
        m_rows[r] = quint32(r);
    }
    m_text.swap(text);
    m_cells.swap(cells);
    m_selectedInRow.swap(selected);
    std::vector<quint32>().swap(m_freeRows);
    m_garbage = 0;
}

size_t GridStore::memoryBytes() const
{
    return m_cells.capacity() * sizeof(GridCell) + m_rows.capacity() * sizeof(quint32)
           + m_freeRows.capacity() * sizeof(quint32) + m_selectedInRow.capacity() * sizeof(quint16) + m_text.capacity();
}
