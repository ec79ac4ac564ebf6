#include "SearchController.h"

#include "CDlg2.h"
#include "CFdlg.h"
#include "components/CGridCtrl.h"
#include "components/CMyEdit.h"
#include "core/ProgramSession.h"
#include "platform/MessageBoxes.h"
#include "resources/CommandIds.h"
#include "view/ViewAccess.h"
#include "resources/SearchTexts.h"

#include <QApplication>
#include <QLineEdit>

SearchController::SearchController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent), m_session(session), m_view(view), m_quick(new QuickSearchBox(session, view, this))
{
    setObjectName(QStringLiteral("searchController"));
}

SearchController::~SearchController() = default;

bool SearchController::OnCommand(int id)
{
    switch (id) {
    case Cmd::QuickSearchEnter:
        m_quick->onEnter();
        return true;
    case Cmd::Find:
        if (m_session.commandStates.on(CommandStates::Find))
            openFindDialog();
        return true;
    case Cmd::FindInTable:
        runFind();
        return true;
    case Cmd::FindNext:
        findNext();
        return true;
    case Cmd::Filter:
        if (m_session.commandStates.on(CommandStates::Filter))
            runFilterDialog();
        return true;
    case Cmd::FilterShow:
        showFiltered();
        return true;
    default:
        return false;
    }
}

// --- find in the grid ---

CDlg2 *SearchController::findDialog() const
{
    return m_findDialogOpen ? m_findDialog.data() : nullptr;
}

void SearchController::openFindDialog()
{
    if (m_findDialogOpen)
        return;
    m_findDialogOpen = 1;
    if (!m_findDialog) {
        m_findDialog = new CDlg2(m_find, m_view.widget());
        connect(m_findDialog, &CDlg2::closedByUser, this, [this] { m_findDialogOpen = 0; });
    }
    m_findDialog->OnInitDialog();
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void SearchController::findNext()
{
    if (!m_session.commandStates.on(CommandStates::Find))
        return;
    if (m_find.text.isEmpty())
        OnCommand(Cmd::Find);
    else
        runFind();
}

void SearchController::runFind()
{
    if (!m_session.commandStates.on(CommandStates::Find))
        return;
    qsizetype end = m_find.text.size();
    while (end > 0 && m_find.text[end - 1] == QLatin1Char(' '))
        --end;
    m_find.text.truncate(end);
    CGridCtrl &grid = m_view.grid();
    if (m_find.text.isEmpty() || grid.RowCount() < 2 || grid.ColumnCount() < 2)
        return;
    const CCellID found = FindInGrid(grid, m_find);
    if (found.IsValid()) {
        grid.MoveFocusTo(found.row, found.col);
        grid.ScrollToCell(found.row, found.col);
        return;
    }
    // Asked from the find dialog, the answer belongs to it and it keeps the focus.
    CDlg2 *asking = findDialog() && QApplication::activeWindow() == findDialog() ? findDialog() : nullptr;
    MessageBoxes::appBox(asking ? static_cast<QWidget *>(asking) : m_view.widget(),
                         SearchTexts::NothingFound, QMessageBox::Warning);
    if (asking)
        asking->takeBackFocus();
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
    m_view.Loading(FilterQuery(m_filter));
    m_view.CountRefresh();
    m_view.grid().setFocus();
}
