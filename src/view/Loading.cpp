// The loading: every show-all, quick search and filter replaces the whole grid
// with the records of one statement through here.
#include "CvantorZARNEView.h"

#include "ProgressStepper.h"

#include "core/ProgramSession.h"
#include "core/CvantorZARNEDoc.h"
#include "components/GridModel.h"
#include "data/DirectoryStore.h"
#include "data/DirectoryRows.h"
#include "data/DataSourceError.h"
#include "platform/MessageBoxes.h"
#include "platform/WaitCursor.h"
#include "resources/Pictures.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

#include <QApplication>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

struct Column
{
    const char *header;
    int width;
};

constexpr Column Columns[CvantorZARNEView::ColumnCount] = {
    {"", 20},
    {"ID", 0},
    {"Фамилия Имя Отчество", 255},
    {"Факультет", 93},
    {"Дисциплины", 113},
    {"Кафедра", 113},
    {"Должность", 67},
    {"Степень", 62},
    {"Образование", 84},
    {"Дата рождения", 84},
    {"Телефон", 95},
    {"e-mail", 120},
    {"Web-сайт", 120},
    {"Комментарий", 200},
};

// The field shown in each grid column from 2 on.
constexpr DirectoryStore::Field FieldOf[CvantorZARNEView::ColumnCount] = {
    DirectoryStore::ID,        DirectoryStore::ID,        DirectoryStore::NAME,      DirectoryStore::FAK,
    DirectoryStore::PREDMET,   DirectoryStore::KAFEDRA,   DirectoryStore::WORK,      DirectoryStore::ZVANIE,
    DirectoryStore::ADUCATION, DirectoryStore::DATA_BORN, DirectoryStore::TELEPHONE, DirectoryStore::EMAIL,
    DirectoryStore::URL,       DirectoryStore::COMMENT};

// Milliseconds between two steps of the loading's progress bar.
constexpr qint64 ProgressPaintMs = 40;

} // namespace

void CvantorZARNEView::ColumnSetup(const int *widths)
{
    static const QPixmap markers = Pictures::rowMarkers();
    m_grid.SetImageList(markers, 10);
    m_grid.SetColumnCount(ColumnCount);
    m_grid.SetHeaderRowCount(1);
    m_grid.SetHeaderColumnCount(1);
    if (m_grid.RowCount() < 1)
        m_grid.SetRowCount(1);
    for (int c = 0; c < ColumnCount; ++c) {
        CellItem item;
        item.row = 0;
        item.col = c;
        item.mask = GVIF_TEXT;
        item.text = QString::fromUtf8(Columns[c].header);
        m_grid.SetCellItem(item);
        int w = Columns[c].width;
        if (c >= 1 && widths && widths[c - 1] >= 0 && widths[c - 1] <= 1000)
            w = widths[c - 1];
        m_grid.SetColumnWidth(c, w);
    }
}

void CvantorZARNEView::DefaultWidths()
{
    for (int c = 0; c < ColumnCount; ++c)
        m_grid.SetColumnWidth(c, Columns[c].width);
    m_grid.Refresh();
}

void CvantorZARNEView::FillRow(int row, bool blank)
{
    m_grid.SetCellImage(row, 0, 0);
    m_grid.SetCellReadOnly(row, 1, true);
    if (!blank)
        return;
    m_grid.SetCellTextUtf8(row, 1, "0", 1);
    for (int c = 0; c < ColumnCount; ++c)
        m_grid.SetCellBackground(row, c, BlankRowColour());
}

namespace {

// The selected rows of the directory in memory as the grid shows them: column 1
// the ID, then the fields of the column table.
class SelectedRows : public GridRowSource
{
public:
    SelectedRows(const DirectoryRows &rows, const std::vector<int> &selected) : m_rows(rows), m_selected(selected) {}
    int rowCount() const override { return int(m_selected.size()); }
    QByteArray bytes() const override { return m_rows.bytes(); }
    // A row of -1 is a blank row: its cells stay empty.
    void row(int index, GridSlice *cells, int columns) const override
    {
        const int r = m_selected[size_t(index)];
        if (r < 0)
            return;
        for (int c = 1; c < columns && c < CvantorZARNEView::ColumnCount; ++c)
            cells[c - 1] = {m_rows.offset(r, FieldOf[c]), m_rows.length(r, FieldOf[c])};
    }

private:
    const DirectoryRows &m_rows;
    const std::vector<int> &m_selected;
};

// Rows read for one answer, in their order, as the grid shows them.
class BatchRows : public GridRowSource
{
public:
    explicit BatchRows(const DirectoryRows::Batch &batch) : m_batch(batch) {}
    int rowCount() const override { return m_batch.rowCount(); }
    QByteArray bytes() const override { return m_batch.bytes; }
    void row(int index, GridSlice *cells, int columns) const override
    {
        const size_t first = size_t(index) * DirectoryRows::Columns;
        for (int c = 1; c < columns && c < CvantorZARNEView::ColumnCount; ++c) {
            const int f = FieldOf[c];
            const quint32 begin = m_batch.offset[first + size_t(f)];
            const bool null = m_batch.nulls[size_t(index)] & (1u << f);
            cells[c - 1] = {begin, null ? -1 : qint32(m_batch.offset[first + size_t(f) + 1] - begin)};
        }
    }

private:
    const DirectoryRows::Batch &m_batch;
};

} // namespace

