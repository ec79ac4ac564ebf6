/*
 * Stores the grid's cells so that a row loaded from a table costs one number until it is written
 * to. Reads go from grid row through m_rows to a physical row, and from there to its block in
 * m_cells or to the table's texts. Writes go through writable(), which gives the row a block
 * first. Removed rows and replaced texts leave free-list entries and garbage, which
 * compactIfWasteful() reclaims by rebuilding the buffers. That rebuild renumbers physical rows and
 * moves cells and texts, so references to cells, views from utf8() and physical numbers must not
 * be kept across a call that may compact.
 */
#include "GridStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

GridCell GridStore::tableCell(quint32 source, int col) const
{
    // A row from a table: image 0 in column 0, column 1 read-only, nothing
    // selected, no colour, and the table's texts.
    GridCell c;
    if (source == NoSource)
        return c;
    c.image = tableImage(source, col);
    c.state = tableState(source, col);
    // Column to table field, -1 where the table has nothing for the column. A blank row still
    // leaves with the image and read-only state set above.
    const int f = m_fieldOf[size_t(col)];
    if (source == BlankRow || f < 0)
        return c;
    // m_start holds m_fields starts per row, one row after another, so a field ends where the next
    // begins. With 3 fields, row 2 and field 1 give entries 7 and 8; for field 2 the end is entry
    // 9, the next row's first start.
    const quint32 *s = m_start + size_t(source) * size_t(m_fields) + size_t(f);
    if (s[1] > s[0]) {
        c.shared = 1;
        c.offset = s[0];
        c.length = s[1] - s[0];
    }
    return c;
}

// The reference points into m_cells, so it is valid only until another row gets a block or the
// store is compacted.
GridCell &GridStore::writable(int row, int col)
{
    Physical &p = m_physical[m_rows[size_t(row)]];
    if (!p.hasBlock()) {
        // Read before setBlock(), which overwrites the same value with the block number.
        const quint32 source = p.source();
        if (!m_freeBlocks.empty()) {
            p.setBlock(m_freeBlocks.back());
            m_freeBlocks.pop_back();
        } else {
            // The new block is appended: with 4 columns and 12 cells stored it is block 3, cells
            // 12 to 15.
            p.setBlock(quint32(m_cells.size() / size_t(std::max(m_columns, 1))));
            m_cells.resize(m_cells.size() + size_t(m_columns));
        }
        // Taken after the resize, which may have moved m_cells.
        GridCell *c = blockCells(p);
        for (int i = 0; i < m_columns; ++i)
            c[i] = tableCell(source, i);
    }
    return blockCells(p)[col];
}

qsizetype GridStore::rowBytes(int row) const
{
    const Physical &p = m_physical[m_rows[size_t(row)]];
    if (p.hasBlock()) {
        qsizetype n = 0;
        const GridCell *c = blockCells(p);
        for (int i = 0; i < m_columns; ++i)
            n += qsizetype(c[i].length);
        return n;
    }
    // BlankRow is one below NoSource, so this one test catches both kinds of row without texts.
    if (p.source() >= BlankRow)
        return 0;
    // The fields of a table's row lie together.
    const quint32 *s = m_start + size_t(p.source()) * size_t(m_fields);
    // Includes fields that no column shows, hence an upper bound rather than an exact sum.
    return qsizetype(s[m_fields] - s[0]);
}

void GridStore::prefetch(int row) const
{
    const Physical &p = m_physical[m_rows[size_t(row)]];
    if (p.hasBlock()) {
        const char *record = reinterpret_cast<const char *>(blockCells(p));
        // A GridCell takes 16 bytes, so each step covers four cells.
        for (size_t at = 0; at < size_t(m_columns) * sizeof(GridCell); at += 64)
            __builtin_prefetch(record + at);
    } else if (p.source() < BlankRow) {
        // The row's starts and the end of its last field, which may lie on the next line.
        const quint32 *s = m_start + size_t(p.source()) * size_t(m_fields);
        __builtin_prefetch(s);
        __builtin_prefetch(s + m_fields);
    }
}

