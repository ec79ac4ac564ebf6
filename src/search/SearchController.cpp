/*
 * Routes command ids to the quick search, the find and the filter. The find options and the filter
 * texts are members here, handed to the dialogs when these are built, so find-next and the filter
 * query can work without an open dialog. A find reads m_find, asks FindInGrid for a cell and moves
 * the grid's focus there, which is also where the next find starts. A filter run turns m_filter
 * into a query, loads it and refreshes the counts.
 */
#include "SearchController.h"

#include "CDlg2.h"
#include "CFdlg.h"
#include "components/CGridCtrl.h"
#include "components/CMyEdit.h"
#include "core/ProgramSession.h"
#include "platform/MessageBoxes.h"
#include "resources/CommandIds.h"
#include "resources/SearchTexts.h"
#include "resources/WindowTexts.h"
#include "view/ViewAccess.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

SearchController::SearchController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
    , m_quick(new QuickSearchBox(session, view, this))
{
    setObjectName(QStringLiteral("searchController"));
}

SearchController::~SearchController() = default;

// True means that the id belongs here, even when its command state is off and nothing was done;
// false leaves the id to the caller.
bool SearchController::OnCommand(int id)
{
    switch (id) {
    case Cmd::QuickSearchEnter: m_quick->onEnter(); return true;
    case Cmd::Find:
        if (m_session.commandStates.on(CommandStates::Find))
            openFindDialog();
        return true;
    case Cmd::FindInTable: runFind(); return true;
    case Cmd::FindNext: findNext(false); return true;
    case Cmd::FindPrevious: findNext(true); return true;
    case Cmd::Filter:
        if (m_session.commandStates.on(CommandStates::Filter))
            runFilterDialog();
        return true;
    case Cmd::FilterShow: showFiltered(); return true;
    default: return false;
    }
}

// --- find in the grid ---

CDlg2 *SearchController::findDialog() const
{
    // The dialog object outlives its closing, so the flag and not the pointer tells whether it is
    // open.
    return m_findDialogOpen ? m_findDialog.data() : nullptr;
}

void SearchController::openFindDialog()
{
    if (m_findDialogOpen)
        return;
    m_findDialogOpen = 1;
    // Built once and then reused. The connection is made along with the object, so opening it
    // again does not add a second one, while OnInitDialog runs at each opening.
    if (!m_findDialog) {
        m_findDialog = new CDlg2(m_find, m_view.widget());
        connect(m_findDialog, &CDlg2::closedByUser, this, [this] { m_findDialogOpen = 0; });
    }
    m_findDialog->OnInitDialog();
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void SearchController::findNext(bool reverse)
{
    if (!m_session.commandStates.on(CommandStates::Find))
        return;
    // With nothing to look for yet, find-next opens the find dialog instead.
    if (m_find.text.isEmpty())
        OnCommand(Cmd::Find);
    else
        runFind(reverse);
}

void SearchController::runFind(bool reverse)
{
    if (!m_session.commandStates.on(CommandStates::Find))
        return;
    qsizetype end = m_find.text.size();
    while (end > 0 && m_find.text[end - 1] == QLatin1Char(' '))
        --end;
    // The stored text itself is shortened, so "Иванов  " stays "Иванов" for later finds too. A
    // text of spaces alone becomes empty and ends the find without a message; leading spaces are
    // kept.
    m_find.text.truncate(end);
    CGridCtrl &grid = m_view.grid();
    if (m_find.text.isEmpty() || grid.RowCount() < 2 || grid.ColumnCount() < 2)
        return;
    FindOptions options = m_find;
    // Turns the direction in the copy; m_find keeps its own for the next find.
    if (reverse)
        options.forward = options.forward ? 0 : 1;
    const CCellID found = FindInGrid(grid, options);
    if (found.IsValid()) {
        // Has to be measured before the focus moves and the grid scrolls, or the cell would count
        // as in view every time. A cell that is partly cut off counts as out of view.
        const bool wasInView = grid.viewport()->rect().contains(grid.CellRect(found.row, found.col));
        grid.MoveFocusTo(found.row, found.col);
        grid.ScrollToCell(found.row, found.col);
        if (!wasInView)
            centreRow(grid, found.row, found.col);
        return;
    }
    // Asked from the find dialog, the answer belongs to it and it keeps the focus.
    CDlg2 *asking = findDialog() && QApplication::activeWindow() == findDialog() ? findDialog() : nullptr;
    MessageBoxes::appBox(asking ? static_cast<QWidget *>(asking) : m_view.widget(), SearchTexts::NothingFound,
                         QMessageBox::Warning);
    if (asking)
        asking->takeBackFocus();
}

void SearchController::centreRow(CGridCtrl &grid, int row, int col)
{
    // A cell scrolled only just into view sits on the edge of the grid, where the
    // eye does not look: a found cell that was out of view comes to the middle
    // rows, and the columns stay where they are.
    const QRect cell = grid.CellRect(row, col);
    // A row without height has no middle to go to, and the row-wise branch divides by the height.
    if (cell.height() <= 0)
        return;
    // Positive when the cell lies below the middle. With its centre at 500 in a viewport 400 high
    // the offset is 300: the bar moves by 300 when it counts pixels, or by 15 when it counts rows
    // of 20 pixels.
    const int offset = cell.center().y() - grid.viewport()->height() / 2;
    QScrollBar *bar = grid.verticalScrollBar();
    if (grid.verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
        bar->setValue(bar->value() + offset);
    else
        bar->setValue(bar->value() + int(std::lround(double(offset) / cell.height())));
}

// --- the record filter ---

void SearchController::runFilterDialog()
{
    CFdlg dialog(m_filter, m_session, m_view.widget());
    dialog.exec();
}

void SearchController::showFiltered()
{
    if (!m_session.commandStates.on(CommandStates::Filter))
        return;
    // Describes the filter for the subject line in table order, such as "Кафедра «Физика», Степень
    // «доцент»". Both places are filled by one arg call, so a "%2" typed into a field is not taken
    // for a placeholder.
    QStringList used;
    for (int i = 0; i < FilterFieldCount; ++i)
        if (!m_filter[size_t(i)].isEmpty())
            used << QStringLiteral("%1 «%2»").arg(QString::fromUtf8(FilterFieldTable[size_t(i)].label),
                                                  m_filter[size_t(i)]);
    m_view.setShownSubject(used.isEmpty() ? QString() : WindowTexts::PrintFilter.arg(used.join(QStringLiteral(", "))));
    m_view.Loading(FilterQuery(m_filter));
    m_view.CountRefresh();
    m_view.grid().setFocus();
}