int CvantorZARNEView::Loading(const DirectoryQuery &query)
{
    WaitCursor wait;
    auto &st = m_session;
    auto &set = store();
    int n = 0;
    m_overLimit = false;
    m_queryAnswered = false;
    // The rows on screen stay there until their successors are ready: a grid
    // emptied for a moment would flash on every keystroke.
    bool replaced = false;
    bool repainted = false;
    auto emptyGrid = [&] {
        m_grid.SetRowCount(1);
        st.blankRowCount = 0;
        replaced = true;
    };

    try {
        // The progress bar shows while rows are read; an answer from memory is
        // there before it could be seen.
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
        bool progressShown = false;
        auto showProgress = [&] {
            if (progressShown)
                return;
            progressShown = true;
            m_blankCounter->hide();
            m_progress->show();
            m_progress->repaint(); // the bar only: the grid has not changed yet
        };
        QElapsedTimer clock;
        clock.start();
        qint64 nextPaint = ProgressPaintMs;
        const auto state = set.loadDirectory([&](int done, int total) {
            showProgress();
            if (clock.elapsed() >= nextPaint) {
                m_progress->setRange(0, total);
                m_progress->setValue(done);
                nextPaint = clock.elapsed() + ProgressPaintMs;
            }
        });
        using State = DirectoryStore::LoadState;
        if (state == State::NoConnection || state == State::WrongShape) {
            emptyGrid();
            MessageBoxes::appBox(this, Texts::NoConnection);
            n = -1;
        } else {
            if (state == State::OverLimit && query.isWholeTable()) {
                emptyGrid();
                MessageBoxes::appBox(this, Texts::RecordLimitReached);
                m_overLimit = true;
                n = 0;
            } else {
                if (state == State::OverLimit) {
                    n = LoadingByStatement(query);
                } else {
                    const std::vector<int> rows = set.directory().select(query);
                    m_grid.ReplaceRows(SelectedRows(set.directory(), rows));
                    // The grid repaints what the new rows changed.
                    repainted = true;
                    n = int(rows.size());
                    // Where other users write, their changes are brought in by
                    // answering this query again.
                    if (set.sharedWithOthers())
                        rememberAnswer(query, set.directory(), rows);
                }
                replaced = true;
                st.blankRowCount = 0;
                if (n >= 0) {
                    set.readOptions(&st.localBaseVersion, &st.thanksText);
                    // The file itself (also one named otherwise than ".mdb"), or a
                    // directory on a server by its user, host and database.
                    m_doc->SetTitle(set.displayName());
                    SetStatusLine(Texts::Ready);
                }
            }
        }
    } catch (const DataSourceError &e) {
        if (!replaced)
            emptyGrid();
        MessageBoxes::appBox(this, e.message(), QMessageBox::Critical);
        n = -1;
    }
    m_progress->hide();
    if (!repainted)
        m_grid.Refresh();
    m_shownRecordCount = n;
    emit loaded(n);
    return n;
}

int CvantorZARNEView::LoadingByStatement(const DirectoryQuery &query)
{
    // Only for a table over the record limit, which is never held in memory: the
    // query's own rows, read for this answer.
    m_grid.SetRowCount(1);
    bool connected = false;
    const DirectoryRows::Batch rows = store().matchingRows(query, DirectoryStore::RecordLimit, &connected);
    if (!connected) {
        MessageBoxes::appBox(this, Texts::NoConnection);
        return -1;
    }
    const int n = rows.rowCount();
    if (n == DirectoryStore::RecordLimit) {
        MessageBoxes::appBox(this, Texts::RecordLimitReached);
        m_overLimit = true;
        return 0;
    }
    m_grid.ReplaceRows(BatchRows(rows));
    return n;
}

// --- a directory on a server: other users' changes brought into the grid ---

void CvantorZARNEView::rememberAnswer(const DirectoryQuery &query, const DirectoryRows &rows,
                                      const std::vector<int> &answer)
{
    m_query = query;
    m_queryAnswered = true;
    m_answeredIds.clear();
    m_answeredIds.reserve(answer.size());
    for (int r : answer)
        m_answeredIds.push_back(rows.id(r));
    std::sort(m_answeredIds.begin(), m_answeredIds.end());
}

