// Other users' changes brought into the rows the grid shows.
#include "CvantorZARNEView.h"

#include "GridRows.h"

#include "core/ProgramSession.h"
#include "core/CvantorZARNEDoc.h"
#include "components/GridModel.h"
#include "data/DirectoryStore.h"
#include "data/DirectoryRows.h"
#include "data/DataSourceError.h"
#include "platform/MessageBoxes.h"
#include "platform/WaitCursor.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

#include <QApplication>
#include <QScrollBar>
#include <QLabel>
#include <algorithm>
#include <charconv>
#include <unordered_map>

using GridRows::SelectedRows;

// --- a directory on a server: other users' changes brought into the grid ---

void CvantorZARNEView::rememberAnswer(const DirectoryQuery &query, const DirectoryRows &rows,
                                      const std::vector<int> &answer)
{
    // RefreshRows runs this query again later, and m_queryAnswered tells it that there is one to
    // run.
    m_query = query;
    m_queryAnswered = true;
    m_answeredIds.clear();
    m_answeredIds.reserve(answer.size());
    for (int r : answer)
        m_answeredIds.push_back(rows.id(r));
    // Sorted, because RefreshRows looks these IDs up by binary search; the order of the answer
    // itself is not kept.
    std::sort(m_answeredIds.begin(), m_answeredIds.end());
}

int CvantorZARNEView::idOfRow(int row) const
{
    // Column 1 holds the ID as text. Text that does not begin with a number leaves 0, which
    // RefreshRows takes as "no row".
    const QByteArrayView text = m_grid.CellUtf8(row, 1);
    int id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id;
}