void GridStore::setUtf8(int row, int col, const char *utf8, qsizetype length)
{
    // Clearing a cell that is already empty must not cost the row a block.
    if (length <= 0 && this->utf8(row, col).isEmpty())
        return;
    GridCell &c = writable(row, col);
    if (c.shared) {
        // The table's buffer is never written: the cell's text moves to the store's own.
        c.shared = 0;
        // With the length at zero, the table's bytes are not counted as garbage of m_text, and a
        // new text fails the overwrite test below and is appended.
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
        // A 10-byte text replaced by one of 4 bytes leaves 6 bytes that no cell refers to.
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
    // Must come last: compaction copies the offset and length just set, and replaces m_cells,
    // after which c dangles.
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

void GridStore::setImage(int row, int col, qint16 image)
{
    // Comparing first keeps a table row without a block when the value is the same already.
    if (this->image(row, col) != image)
        writable(row, col).image = image;
}

void GridStore::setColour(int row, int col, quint32 colour)
{
    if (this->colour(row, col) != colour)
        writable(row, col).colour = colour;
}

// Returns a physical row that is empty and unselected, since releaseRow() resets what it puts on
// the free list. The caller has to enter the number in m_rows.
quint32 GridStore::takeRow()
{
    if (!m_freeRows.empty()) {
        const quint32 p = m_freeRows.back();
        m_freeRows.pop_back();
        return p;
    }
    m_physical.emplace_back();
    m_selectedInRow.push_back(0);
    return quint32(m_physical.size() - 1);
}

// Leaves the entry in m_rows to the caller, who must remove it before anything compacts, or the
// number would stand for a live row and a free one at once.
void GridStore::releaseRow(quint32 physical)
{
    Physical &p = m_physical[physical];
    if (p.hasBlock()) {
        GridCell *c = blockCells(p);
        for (int i = 0; i < m_columns; ++i) {
            // Shared texts lie in the table's buffer and are no waste in m_text.
            if (!c[i].shared)
                m_garbage += c[i].length;
            c[i] = GridCell();
        }
        m_freeBlocks.push_back(p.block());
    }
    // Only now, as the block number is needed until the block is on the free list.
    p = Physical();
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
        // The map is shortened before the compaction check, because compact() takes every row in
        // m_rows as live.
        for (int r = rows; r < old; ++r)
            releaseRow(m_rows[size_t(r)]);
        m_rows.resize(size_t(rows));
        compactIfWasteful();
    } else if (rows > old) {
        m_rows.reserve(size_t(rows));
        if (m_freeRows.empty()) {
            // One growth for the whole block instead of one per row; empty rows
            // hold no cells.
            const size_t first = m_physical.size();
            const size_t added = size_t(rows - old);
            // With no free rows, growing from 5 rows to 8 appends physical rows 5, 6 and 7.
            m_physical.resize(first + added);
            m_selectedInRow.resize(first + added, 0);
            for (size_t i = 0; i < added; ++i)
                m_rows.push_back(quint32(first + i));
        } else {
            for (int r = old; r < rows; ++r)
                m_rows.push_back(takeRow());
        }
    }
}

// Blocks are as wide as the column count, so a new count means copying every block. The rows are
// renumbered in grid order on the way, which leaves both free lists empty.
void GridStore::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    if (columns == m_columns)
        return;
    const int keep = std::min(columns, m_columns);
    std::vector<Physical> physical(m_rows.size());
    std::vector<GridCell> cells;
    std::vector<quint16> selected(m_rows.size(), 0);
    // Counted again from the cells that are kept, as selected cells in dropped columns no longer
    // count.
    m_selectedCells = 0;
    m_selectedRows = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Physical &from = m_physical[m_rows[r]];
        physical[r] = from;
        if (from.hasBlock()) {
            // m_columns is still the old width here and must stay so until the loop is done.
            const GridCell *old = m_cells.data() + size_t(from.block()) * size_t(m_columns);
            physical[r].setBlock(quint32(cells.size() / size_t(std::max(columns, 1))));
            cells.resize(cells.size() + size_t(columns));
            GridCell *to = cells.data() + size_t(physical[r].block()) * size_t(columns);
            for (int c = 0; c < keep; ++c) {
                to[c] = old[c];
                if (to[c].state & GVIS_SELECTED)
                    ++selected[r];
            }
            for (int c = keep; c < m_columns; ++c)
                if (!old[c].shared)
                    m_garbage += old[c].length;
            // Blocks of no cells cannot be told apart by number, so the row goes back to being
            // empty.
            if (columns == 0)
                physical[r] = Physical();
        }
        m_selectedCells += selected[r];
        if (selected[r])
            ++m_selectedRows;
        m_rows[r] = quint32(r);
    }
    m_physical.swap(physical);
    m_cells.swap(cells);
    m_selectedInRow.swap(selected);
    m_freeRows.clear();
    m_freeBlocks.clear();
    // Added columns have no table field: table rows read as empty there until replaceRows() maps
    // the columns again.
    m_fieldOf.resize(size_t(columns), -1);
    m_columns = columns;
    compactIfWasteful();
}

