/*
 * Runs one query against the directory and puts the answer in the grid, and sets up the grid's
 * columns. load drives the work: readDirectory has the store load the table and selects the rows
 * in memory, or hands over to loadByQuery when the table is over the limit; readOptions follows
 * once rows are shown. Outcomes travel back in Result, where -1 records means failure. The static
 * column and blank-row helpers need no loading object.
 */
#include "DirectoryLoading.h"

#include "CvantorZARNEView.h"
#include "GridRows.h"

#include "components/CGridCtrl.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

namespace {

struct Column
{
    const char *header;
    int width;
};

// The index is the grid column, so the order must match GridRows::FieldOf. The ID column has width
// 0: its cells hold the ID but take no room.
constexpr Column Columns[GridRows::ColumnCount] = {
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

// Milliseconds between two steps of the loading's progress bar.
constexpr qint64 ProgressPaintMs = 40;

} // namespace

DirectoryLoading::DirectoryLoading(ProgramSession &session, CvantorZARNEDoc &doc, CGridCtrl &grid,
                                   QProgressBar &progress, QLabel &blankCounter, QWidget *boxOwner)
    : m_session(session)
    , m_doc(doc)
    , m_grid(grid)
    , m_progress(progress)
    , m_blankCounter(blankCounter)
    , m_boxOwner(boxOwner)
{
}

void DirectoryLoading::ColumnSetup(CGridCtrl &grid, const int *widths)
{
    // Made on the first call and kept; a QPixmap can't be created before the application object
    // exists, so this can't be a namespace-level constant.
    static const QPixmap markers = Pictures::rowMarkers();
    grid.SetImageList(markers, 10);
    grid.SetColumnCount(GridRows::ColumnCount);
    grid.SetHeaderRowCount(1);
    grid.SetHeaderColumnCount(1);
    // The header cells below go into row 0, which must exist; rows already there are kept.
    if (grid.RowCount() < 1)
        grid.SetRowCount(1);
    for (int c = 0; c < GridRows::ColumnCount; ++c) {
        CellItem item;
        item.row = 0;
        item.col = c;
        item.mask = GVIF_TEXT;
        item.text = QString::fromUtf8(Columns[c].header);
        grid.SetCellItem(item);
        int w = Columns[c].width;
        // `widths` leaves out the marker column, so it must hold 13 values: widths[0] is for
        // column 1, widths[12] for column 13. A stored 0 is accepted, while -1 or 1001 gives way
        // to the default.
        if (c >= 1 && widths && widths[c - 1] >= 0 && widths[c - 1] <= 1000)
            w = widths[c - 1];
        grid.SetColumnWidth(c, w);
    }
}

void DirectoryLoading::DefaultWidths(CGridCtrl &grid)
{
    for (int c = 0; c < GridRows::ColumnCount; ++c)
        grid.SetColumnWidth(c, Columns[c].width);
    grid.Refresh();
}

void DirectoryLoading::FillBlankRow(CGridCtrl &grid, int row)
{
    grid.SetCellImage(row, 0, 0);
    grid.SetCellReadOnly(row, 1, true);
    grid.SetCellTextUtf8(row, 1, "0", 1);
    for (int c = 0; c < GridRows::ColumnCount; ++c)
        grid.SetCellBackground(row, c, CvantorZARNEView::BlankRowColour());
}

DirectoryLoading::Result DirectoryLoading::load(const DirectoryQuery &query)
{
    Result result;
    // The rows on screen stay there until their successors are ready: a grid
    // emptied for a moment would flash on every keystroke.
    bool replaced = false;
    bool repainted = false;
    try {
        result.records = readDirectory(query, result, repainted);
        replaced = true;
        // A query over the limit counts 0 records but still has its options read; a failed one,
        // with -1, does not.
        if (result.shown && result.records >= 0)
            readOptions();
    } catch (const DataSourceError &e) {
        // An error during the reading leaves the header row alone; one from readOptions comes
        // after the new rows are in, and they stay.
        if (!replaced)
            m_grid.SetRowCount(1);
        replaced = true;
        MessageBoxes::appBox(m_boxOwner, e.message(), QMessageBox::Critical);
        // Drops what was filled in before the error, so no half-made answer goes back with the -1.
        result = Result();
        result.records = -1;
    }
    m_session.setBlankRowCount(0);
    m_progress.hide();
    if (!repainted)
        m_grid.Refresh();
    return result;
}

void DirectoryLoading::readOptions()
{
    QString version, thanks;
    DirectoryStore &store = m_doc.store();
    store.readOptions(&version, &thanks);
    m_session.setOptions(version, thanks);
    // The file itself (also one named otherwise than ".mdb"), or a directory on a
    // server by its user, host and database.
    m_doc.SetTitle(store.displayName());
}

int DirectoryLoading::readDirectory(const DirectoryQuery &query, Result &result, bool &repainted)
{
    DirectoryStore &store = m_doc.store();
    // The progress bar shows while rows are read; an answer from memory is there
    // before it could be seen.
    m_progress.setRange(0, 1);
    m_progress.setValue(0);
    bool progressShown = false;
    QElapsedTimer clock;
    clock.start();
    qint64 nextPaint = ProgressPaintMs;
    const auto state = store.loadDirectory([&](int done, int total) {
        if (!progressShown) {
            progressShown = true;
            m_blankCounter.hide();
            m_progress.show();
            m_progress.repaint(); // the bar only: the grid has not changed yet
        }
        // Updates are spaced by time, not by rows: after one at 45 ms the next comes at 85 ms or
        // later.
        if (clock.elapsed() >= nextPaint) {
            m_progress.setRange(0, total);
            m_progress.setValue(done);
            nextPaint = clock.elapsed() + ProgressPaintMs;
        }
    });
    using State = DirectoryStore::LoadState;
    if (state == State::NoConnection || state == State::WrongShape) {
        m_grid.SetRowCount(1);
        MessageBoxes::appBox(m_boxOwner, Texts::NoConnection);
        return -1;
    }
    // The whole table can't fit, so no second query is tried; `shown` stays false and the options
    // are not read.
    if (state == State::OverLimit && query.isWholeTable()) {
        m_grid.SetRowCount(1);
        MessageBoxes::appBox(m_boxOwner, Texts::RecordLimitReached);
        result.overLimit = true;
        return 0;
    }
    result.shown = true;
    if (state == State::OverLimit)
        return loadByQuery(query, result);
    // Stored in the result before the grid is filled, because SelectedRows only refers to the
    // vector it is given.
    result.answer = store.directory().select(query);
    m_grid.ReplaceRows(GridRows::SelectedRows(store.directory(), result.answer));
    // The grid repaints what the new rows changed.
    repainted = true;
    result.fromMemory = true;
    return int(result.answer.size());
}

int DirectoryLoading::loadByQuery(const DirectoryQuery &query, Result &result)
{
    // Unlike the answer from memory, the old rows go before the query runs, so each early return
    // below leaves just the header.
    m_grid.SetRowCount(1);
    bool connected = false;
    const DirectoryRows::Batch rows = m_doc.store().matchingRows(query, DirectoryStore::RecordLimit, &connected);
    if (!connected) {
        MessageBoxes::appBox(m_boxOwner, Texts::NoConnection);
        return -1;
    }
    const int n = rows.rowCount();
    // Exactly RecordLimit rows already counts as too many; one fewer is shown.
    if (n == DirectoryStore::RecordLimit) {
        MessageBoxes::appBox(m_boxOwner, Texts::RecordLimitReached);
        result.overLimit = true;
        return 0;
    }
    m_grid.ReplaceRows(GridRows::BatchRows(rows));
    // `fromMemory` stays false and `answer` empty: these rows have no place in the directory in
    // memory.
    return n;
}
