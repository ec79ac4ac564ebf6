/*
 * Searches the grid's cells for a text, working on UTF-8 bytes throughout. FindInGrid builds one
 * CellMatcher per search, asks FindStartCell for the cell next to the focus, and walks once round
 * the grid until a cell matches or the start comes up again. When case is ignored, pattern and
 * cells go through the same foldUtf8, so a plain byte search is enough to compare them.
 */
#include "FindInTable.h"

#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "platform/Utf8.h"

#include <string_view>
#include <vector>

namespace {

// Writes the code point's UTF-8 bytes.
char *putUtf8(char *out, char32_t c)
{
    // The number of bytes depends on the size of the code point. Ё, U+0401, takes the second
    // branch: 0xC0 | 0x10 and 0x80 | 0x01 give D0 81. Nothing checks the room left, so the caller
    // must provide up to four bytes.
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Lower case, character by character, as the LIKE of the database has it (Latin
// and Cyrillic letters, Ё and ё among them). Bytes that are not UTF-8 are kept.
void foldUtf8(std::string &out, const unsigned char *s, const unsigned char *e)
{
    // A folded character takes at most half as many bytes again as the original.
    out.resize(size_t(e - s) * 3 / 2 + 4);
    char *p = out.data();
    while (s < e) {
        const unsigned char b = *s;
        if (b < 0x80) {
            *p++ = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++s;
            continue;
        }
        const unsigned char *at = s;
        bool valid;
        const char32_t c = Utf8::next(s, e, valid);
        if (!valid) {
            *p++ = char(*at);
            // Steps just one byte past the start of the bad sequence, so a valid character right
            // after it is still recognised.
            s = at + 1;
            continue;
        }
        p = putUtf8(p, SqlFunctions::fold(c));
    }
    // Cuts the generous buffer down to the bytes really written.
    out.resize(size_t(p - out.data()));
}

inline bool endsWord(char c)
{
    return c == ' ' || c == '.' || c == ',';
}

} // namespace

CellMatcher::CellMatcher(const QString &text, bool matchCase, bool wholeWord)
    : m_matchCase(matchCase)
    , m_wholeWord(wholeWord)
{
    const QByteArray utf8 = text.toUtf8();
    if (matchCase) {
        m_pattern = utf8;
    } else {
        std::string folded;
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData());
        foldUtf8(folded, p, p + utf8.size());
        m_pattern = QByteArray(folded.data(), qsizetype(folded.size()));
    }
}

bool CellMatcher::matches(QByteArrayView cellUtf8)
{
    // Trailing spaces of the cell do not count, so a word before them still ends the cell. The
    // pattern keeps its own spaces.
    qsizetype n = cellUtf8.size();
    while (n > 0 && cellUtf8[n - 1] == ' ')
        --n;
    // The length shortcut holds only for exact case: folding can change the number of bytes, so a
    // shorter cell might still match.
    if (m_pattern.isEmpty() || (m_matchCase && n < m_pattern.size()))
        return false;
    std::string_view cell(cellUtf8.data(), size_t(n));
    if (!m_matchCase) {
        const auto *s = reinterpret_cast<const unsigned char *>(cellUtf8.data());
        foldUtf8(m_folded, s, s + n);
        cell = m_folded;
    }
    const std::string_view pattern(m_pattern.constData(), size_t(m_pattern.size()));
    const size_t p = cell.find(pattern);
    if (p == std::string_view::npos)
        return false;
    if (!m_wholeWord)
        return true;
    // Only the first occurrence is judged. The characters around it are ASCII when
    // they count, and an ASCII byte is always a whole character in UTF-8.
    const size_t end = p + pattern.size();
    // The two sides differ: a space, full stop or comma may follow the word, but only a space may
    // precede it. For "art", the cell "art, law" matches and "Dr.art" does not.
    const bool freeAfter = end == cell.size() || endsWord(cell[end]);
    const bool freeBefore = p == 0 || cell[p - 1] == ' ';
    return freeBefore && freeAfter;
}

CCellID FindStartCell(const CGridCtrl &grid, bool forward)
{
    const int lastRow = grid.RowCount() - 1;
    const int lastCol = grid.ColumnCount() - 1;
    const CCellID focus = grid.GetFocusCell();
    // A focus outside the data cells gives no neighbour to start from, so the search begins at the
    // first or last cell for its direction.
    if (focus.row <= 0 || focus.col <= 0 || focus.row > lastRow || focus.col > lastCol)
        return forward ? CCellID(1, 2) : CCellID(lastRow, lastCol);
    if (forward) {
        // Takes the next cell to the right, but never a column before 2. With last column 4 and
        // last row 9, focus (3,4) leads to (4,2), and (9,4) wraps to (1,2).
        if (focus.col < lastCol)
            return {focus.row, qMax(focus.col + 1, 2)};
        return focus.row < lastRow ? CCellID(focus.row + 1, 2) : CCellID(1, 2);
    }
    if (focus.col > 2)
        return {focus.row, focus.col - 1};
    return focus.row > 1 ? CCellID(focus.row - 1, lastCol) : CCellID(lastRow, lastCol);
}

CCellID FindInGrid(const CGridCtrl &grid, const FindOptions &options)
{
    const int rows = grid.RowCount();
    const int cols = grid.ColumnCount();
    // Without a data column there is no walk that comes back to its start.
    if (options.text.isEmpty() || rows < 2 || cols < 3)
        return {};
    // Columns of width 5 or less are left out of the search; the widths are looked up once, not
    // for each cell.
    std::vector<char> skip(size_t(cols), 0);
    for (int c = 0; c < cols; ++c)
        skip[size_t(c)] = grid.ColumnWidth(c) <= 5;

    CellMatcher matcher(options.text, options.matchCase, options.wholeWord);
    const bool forward = options.forward != 0;
    const int step = forward ? 1 : -1;
    const CCellID start = FindStartCell(grid, forward);
    int r = start.row;
    int c = start.col;
    // The test comes last because the walk begins on its own end mark. Starting beside the focus,
    // it reaches the focused cell at the end of the round, so a sole match there is found again.
    do {
        if (!skip[size_t(c)] && matcher.matches(grid.CellUtf8(r, c)))
            return {r, c};
        c += step;
        if (c <= 0 || c >= cols) {
            c = forward ? 2 : cols - 1;
            r += step;
            if (r >= rows)
                r = 1;
            else if (r <= 0)
                r = rows - 1;
        }
    } while (r != start.row || c != start.col);
    // A default CCellID tells the caller that nothing matched.
    return {};
}
