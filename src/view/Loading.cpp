// The loading: every show-all, quick search and filter replaces the whole grid
// with the records of one statement through here.
#include "CvantorZARNEView.h"

#include "ProgressStepper.h"

#include "core/ProgramSession.h"
#include "core/CvantorZARNEDoc.h"
#include "components/GridModel.h"
#include "data/CvantorZARNESet.h"
#include "data/DirectoryRows.h"
#include "data/DataSourceError.h"
#include "platform/MessageBoxes.h"
#include "platform/WaitCursor.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <charconv>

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
constexpr CvantorZARNESet::Field FieldOf[CvantorZARNEView::ColumnCount] = {
    CvantorZARNESet::ID,        CvantorZARNESet::ID,        CvantorZARNESet::NAME,      CvantorZARNESet::FAK,
    CvantorZARNESet::PREDMET,   CvantorZARNESet::KAFEDRA,   CvantorZARNESet::WORK,      CvantorZARNESet::ZVANIE,
    CvantorZARNESet::ADUCATION, CvantorZARNESet::DATA_BORN, CvantorZARNESet::TELEPHONE, CvantorZARNESet::EMAIL,
    CvantorZARNESet::URL,       CvantorZARNESet::COMMENT};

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
    if (blank) {
        m_grid.SetCellImage(row, 0, 0);
        m_grid.SetCellReadOnly(row, 1, true);
        m_grid.SetCellTextUtf8(row, 1, "0", 1);
        for (int c = 0; c < ColumnCount; ++c)
            m_grid.SetCellBackground(row, c, BlankRowColour());
        return;
    }
    const CvantorZARNESet &set = recordset();
    m_grid.SetCellImage(row, 0, 0);
    m_grid.SetCellReadOnly(row, 1, true);
    char id[16];
    const auto end = std::to_chars(id, id + sizeof id, set.id()).ptr;
    m_grid.SetCellTextUtf8(row, 1, id, int(end - id));
    for (int c = 2; c < ColumnCount; ++c) {
        const QByteArrayView t = set.utf8(FieldOf[c]);
        m_grid.SetCellTextUtf8(row, c, t.data(), int(t.size()));
    }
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
    void row(int index, GridSlice *cells, int columns) const override
    {
        const int r = m_selected[size_t(index)];
        for (int c = 1; c < columns && c < CvantorZARNEView::ColumnCount; ++c)
            cells[c - 1] = {m_rows.offset(r, FieldOf[c]), m_rows.length(r, FieldOf[c])};
    }

private:
    const DirectoryRows &m_rows;
    const std::vector<int> &m_selected;
};

} // namespace

int CvantorZARNEView::Loading(const DirectoryQuery &query)
{
    WaitCursor wait;
    auto &st = m_session;
    auto &set = recordset();
    int n = 0;
    m_overLimit = false;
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
        // The same file stays connected, and with it the rows already read; any
        // other file is connected anew. The progress bar shows while rows are read
        // from the file; an answer from memory is there before it could be seen.
        if (set.IsConnectionOpen() && !set.IsConnectedToBasePath())
            set.CloseConnection();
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
        const auto state = set.LoadDirectory([&](int done, int total) {
            showProgress();
            if (clock.elapsed() >= nextPaint) {
                m_progress->setRange(0, total);
                m_progress->setValue(done);
                nextPaint = clock.elapsed() + ProgressPaintMs;
            }
        });
        using State = CvantorZARNESet::DirectoryState;
        if (state == State::NoConnection || state == State::WrongShape) {
            emptyGrid();
            MessageBoxes::appBox(this, Texts::NoConnection);
            n = -1;
        } else {
            set.basePath = set.GetDatabaseName();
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
                }
                replaced = true;
                st.blankRowCount = 0;
                if (n >= 0) {
                    set.ReadOptions(&st.localBaseVersion, &st.thanksText);
                    // The file itself: the same as the name + ".mdb", also for a file named otherwise.
                    m_doc->SetTitle(set.connectedFile());
                    SetStatusLine(Texts::Ready);
                }
            }
        }
    } catch (const DataSourceError &e) {
        set.Close();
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
    // statement's own rows, counted and filled from the recordset.
    auto &set = recordset();
    QVariantList params;
    const QString statement = query.statement(&params);
    m_grid.SetRowCount(1);
    if (!set.Open(statement + QStringLiteral(" ORDER BY NAME"), params)) {
        MessageBoxes::appBox(this, Texts::NoConnection);
        return -1;
    }
    int n = 0;
    if (!set.IsEOF()) {
        n = set.CountRecords();
        if (n == CvantorZARNESet::RecordLimit) {
            MessageBoxes::appBox(this, Texts::RecordLimitReached);
            m_overLimit = true;
            set.Close();
            return 0;
        }
        m_progress->setRange(0, n);
        m_grid.SetRowCount(n + 1);
        set.MoveFirst();
        // Filling a row costs far less than reading the clock.
        ProgressStepper progress(m_progress, ProgressPaintMs, n / 100);
        for (int i = 1; i <= n; ++i) {
            FillRow(i, false);
            set.MoveNext();
            progress.stepTo(i);
        }
    }
    set.Close();
    return n;
}