// Runs the remembered query again and puts the rows back with their selection, focus, scroll
// position and open edit. Returns the number of records shown, or -1 before the grid is touched
// when there is no remembered query or the directory is not current; the callers then load the
// query instead.
int CvantorZARNEView::RefreshRows()
{
    auto &st = m_session;
    DirectoryRows &directory = store().directory();
    if (!m_queryAnswered || !directory.isCurrent())
        return -1;
    CGridCtrl &g = m_grid;

    // The rows as the user has them, each told by its record's ID, a blank row by
    // its place among the blank rows (-1, -2, ...): the keys that find them again.
    const int rowsBefore = g.RowCount();
    // Entry 0 belongs to the header and stays 0. Rows holding a blank, record 17 and another blank
    // get the keys -1, 17 and -2.
    std::vector<int> keyOf(size_t(std::max(rowsBefore, 1)), 0);
    int blanks = 0;
    for (int r = 1; r < rowsBefore; ++r)
        keyOf[size_t(r)] = g.CellBackColor(r, 1) == BlankRowColourValue ? -(++blanks) : idOfRow(r);
    auto keyAt = [&](int row) { return row >= 1 && row < rowsBefore ? keyOf[size_t(row)] : 0; };

    // The edit is taken out before the rows are replaced, and ResumeEdit gets it back at the end
    // with the row its record has then.
    const CGridCtrl::SuspendedEdit edit = g.SuspendEdit();
    const int editKey = keyAt(edit.cell.row);
    struct Marked
    {
        int key;
        quint32 columns; // a bit for each selected column
    };
    std::vector<Marked> marked;
    int markedRow = -1;
    // A new entry starts whenever the row changes. Selected columns 2 and 5 give the bits 4 + 32 =
    // 36, so column numbers must stay below 32.
    for (CCellID c = g.NextSelectedCell(CCellID()); c.IsValid(); c = g.NextSelectedCell(c)) {
        if (c.row < 1)
            continue;
        if (c.row != markedRow) {
            marked.push_back({keyAt(c.row), 0});
            markedRow = c.row;
        }
        marked.back().columns |= 1u << c.col;
    }
    const CCellID focus = g.GetFocusCell();
    const int focusKey = keyAt(focus.row);
    QScrollBar *vertical = g.verticalScrollBar();
    QScrollBar *horizontal = g.horizontalScrollBar();
    const int topBefore = vertical->value();
    const int leftBefore = horizontal->value();
    // rowAt counts from 0 below the header, hence the + 1. With no row at the top it gives -1,
    // which becomes key 0.
    const int topKey = keyAt(g.rowAt(0) + 1);
    const int sortColumn = g.SortColumn();
    const bool ascending = g.SortAscending();

    // The answer, without the rows entered here since the loading: those (blank
    // rows and the records made of them) stay at the end in their order. A record
    // being edited stays where it is even when it no longer answers the query.
    const std::vector<int> answer = directory.select(m_query);
    std::vector<int> answerIds;
    answerIds.reserve(answer.size());
    for (int r : answer)
        answerIds.push_back(directory.id(r));
    std::sort(answerIds.begin(), answerIds.end());
    // Asks the previous answer, not the new one: a record on the grid that was not in it was
    // entered here.
    auto answered = [this](int id) { return std::binary_search(m_answeredIds.begin(), m_answeredIds.end(), id); };
    std::vector<int> tail;
    std::vector<int> tailIds;
    // With 3 and 7 answered before and the rows 3, 7, blank, 12, the tail becomes -1, 12.
    for (int r = 1; r < rowsBefore; ++r) {
        const int key = keyOf[size_t(r)];
        if (key < 0 || (key > 0 && !answered(key))) {
            tail.push_back(key);
            if (key > 0)
                tailIds.push_back(key);
        }
    }
    std::sort(tailIds.begin(), tailIds.end());
    const bool keepEdited = editKey > 0 && answered(editKey)
                            && !std::binary_search(answerIds.begin(), answerIds.end(), editKey);
    // Filled only when a record must be found by its ID, since it walks the whole directory.
    std::unordered_map<int, int> rowOfId;
    if (!tailIds.empty() || keepEdited) {
        rowOfId.reserve(size_t(directory.rowCount()));
        for (int r = 0; r < directory.rowCount(); ++r)
            rowOfId.emplace(directory.id(r), r);
    }
    std::vector<int> rows;
    rows.reserve(answer.size() + tail.size() + 1);
    // A record entered here may answer the query by now; it is left out at this point because the
    // tail brings it, and it would otherwise stand twice.
    for (int r : answer)
        if (tailIds.empty() || !std::binary_search(tailIds.begin(), tailIds.end(), directory.id(r)))
            rows.push_back(r);
    if (keepEdited) {
        if (const auto it = rowOfId.find(editKey); it != rowOfId.end()) {
            // An edit in row 5 goes to index 4, or to the end when fewer records are left before
            // it. A record deleted from the directory is not found and so not inserted.
            const size_t at = size_t(std::clamp(edit.cell.row - 1, 0, int(rows.size())));
            rows.insert(rows.begin() + qsizetype(at), it->second);
            // Counted as answered, in sorted place, so that the next refresh does not take it for
            // a row entered here.
            answerIds.insert(std::upper_bound(answerIds.begin(), answerIds.end(), editKey), editKey);
        }
    }
    // A tail record that is gone from the directory drops out; a blank row is carried on as -1.
    for (int key : tail) {
        if (key < 0) {
            rows.push_back(-1);
        } else if (const auto it = rowOfId.find(key); it != rowOfId.end()) {
            rows.push_back(it->second);
        }
    }

    g.ReplaceRows(SelectedRows(directory, rows));
    int records = 0;
    // Must come before the sort: only until then does entry i stand in grid row i + 1.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0)
            FillRow(int(i) + 1, true);
        else
            ++records;
    }
    if (sortColumn >= 1)
        g.SortByColumn(sortColumn, ascending);
    // From here on answered() would ask the new answer; the next refresh compares with it.
    m_answeredIds.swap(answerIds);

    // Where the remembered rows are now.
    std::unordered_map<int, int> rowOfKey;
    // Only the keys asked for later get an entry, and -1 means the row was not found. Key 0 stands
    // for no row and is taken out again.
    for (const Marked &m : marked)
        rowOfKey.emplace(m.key, -1);
    for (int key : {editKey, focusKey, topKey})
        rowOfKey.emplace(key, -1);
    rowOfKey.erase(0);
    if (!rowOfKey.empty()) {
        // Unsorted, the rows are where the list put them; a sort moved them.
        int blank = 0;
        // Blank rows are numbered from the top again, so the first one before is matched with the
        // first one now.
        for (int r = 1; r < g.RowCount(); ++r) {
            int key;
            if (sortColumn >= 1)
                key = g.CellBackColor(r, 1) == BlankRowColourValue ? -(++blank) : idOfRow(r);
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
    // A selected row whose record is gone is passed over, and its selection goes with it.
    for (const Marked &m : marked) {
        const int r = rowNow(m.key);
        if (r < 1)
            continue;
        for (int c = 1; c < g.ColumnCount(); ++c)
            if (m.columns & (1u << c))
                g.SetCellSelected(r, c, true);
    }
    if (const int r = rowNow(focusKey); r >= 1)
        g.MoveFocusTo(r, focus.col);
    // The scroll value counts rows from 0, so grid row 4 needs 3. If the top row is gone, the old
    // position is the nearest guess.
    if (const int r = rowNow(topKey); r >= 1)
        vertical->setValue(r - 1);
    else
        vertical->setValue(topBefore);
    horizontal->setValue(leftBefore);
    bool editLost = false;
    if (edit.cell.IsValid()) {
        const int r = rowNow(editKey);
        // The edit is lost when its row is gone or the grid does not take it back. The user is
        // told only at the end, when rows, counts and commands agree again.
        editLost = r < 1 || !g.ResumeEdit(edit, r, edit.cell.col);
    }
    g.Refresh();

    // Blank rows are not counted as shown, while the total is that of the whole directory,
    // whatever the query.
    m_shownRecordCount = records;
    st.setTotalRecordCount(directory.rowCount());
    updateCountLabels();
    auto &flags = st.commandStates;
    flags.set(CommandStates::Print, records > 0);
    flags.set(CommandStates::PrintPreview, records > 0);
    flags.set(CommandStates::Find, records > 0);
    flags.set(CommandStates::Export, records > 0);
    // With a larger total, the Filter command and the quick search keep the state they had.
    if (st.totalRecordCount() <= 32766) {
        flags.set(CommandStates::Filter, st.totalRecordCount() > 0);
        m_quickSearch->setEnabled(st.totalRecordCount() > 0);
    }
    if (!marked.empty())
        SelectionUpdate();
    if (editLost)
        MessageBoxes::errorBox(this, EditTexts::NotStoredCaption, ServerTexts::EditedRecordDeleted);
    return records;
}

void CvantorZARNEView::ShowServerChanges(bool replaced)
{
    // The options are read before the rows are touched. If that fails, the failure is handled and
    // the grid keeps the rows it has.
    if (replaced) {
        // A directory replaced as a whole may come with other options.
        try {
            QString version, thanks;
            store().readOptions(&version, &thanks);
            m_session.setOptions(version, thanks);
        } catch (const DataSourceError &) {
            dataSourceFailed();
            return;
        }
    }
    if (RefreshRows() < 0)
        loadQueryAgain();
}

void CvantorZARNEView::ReloadAfterReconnect(bool read)
{
    // The rights are applied before any rows are shown. When read is false, RefreshRows is not
    // even tried and the query is loaded anew.
    applyRights();
    if (!read || RefreshRows() < 0)
        loadQueryAgain();
}

void CvantorZARNEView::loadQueryAgain()
{
    // Nothing answered from memory yet, or a directory that cannot be: the
    // loading of the query the grid showed, with its messages.
    auto &st = m_session;
    if (!m_queryAnswered) {
        ShowAll();
        return;
    }
    // A copy, so that the query being loaded stays the same even if m_query is set meanwhile.
    const DirectoryQuery query = m_query;
    const int n = Loading(query);
    // Only an unfiltered query counts the whole directory: 40 records found by a filter say
    // nothing of the total. A negative result, a failed loading, is passed on as it is.
    if (query.isWholeTable() || n < 0)
        st.setTotalRecordCount(n);
    CountRefresh();
}