int CvantorZARNEView::idOfRow(int row) const
{
    const QByteArrayView text = m_grid.CellUtf8(row, 1);
    int id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id;
}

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
    std::vector<int> keyOf(size_t(std::max(rowsBefore, 1)), 0);
    int blanks = 0;
    for (int r = 1; r < rowsBefore; ++r)
        keyOf[size_t(r)] = g.CellBackColor(r, 1) == BlankRowColourValue ? -(++blanks) : idOfRow(r);
    auto keyAt = [&](int row) { return row >= 1 && row < rowsBefore ? keyOf[size_t(row)] : 0; };

    const CGridCtrl::SuspendedEdit edit = g.SuspendEdit();
    const int editKey = keyAt(edit.cell.row);
    struct Marked
    {
        int key;
        quint32 columns; // a bit for each selected column
    };
    std::vector<Marked> marked;
    int markedRow = -1;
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
    auto answered = [this](int id) { return std::binary_search(m_answeredIds.begin(), m_answeredIds.end(), id); };
    std::vector<int> tail;
    std::vector<int> tailIds;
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
    std::unordered_map<int, int> rowOfId;
    if (!tailIds.empty() || keepEdited) {
        rowOfId.reserve(size_t(directory.rowCount()));
        for (int r = 0; r < directory.rowCount(); ++r)
            rowOfId.emplace(directory.id(r), r);
    }
    std::vector<int> rows;
    rows.reserve(answer.size() + tail.size() + 1);
    for (int r : answer)
        if (tailIds.empty() || !std::binary_search(tailIds.begin(), tailIds.end(), directory.id(r)))
            rows.push_back(r);
    if (keepEdited) {
        if (const auto it = rowOfId.find(editKey); it != rowOfId.end()) {
            const size_t at = size_t(std::clamp(edit.cell.row - 1, 0, int(rows.size())));
            rows.insert(rows.begin() + qsizetype(at), it->second);
            answerIds.insert(std::upper_bound(answerIds.begin(), answerIds.end(), editKey), editKey);
        }
    }
    for (int key : tail) {
        if (key < 0) {
            rows.push_back(-1);
        } else if (const auto it = rowOfId.find(key); it != rowOfId.end()) {
            rows.push_back(it->second);
        }
    }

    g.ReplaceRows(SelectedRows(directory, rows));
    int records = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0)
            FillRow(int(i) + 1, true);
        else
            ++records;
    }
    if (sortColumn >= 1)
        g.SortByColumn(sortColumn, ascending);
    m_answeredIds.swap(answerIds);

    // Where the remembered rows are now.
    std::unordered_map<int, int> rowOfKey;
    for (const Marked &m : marked)
        rowOfKey.emplace(m.key, -1);
    for (int key : {editKey, focusKey, topKey})
        rowOfKey.emplace(key, -1);
    rowOfKey.erase(0);
    if (!rowOfKey.empty()) {
        // Unsorted, the rows are where the list put them; a sort moved them.
        int blank = 0;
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
    if (const int r = rowNow(topKey); r >= 1)
        vertical->setValue(r - 1);
    else
        vertical->setValue(topBefore);
    horizontal->setValue(leftBefore);
    bool editLost = false;
    if (edit.cell.IsValid()) {
        const int r = rowNow(editKey);
        editLost = r < 1 || !g.ResumeEdit(edit, r, edit.cell.col);
    }
    g.Refresh();

    m_shownRecordCount = records;
    st.totalRecordCount = directory.rowCount();
    updateCountLabels();
    auto &flags = st.commandStates;
    flags.set(CommandStates::Print, records > 0);
    flags.set(CommandStates::PrintPreview, records > 0);
    flags.set(CommandStates::Find, records > 0);
    flags.set(CommandStates::Export, records > 0);
    if (st.totalRecordCount <= 32766) {
        flags.set(CommandStates::Filter, st.totalRecordCount > 0);
        m_quickSearch->setEnabled(st.totalRecordCount > 0);
    }
    if (!marked.empty())
        SelectionUpdate();
    if (editLost)
        MessageBoxes::errorBox(this, EditTexts::NotStoredCaption, ServerTexts::EditedRecordDeleted);
    return records;
}

void CvantorZARNEView::ShowServerChanges(bool replaced)
{
    if (replaced) {
        // A directory replaced as a whole may come with other options.
        try {
            store().readOptions(&m_session.localBaseVersion, &m_session.thanksText);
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
    const DirectoryQuery query = m_query;
    const int n = Loading(query);
    if (query.isWholeTable() || n < 0)
        st.totalRecordCount = n;
    CountRefresh();
}
