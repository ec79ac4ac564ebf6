#pragma once

#include "FindInTable.h"
#include "QuickSearchBox.h"
#include "RecordFilter.h"
#include "platform/CommandTarget.h"

#include <QObject>
#include <QPointer>

class CDlg2;
class CGridCtrl;
class ProgramSession;
class QWidget;
class ViewAccess;

// Finding records in the main view: the quick-search box (a collaborator of its
// own), the find dialog and find-next, the filter dialog and its query. The view hands
// it the commands it does not handle itself.
class SearchController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int MaxQuickSearchLength = QuickSearchBox::MaxLength;

    SearchController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~SearchController() override;

    bool OnCommand(int id) override;

    // The quick-search box (see QuickSearchBox).
    QuickSearchBox &quickSearch() { return *m_quick; }
    void QuickSearch(const QString &text) { m_quick->QuickSearch(text); }
    bool ReadSearchText() { return m_quick->ReadSearchText(); }
    QString searchText() const { return m_quick->searchText(); }
    void AddToHistory(const QString &text) { m_quick->AddToHistory(text); }
    void onAllShown() { m_quick->onAllShown(); }
    void onViewClosing() { m_quick->onViewClosing(); }

    // The find dialog while it is open, else null.
    CDlg2 *findDialog() const;
    const FindOptions &findOptions() const { return m_find; }
    // The texts of the filter fields, kept for the whole run.
    FilterFields &filterFields() { return m_filter; }

private:
    void openFindDialog();
    // Find-next; `reverse` searches against the stored direction this once.
    void findNext(bool reverse);
    void runFind(bool reverse = false);
    static void centreRow(CGridCtrl &grid, int row, int col);

    void runFilterDialog();
    void showFiltered();

    ProgramSession &m_session;
    ViewAccess &m_view;
    QuickSearchBox *m_quick;
    FindOptions m_find;
    int m_findDialogOpen = 0;
    QPointer<CDlg2> m_findDialog;
    FilterFields m_filter;
};