void GridStore::removeRow(int row)
{
    // Released first, while the map still tells which physical row it is.
    releaseRow(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    compactIfWasteful();
}

void GridStore::insertRow(int row)
{
    const quint32 physical = takeRow();
    m_rows.insert(m_rows.begin() + row, physical);
}

// The order must name each row from first to first + order.size() - 1 once; otherwise a physical
// row would appear twice and another be lost. Cells and selection counts stay put, being kept per
// physical row.
void GridStore::reorder(int first, const std::vector<int> &order)
{
    std::vector<quint32> moved(order.size());
    // Gathered apart, since writing in place would overwrite entries still to be read. Map 7, 8, 9
    // with first 1 and order 2, 1 becomes 7, 9, 8.
    for (size_t i = 0; i < order.size(); ++i)
        moved[i] = m_rows[size_t(order[i])];
    std::copy(moved.begin(), moved.end(), m_rows.begin() + first);
}

void GridStore::replaceRows(const GridRowSource &source)
{
    // Every row below the header is replaced: the store is laid out afresh, the
    // header row first with cells of its own (its texts kept), then one
    // reference into the table for each new row.
    const int rows = source.rowCount();
    // The header is copied out while the old table is still held, because its cells may share that
    // table's texts.
    std::vector<GridCell> header(static_cast<size_t>(m_columns));
    std::vector<char> text;
    quint16 headerSelected = 0;
    if (!m_rows.empty()) {
        for (int i = 0; i < m_columns; ++i) {
            header[size_t(i)] = cell(0, i);
            const QByteArrayView t = utf8(0, i);
            header[size_t(i)].shared = 0;
            header[size_t(i)].offset = t.isEmpty() ? 0 : quint32(text.size());
            text.insert(text.end(), t.data(), t.data() + t.size());
        }
        headerSelected = m_selectedInRow[m_rows[0]];
    }
    m_text = std::move(text);
    m_garbage = 0;
    // No row refers to the old table any more.
    GridTable table = source.table();
    m_shared = std::move(table.bytes);
    m_starts = std::move(table.starts);
    // A plain pointer into the vector that m_starts keeps alive; the two must change together.
    m_start = m_starts ? m_starts->data() : nullptr;
    m_fields = table.fields;
    m_fieldOf.assign(size_t(m_columns), -1);
    // Column 0 is left out and keeps -1, so it shows no table text.
    for (int c = 1; c < m_columns; ++c)
        m_fieldOf[size_t(c)] = qint16(m_start ? table.fieldOf(c) : -1);
    m_cells = std::move(header);
    m_freeBlocks.clear();
    m_physical.assign(size_t(rows + 1), Physical());
    // The header's cells are the whole of m_cells at this point, which makes them block 0.
    if (m_columns > 0)
        m_physical[0].setBlock(0);
    if (m_columns >= 2) {
        for (int r = 0; r < rows; ++r) {
            const int t = source.tableRow(r);
            // A negative table row, or a source without starts, gives a blank row.
            m_physical[size_t(r) + 1].value = t < 0 || !m_start ? BlankRow : quint32(t);
        }
    }
    m_rows.resize(size_t(rows + 1));
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r] = quint32(r);
    m_freeRows.clear();
    m_selectedInRow.assign(size_t(rows + 1), 0);
    m_selectedInRow[0] = headerSelected;
    m_selectedCells = headerSelected;
    m_selectedRows = headerSelected ? 1 : 0;
    dropTableIfUnused();
}

bool GridStore::setSelected(int row, int col, bool on)
{
    if (bool(this->state(row, col) & GVIS_SELECTED) == on)
        return false;
    GridCell &c = writable(row, col);
    // Selecting a second cell in a row raises the cell total to 2 but leaves the row total at 1:
    // only a step from or to zero changes m_selectedRows.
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
    // Only rows with cells of their own hold a selection.
    for (size_t p = 0; p < m_selectedInRow.size() && m_selectedRows > 0; ++p) {
        if (!m_selectedInRow[p])
            continue;
        // No hasBlock() test is needed, as setSelected() goes through writable() before it raises
        // the count.
        GridCell *c = m_cells.data() + size_t(m_physical[p].block()) * size_t(m_columns);
        for (int i = 0; i < m_columns; ++i)
            c[i].state &= ~GVIS_SELECTED;
        m_selectedInRow[p] = 0;
        // Also ends the walk early, once the last row with a selection is done.
        --m_selectedRows;
    }
    m_selectedCells = 0;
    m_selectedRows = 0;
    return true;
}

