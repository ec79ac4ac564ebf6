// The loading: every show-all, quick search and filter replaces the whole grid
// with the records of one statement through here.
#include "CvantorZARNEView.h"

#include "ProgressStepper.h"
#include "ShownRows.h"

#include "components/GridModel.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/DirectoryRows.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "platform/WaitCursor.h"
#include "resources/Pictures.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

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
    m_shown->forget();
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
                        m_shown->rememberAnswer(query, set.directory(), rows);
                }
                replaced = true;
                st.blankRowCount = 0;
                if (n >= 0) {
                    set.readOptions(&st.localBaseVersion, &st.thanksText);
                    // The file itself (also one named otherwise than ".mdb"), or a
                    // directory on a server by its user, host and database.
                    m_doc->SetTitle(set.displayName());
                    // While the server is away the answer came from the rows kept.
                    SetStatusLine(set.connectionLost() ? ServerTexts::ShownWhileAway : Texts::Ready);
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
