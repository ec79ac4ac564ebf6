/*
 * Brings the grid up to date after the directory rows in memory change, by the cheapest way that
 * works: patching single rows, rebuilding the rows from memory, or running the loading again. The
 * binary searches rely on the answered rows standing first in name order, with blank rows and
 * records entered by hand after them, and on m_answeredIds being sorted and in step with the grid.
 * A rebuild first takes down what the user has on screen by record ID, replaces the rows, sorts
 * them again if needed, and then puts selection, focus, scroll position and edit back.
 */
#include "ShownRows.h"

#include "CvantorZARNEView.h"
#include "GridRows.h"

#include "components/CGridCtrl.h"
#include "components/GridModel.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/SqlFunctions.h"
#include "platform/MessageBoxes.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"

#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

// The key nameBefore compares by. It is made the same way for both sides, since keys built
// differently would break the binary searches.
QByteArray sortKey(QByteArrayView name)
{
    QByteArray key;
    SqlFunctions::appendSortKey(name, key);
    return key;
}

} // namespace

// What the user has in the grid while its rows are answered again as a whole:
// each row told by its record's ID, a blank row by its place among the blank
// rows (-1, -2, ...).
struct ShownRows::Kept
{
    struct Marked
    {
        // A positive key is a record ID, a negative one a blank row, and 0 stands for no row.
        int key;
        // Holds 32 columns, so the grid must not have more than that.
        quint32 columns; // a bit for each selected column
    };
    int rowsBefore = 0;
    // Indexed by grid row; entry 0 belongs to the heading row and stays 0.
    std::vector<int> keyOf;
    CGridCtrl::SuspendedEdit edit;
    int editKey = 0;
    std::vector<Marked> marked;
    CCellID focus;
    int focusKey = 0;
    int topBefore = 0;
    int leftBefore = 0;
    int topKey = 0;
    int sortColumn = -1;
    bool ascending = true;
    // A row outside the old grid gives 0, so an absent edit, focus or top row needs no test of its
    // own.
    int keyAt(int row) const { return row >= 1 && row < rowsBefore ? keyOf[size_t(row)] : 0; }
};

ShownRows::ShownRows(CvantorZARNEView &view) : m_view(view), m_grid(view.grid()) {}

// `answer` holds row indexes into `rows`, which may change later, so the records are remembered by
// ID. Sorting them loses the grid order but lets isAnswered use a binary search.
void ShownRows::rememberAnswer(const DirectoryQuery &query, const DirectoryRows &rows, const std::vector<int> &answer)
{
    m_query = query;
    m_answered = true;
    m_answeredIds.clear();
    m_answeredIds.reserve(answer.size());
    for (int r : answer)
        m_answeredIds.push_back(rows.id(r));
    std::sort(m_answeredIds.begin(), m_answeredIds.end());
}

// The number is read from the text of column 1. A text that is empty or does not start with a
// number leaves 0.
int ShownRows::idOfRow(int row) const
{
    const QByteArrayView text = m_grid.CellUtf8(row, 1);
    int id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id;
}

bool ShownRows::isAnswered(int id) const
{
    return std::binary_search(m_answeredIds.begin(), m_answeredIds.end(), id);
}

// --- a few records patched where they stand ---