void GridStore::setState(int row, int col, unsigned state)
{
    // Selection goes first so that the counts follow it; the write below then finds that bit
    // already right and changes only the others.
    setSelected(row, col, state & GVIS_SELECTED);
    if (this->state(row, col) != quint8(state & 0xFF))
        writable(row, col).state = quint8(state & 0xFF);
}

void GridStore::compactIfWasteful()
{
    const size_t wastedRows = m_freeBlocks.size() * size_t(m_columns) * sizeof(GridCell)
                              + m_freeRows.size() * (sizeof(Physical) + sizeof(quint16));
    // Compacting copies everything, so it waits for over 1 MiB of waste that also outweighs what
    // is in use: 1.5 MiB of garbage triggers it in 2 MiB of text, but not in 4 MiB. A grid emptied
    // down to its header at most gives its memory back sooner.
    if ((m_garbage > 1u << 20 && m_garbage * 2 > m_text.size())
        || (wastedRows > 1u << 20 && m_freeRows.size() > m_rows.size()))
        compact();
    else if (m_rows.empty() || (m_rows.size() == 1 && (m_text.size() > 4096 || m_start)))
        compact();
}

void GridStore::dropTableIfUnused()
{
    if (!m_start && m_shared.isNull())
        return;
    // Walks the map, so released rows do not count; one row or cell still reading from the table
    // keeps all of it.
    for (const quint32 r : m_rows) {
        const Physical &p = m_physical[r];
        if (!p.hasBlock()) {
            if (p.source() < BlankRow)
                return;
            continue;
        }
        const GridCell *c = blockCells(p);
        for (int i = 0; i < m_columns; ++i)
            if (c[i].shared)
                return;
    }
    m_shared = QByteArray();
    m_starts.reset();
    m_start = nullptr;
    std::fill(m_fieldOf.begin(), m_fieldOf.end(), qint16(-1));
}

void GridStore::compact()
{
    // A first pass measures the live texts and blocks, so that the new buffers are allocated once
    // at their final size.
    size_t live = 0;
    size_t blocks = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Physical &p = m_physical[m_rows[r]];
        if (!p.hasBlock())
            continue;
        ++blocks;
        const GridCell *c = blockCells(p);
        for (int i = 0; i < m_columns; ++i)
            if (!c[i].shared)
                live += c[i].length;
    }
    std::vector<char> text;
    text.reserve(live);
    std::vector<GridCell> cells;
    cells.reserve(blocks * size_t(m_columns));
    std::vector<Physical> physical;
    physical.reserve(m_rows.size());
    std::vector<quint16> selected;
    selected.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const quint32 p = m_rows[r];
        Physical n = m_physical[p];
        if (n.hasBlock()) {
            const GridCell *c = m_cells.data() + size_t(n.block()) * size_t(m_columns);
            n.setBlock(quint32(cells.size() / size_t(std::max(m_columns, 1))));
            for (int i = 0; i < m_columns; ++i) {
                GridCell k = c[i];
                if (!k.shared) {
                    // Shared cells keep their offset, since the table's buffer does not move.
                    k.offset = k.length ? quint32(text.size()) : 0;
                    // Uses c[i], because k.offset already holds the new place.
                    text.insert(text.end(), m_text.data() + c[i].offset, m_text.data() + c[i].offset + c[i].length);
                }
                cells.push_back(k);
            }
        }
        physical.push_back(n);
        selected.push_back(m_selectedInRow[p]);
        // Rows were copied in grid order, so grid row r is now physical row r.
        m_rows[r] = quint32(r);
    }
    m_text.swap(text);
    m_cells.swap(cells);
    m_physical.swap(physical);
    m_selectedInRow.swap(selected);
    // Swapping with a temporary frees the memory, which clear() would keep.
    std::vector<quint32>().swap(m_freeRows);
    std::vector<quint32>().swap(m_freeBlocks);
    m_garbage = 0;
    dropTableIfUnused();
}

size_t GridStore::memoryBytes() const
{
    // Counts capacity, not size, and leaves out the table's bytes and starts, which the store
    // holds by reference.
    return m_cells.capacity() * sizeof(GridCell) + m_physical.capacity() * sizeof(Physical)
           + m_rows.capacity() * sizeof(quint32) + m_freeRows.capacity() * sizeof(quint32)
           + m_freeBlocks.capacity() * sizeof(quint32) + m_selectedInRow.capacity() * sizeof(quint16)
           + m_text.capacity() + m_fieldOf.capacity() * sizeof(qint16);
}
