// The loading: every show-all, quick search and filter replaces the whole grid
// with the records of one statement through here.
#include "CvantorZARNEView.h"

#include "ProgressStepper.h"

#include "core/ProgramSession.h"
#include "core/CvantorZARNEDoc.h"
#include "data/CvantorZARNESet.h"
#include "data/DataSourceError.h"
#include "platform/MessageBoxes.h"
#include "platform/WaitCursor.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"

#include <QApplication>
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

int CvantorZARNEView::Loading(const QString &statement, const QVariantList &params)
{
    WaitCursor wait;
    auto &st = m_session;
    auto &set = recordset();
    int n = 0;
    m_overLimit = false;
    m_grid.SetRowCount(1);
    st.blankRowCount = 0;

    try {
        if (set.IsConnectionOpen())
            set.CloseConnection();
        if (!set.Open(statement + QStringLiteral(" ORDER BY NAME"), params)) {
            MessageBoxes::appBox(this, Texts::NoConnection);
            n = -1;
        } else {
            set.basePath = set.GetDatabaseName();
            m_blankCounter->hide();
            m_progress->setRange(0, 1);
            m_progress->setValue(0);
            m_progress->show();
            m_progress->repaint();
            bool overLimit = false;
            if (!set.IsEOF()) {
                n = set.CountRecords();
                if (n == CvantorZARNESet::RecordLimit) {
                    MessageBoxes::appBox(this, QStringLiteral("Достигнут предел числа записей!"));
                    m_overLimit = true;
                    set.Close();
                    n = 0;
                    overLimit = true;
                } else {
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
            }
            if (!overLimit) {
                set.Close();
                set.bindingSwitch = 2;
                set.Open(QStringLiteral("SELECT * FROM OPTIONS"));
                const QString version = set.textByName("VERSION");
                const QString thanks = set.textByName("THANKS");
                st.localBaseVersion = version;
                st.thanksText = thanks;
                set.Close();
                set.fieldCount = CvantorZARNESet::FieldCount;
                set.bindingSwitch = 1;
                // The file itself: the same as the name + ".mdb", also for a file named otherwise.
                m_doc->SetTitle(set.connectedFile());
                SetStatusLine(Texts::Ready);
            }
        }
    } catch (const DataSourceError &e) {
        set.Close();
        set.fieldCount = CvantorZARNESet::FieldCount;
        set.bindingSwitch = 1;
        MessageBoxes::appBox(this, e.message(), QMessageBox::Critical);
        n = -1;
    }
    m_progress->hide();
    m_grid.Refresh();
    m_shownRecordCount = n;
    emit loaded(n);
    return n;
}