int ShownRows::answeredEnd() const
{
    // The answer's rows come first, in its order; blank rows and the records
    // entered through them follow.
    int lo = 1, hi = m_grid.RowCount();
    // Halves the range on the border between answered and other rows. With 5 grid rows, 1 to 3
    // answered and 4 blank: row 3 is answered, so lo = 4; row 4 is not, so hi = 4, and 4 is
    // returned. With every row answered the result is RowCount.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const bool answered =
            m_grid.CellBackColor(mid, 1) != CvantorZARNEView::BlankRowColourValue && isAnswered(idOfRow(mid));
        if (answered)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Whether the row shown in the grid comes strictly before the given record. The name is the one on
// screen, not the one in memory, because the grid is still in the order of the old names.
bool ShownRows::gridBefore(int gridRow, QByteArrayView name, int id) const
{
    const QByteArrayView shown = m_grid.CellUtf8(gridRow, 2);
    return DirectoryRows::nameBefore(sortKey(shown), shown, idOfRow(gridRow), sortKey(name), name, id);
}

// The same comparison with the sides exchanged, for the neighbour below. Negating gridBefore would
// not do, as it would also accept equal records.
bool ShownRows::beforeGrid(QByteArrayView name, int id, int gridRow) const
{
    const QByteArrayView shown = m_grid.CellUtf8(gridRow, 2);
    return DirectoryRows::nameBefore(sortKey(name), name, id, sortKey(shown), shown, idOfRow(gridRow));
}

// Finds the first row that does not come before the record, or `end` when all do. Rows 1 to end -
// 1 must be in order.
int ShownRows::insertionRow(QByteArrayView name, int id, int end) const
{
    int lo = 1, hi = end;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (gridBefore(mid, name, id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ShownRows::findRow(QByteArrayView name, int id, int end) const
{
    // The search only lands on the record when `name` is the name the grid still shows. The ID
    // check tells a hit from a mere place to insert.
    const int at = insertionRow(name, id, end);
    return at < end && idOfRow(at) == id ? at : -1;
}

// Comparing with the two neighbours is enough because the other rows are already in order. The
// first row has none above, and the row at end - 1 none below.
bool ShownRows::inPlace(int gridRow, QByteArrayView name, int id, int end) const
{
    return (gridRow <= 1 || gridBefore(gridRow - 1, name, id))
           && (gridRow + 1 >= end || beforeGrid(name, id, gridRow + 1));
}

void ShownRows::updateCells(int gridRow, const DirectoryRows &rows, int row)
{
    // Starts at column 2: the ID in column 1 identifies the record and does not change.
    for (int c = 2; c < CvantorZARNEView::ColumnCount; ++c) {
        const QByteArrayView v = rows.value(row, DirectoryStore::fieldForGridColumn(c));
        if (m_grid.CellUtf8(gridRow, c) == v)
            continue;
        m_grid.SetCellTextUtf8(gridRow, c, v.data(), int(v.size()));
        m_grid.RedrawCell(gridRow, c);
    }
}

// The ID must be written to column 1, since idOfRow and the searches read it back from there. The
// caller adjusts `end` and m_answeredIds.
void ShownRows::insertRecordRow(int gridRow, const DirectoryRows &rows, int row)
{
    m_grid.InsertRow(gridRow);
    m_view.FillRow(gridRow, false);
    const QByteArray id = QByteArray::number(rows.id(row));
    m_grid.SetCellTextUtf8(gridRow, 1, id.constData(), int(id.size()));
    for (int c = 2; c < CvantorZARNEView::ColumnCount; ++c) {
        const QByteArrayView v = rows.value(row, DirectoryStore::fieldForGridColumn(c));
        m_grid.SetCellTextUtf8(gridRow, c, v.data(), int(v.size()));
    }
}

// Applies the changes one at a time and gives false when a full answer is needed. That may happen
// halfway: m_answeredIds follows each step, and refreshRows works out its rows and counts afresh,
// so a half-patched grid does no harm there.
bool ShownRows::patch(const DirectoryStore::OtherChanges &changes)
{
    DirectoryRows &rows = m_view.store().directory();
    if (!m_answered || changes.readAgain || !rows.isCurrent() || changes.namesBefore.size() != changes.ids.size()
        || m_grid.SortColumn() >= 1 || m_grid.EditingCell().IsValid())
        return false;
    // The grid cannot tell an empty name from a NULL, which the order puts first.
    for (size_t i = 0; i < changes.ids.size(); ++i) {
        // All changes are checked before the first row is touched. A row index below 0 means the
        // record is no longer in the directory.
        const int row = rows.rowOf(changes.ids[i]);
        if ((changes.namesBefore[i] && changes.namesBefore[i]->isEmpty())
            || (row >= 0 && rows.value(row, DirectoryStore::NAME).isEmpty()))
            return false;
    }
    QScrollBar *vertical = m_grid.verticalScrollBar();
    // The border of the ordered part. Each removal or insertion in that part moves it by one, so
    // it is searched for only once.
    int end = answeredEnd();
    int delta = 0;
    bool moved = false;
    for (size_t i = 0; i < changes.ids.size(); ++i) {
        const int id = changes.ids[i];
        const int row = rows.rowOf(id);
        int at = -1;
        // An answered record is looked up by its former name, under which the grid still has it.
        // Without that name, or with the record not found there, the patch gives up.
        if (isAnswered(id)) {
            if (!changes.namesBefore[i] || (at = findRow(*changes.namesBefore[i], id, end)) < 0)
                return false; // not where the order says: the rows were changed here
        } else {
            // A record entered here stays where it was entered.
            for (int r = end; r < m_grid.RowCount() && at < 0; ++r)
                if (m_grid.CellBackColor(r, 1) != CvantorZARNEView::BlankRowColourValue && idOfRow(r) == id)
                    at = r;
            if (at >= 0) {
                // Such a record is updated or removed without asking whether it matches the query.
                // It stands after `end`, so neither `end` nor m_answeredIds changes.
                if (row >= 0) {
                    updateCells(at, rows, row);
                } else {
                    m_grid.RemoveRow(at);
                    --delta;
                    moved = true;
                }
                continue;
            }
        }
        // A deleted record and one that no longer matches the query are treated alike: both leave
        // the answer.
        const bool answers = row >= 0 && rows.matches(row, m_query);
        const QByteArrayView name = answers ? rows.value(row, DirectoryStore::NAME) : QByteArrayView();
        // The cheap case: the record still answers and its new name fits between its neighbours,
        // so no row moves. Otherwise the row is taken out below and, if it still answers, put in
        // again at its new place.
        if (at >= 0 && answers && inPlace(at, name, id, end)) {
            updateCells(at, rows, row);
            continue;
        }
        const int top = m_grid.rowAt(0) + 1;
        if (at >= 0) {
            m_grid.RemoveRow(at);
            // The ID is surely in the list, as only an answered record gets here with a row, so
            // lower_bound points exactly at it.
            m_answeredIds.erase(std::lower_bound(m_answeredIds.begin(), m_answeredIds.end(), id));
            --end;
            --delta;
            moved = true;
            // Removing a row above the view would shift what the user sees by one. With row 12 on
            // top and row 5 removed, scrolling back one keeps the same records in sight.
            if (at < top)
                vertical->setValue(vertical->value() - 1);
        }
        if (answers) {
            // Searched after the removal and with the reduced `end`, so the record is not compared
            // with its own old row. A renamed record brings delta back to 0, and `moved` still
            // reports the change.
            const int to = insertionRow(name, id, end);
            insertRecordRow(to, rows, row);
            m_answeredIds.insert(std::upper_bound(m_answeredIds.begin(), m_answeredIds.end(), id), id);
            ++end;
            ++delta;
            moved = true;
            if (to < m_grid.rowAt(0) + 1)
                vertical->setValue(vertical->value() + 1);
        }
    }
    // A record that came or went elsewhere in the directory changes the total.
    if (moved || delta || m_view.session().totalRecordCount() != rows.rowCount())
        countsChanged(delta);
    return true;
}

// `records` is the change in the number shown, not the new number. Unlike CountRefresh this sets
// single states and clears none, so those that do not depend on the counts keep their values.
void ShownRows::countsChanged(int records)
{
    auto &st = m_view.session();
    m_view.addShownRecords(records);
    const int shown = m_view.shownRecordCount();
    st.setTotalRecordCount(m_view.store().directory().rowCount());
    m_view.updateCountLabels();
    auto &flags = st.commandStates;
    flags.set(CommandStates::Print, shown > 0);
    flags.set(CommandStates::PrintPreview, shown > 0);
    flags.set(CommandStates::Find, shown > 0);
    flags.set(CommandStates::Export, shown > 0);
    if (st.totalRecordCount() <= 32766) {
        flags.set(CommandStates::Filter, st.totalRecordCount() > 0);
        m_view.quickSearchBox()->setEnabled(st.totalRecordCount() > 0);
    }
    // Rows may have moved under the selection, which changes the row number in the status line and
    // whether there is a previous or next row.
    if (m_grid.SelectedCount() > 0)
        m_view.SelectionUpdate();
}

// --- the whole answer again ---

ShownRows::Kept ShownRows::keep() const
{
    CGridCtrl &g = m_grid;
    Kept k;
    k.rowsBefore = g.RowCount();
    // At least one entry, so the heading's place exists even for a grid without rows. Rows showing
    // 40, 12, blank, blank give the keys 0, 40, 12, -1, -2.
    k.keyOf.assign(size_t(std::max(k.rowsBefore, 1)), 0);
    int blanks = 0;
    for (int r = 1; r < k.rowsBefore; ++r)
        k.keyOf[size_t(r)] = g.CellBackColor(r, 1) == CvantorZARNEView::BlankRowColourValue ? -(++blanks) : idOfRow(r);
    // The edit is suspended before the rows are replaced, and its cell is turned into a key by the
    // table just filled.
    k.edit = g.SuspendEdit();
    k.editKey = k.keyAt(k.edit.cell.row);
    int markedRow = -1;
    for (CCellID c = g.NextSelectedCell(CCellID()); c.IsValid(); c = g.NextSelectedCell(c)) {
        if (c.row < 1)
            continue;
        if (c.row != markedRow) {
            k.marked.push_back({k.keyAt(c.row), 0});
            markedRow = c.row;
        }
        // Columns 2 and 4 selected give 4 + 16 = 20. A new entry starts when the row changes, so
        // the cells of a row must come together.
        k.marked.back().columns |= 1u << c.col;
    }
    k.focus = g.GetFocusCell();
    k.focusKey = k.keyAt(k.focus.row);
    k.topBefore = g.verticalScrollBar()->value();
    k.leftBefore = g.horizontalScrollBar()->value();
    // The record on top of the view, so that the scrolling can follow it if rows are added or
    // removed above.
    k.topKey = k.keyAt(g.rowAt(0) + 1);
    k.sortColumn = g.SortColumn();
    k.ascending = g.SortAscending();
    return k;
}

// Builds the new row list as directory row indexes, with -1 for a blank row. The place in the list
// is the grid row less one.
std::vector<int> ShownRows::rowsNow(const Kept &k)
{
    // The answer, without the rows entered here since the loading: those (blank
    // rows and the records made of them) stay at the end in their order. A record
    // being edited stays where it is even when it no longer answers the query.
    DirectoryRows &directory = m_view.store().directory();
    const std::vector<int> answer = directory.select(m_query);
    std::vector<int> answerIds;
    answerIds.reserve(answer.size());
    for (int r : answer)
        answerIds.push_back(directory.id(r));
    std::sort(answerIds.begin(), answerIds.end());
    std::vector<int> tail;
    std::vector<int> tailIds;
    for (int r = 1; r < k.rowsBefore; ++r) {
        const int key = k.keyOf[size_t(r)];
        // Rows the last answer did not bring: blank ones, and records entered by hand. Key 0, a
        // row without a readable ID, is dropped.
        if (key < 0 || (key > 0 && !isAnswered(key))) {
            tail.push_back(key);
            if (key > 0)
                tailIds.push_back(key);
        }
    }
    std::sort(tailIds.begin(), tailIds.end());
    const bool keepEdited =
        k.editKey > 0 && isAnswered(k.editKey) && !std::binary_search(answerIds.begin(), answerIds.end(), k.editKey);
    std::vector<int> rows;
    rows.reserve(answer.size() + tail.size() + 1);
    // A record entered by hand may match the query too. It is skipped here because the tail adds
    // it, and it would otherwise appear twice.
    for (int r : answer)
        if (tailIds.empty() || !std::binary_search(tailIds.begin(), tailIds.end(), directory.id(r)))
            rows.push_back(r);
    if (keepEdited) {
        if (const int r = directory.rowOf(k.editKey); r >= 0) {
            // An edit in grid row 5 goes to index 4 again, or to the end when the list has become
            // shorter.
            const size_t at = size_t(std::clamp(k.edit.cell.row - 1, 0, int(rows.size())));
            rows.insert(rows.begin() + qsizetype(at), r);
            answerIds.insert(std::upper_bound(answerIds.begin(), answerIds.end(), k.editKey), k.editKey);
        }
    }
    // Records deleted from the directory in the meantime have no row any more and fall out here.
    for (int key : tail) {
        if (key < 0)
            rows.push_back(-1);
        else if (const int r = directory.rowOf(key); r >= 0)
            rows.push_back(r);
    }
    // Swapped only at the end, because the isAnswered calls above must still see the previous
    // answer.
    m_answeredIds.swap(answerIds);
    return rows;
}

void ShownRows::restore(const Kept &k, const std::vector<int> &rows)
{
    CGridCtrl &g = m_grid;
    DirectoryRows &directory = m_view.store().directory();
    // Where the remembered rows are now: unsorted, where the list put them; a
    // sort moved them.
    std::unordered_map<int, int> rowOfKey;
    // Each wanted key starts at -1, meaning not found. One walk over the grid then fills in the
    // rows, instead of a search for each key.
    for (const Kept::Marked &m : k.marked)
        rowOfKey.emplace(m.key, -1);
    for (int key : {k.editKey, k.focusKey, k.topKey})
        rowOfKey.emplace(key, -1);
    // Key 0 stands for no row and must not match a grid row whose ID cannot be read.
    rowOfKey.erase(0);
    if (!rowOfKey.empty()) {
        int blank = 0;
        for (int r = 1; r < g.RowCount(); ++r) {
            int key;
            // After a sort the list no longer tells which row is where, so the keys are read from
            // the grid. Unsorted, grid row r is rows[r - 1].
            if (k.sortColumn >= 1)
                key = g.CellBackColor(r, 1) == CvantorZARNEView::BlankRowColourValue ? -(++blank) : idOfRow(r);
            else
                key = rows[size_t(r - 1)] < 0 ? -(++blank) : directory.id(rows[size_t(r - 1)]);
            if (const auto it = rowOfKey.find(key); it != rowOfKey.end())
                it->second = r;
        }
    }
    auto rowNow = [&](int key) {
        const auto it = rowOfKey.find(key);
        return it == rowOfKey.end() ? -1 : it->second;
    };
    for (const Kept::Marked &m : k.marked) {
        const int r = rowNow(m.key);
        if (r < 1)
            continue;
        for (int c = 1; c < g.ColumnCount(); ++c)
            if (m.columns & (1u << c))
                g.SetCellSelected(r, c, true);
    }
    if (const int r = rowNow(k.focusKey); r >= 1)
        g.MoveFocusTo(r, k.focus.col);
    // Set after the focus, so it overrides any scrolling the focus move caused. The scroll value
    // is one less than the top grid row. If that record is gone, the old position is used.
    if (const int r = rowNow(k.topKey); r >= 1)
        g.verticalScrollBar()->setValue(r - 1);
    else
        g.verticalScrollBar()->setValue(k.topBefore);
    g.horizontalScrollBar()->setValue(k.leftBefore);
    bool editLost = false;
    if (k.edit.cell.IsValid()) {
        // The edit is lost when its record has gone or the grid refuses to resume it. The user is
        // told last, with the grid already restored behind the message.
        const int r = rowNow(k.editKey);
        editLost = r < 1 || !g.ResumeEdit(k.edit, r, k.edit.cell.col);
    }
    g.Refresh();
    if (editLost)
        MessageBoxes::errorBox(&m_view, EditTexts::NotStoredCaption, ServerTexts::EditedRecordDeleted);
}

// Gives -1 before anything is touched when no answer is remembered or the rows in memory are not
// current; the callers then run the loading.
int ShownRows::refreshRows()
{
    DirectoryRows &directory = m_view.store().directory();
    if (!m_answered || !directory.isCurrent())
        return -1;
    const Kept kept = keep();
    const std::vector<int> rows = rowsNow(kept);
    m_grid.ReplaceRows(GridRows::SelectedRows(directory, rows));
    int records = 0;
    // Blank rows are marked before the sort, since only until then does list index i match grid
    // row i + 1.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0)
            m_view.FillRow(int(i) + 1, true);
        else
            ++records;
    }
    if (kept.sortColumn >= 1)
        m_grid.SortByColumn(kept.sortColumn, kept.ascending);
    // The counts before the selection and the edit come back, which may ask for them.
    m_view.addShownRecords(records - m_view.shownRecordCount());
    // Passes 0 because the number shown has just been corrected.
    countsChanged(0);
    restore(kept, rows);
    // Runs even if none of the selected records came back, so the commands do not stay on for a
    // selection that is gone.
    if (!kept.marked.empty())
        m_view.SelectionUpdate();
    return records;
}

// --- how changes reach the grid ---

void ShownRows::showChanges(const DirectoryStore::OtherChanges &changes)
{
    if (changes.readAgain) {
        // A directory replaced as a whole may come with other options.
        try {
            QString version, thanks;
            m_view.store().readOptions(&version, &thanks);
            m_view.session().setOptions(version, thanks);
        } catch (const DataSourceError &) {
            // With the options unreadable the grid is left as it stands.
            m_view.dataSourceFailed();
            return;
        }
    }
    // Each step runs only when the one before could not answer: the patch, the rebuild, then the
    // loading.
    m_lastPatched = patch(changes);
    if (!m_lastPatched && refreshRows() < 0)
        loadQueryAgain();
}

// Rights are applied before the rows are shown again. When the rows were not read, the rebuild is
// skipped even if memory could still answer.
void ShownRows::reloadAfterReconnect(bool read)
{
    m_view.applyRights();
    m_lastPatched = false;
    if (!read || refreshRows() < 0)
        loadQueryAgain();
    m_view.startTimerIfStopped();
}

void ShownRows::loadQueryAgain()
{
    // Nothing answered from memory yet, or a directory that cannot be: the
    // loading of the query the grid showed, with its messages.
    auto &st = m_view.session();
    if (!m_answered) {
        m_view.ShowAll();
        return;
    }
    // A copy, since the loading may write m_query through rememberAnswer while still using its
    // argument.
    const DirectoryQuery query = m_query;
    const int n = m_view.Loading(query);
    // A filtered loading counts only its matches, which is not the table's total. A negative
    // result is stored in either case, as the labels show it as a missing link.
    if (query.isWholeTable() || n < 0)
        st.setTotalRecordCount(n);
    m_view.CountRefresh();
}
