#pragma once

#include "FindInTable.h"
#include "RecordFilter.h"
#include "platform/CommandTarget.h"

#include <QObject>
#include <QPointer>

class CDlg2;
class CGridCtrl;
class ProgramSession;
class QWidget;
class ViewAccess;

// Finding records in the main view: the quick-search box and its history, the
// find dialog and find-next, the filter dialog and its statement. The view hands
// it the commands it does not handle itself.
class SearchController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int MaxQuickSearchLength = 45;

    SearchController(ProgramSession &session, ViewAccess &view, QObject *parent);
    ~SearchController() override;

    bool OnCommand(int id) override;

    // The quick search: the records whose name begins with text (all for an empty
    // text) replace the grid. Does nothing until the database is ready.
    void QuickSearch(const QString &text);
    // Reads the quick-search box into the search text; a text over the limit is
    // reported, and still used. False when it was over the limit.
    bool ReadSearchText();
    // The text of the last quick search from the box, until a show-all takes it
    // into the history.
    QString searchText() const { return m_searchText; }
    // Adds a text to the quick-search history unless it is empty or there already.
    void AddToHistory(const QString &text);
    // A show-all has loaded every record: the searched text goes into the history
    // and the box is emptied.
    void onAllShown();
    // The view is being taken down: focus changes mean nothing any more.
    void onViewClosing();

    // The find dialog while it is open, else null.
    CDlg2 *findDialog() const;
    const FindOptions &findOptions() const { return m_find; }
    // The texts of the filter fields, kept for the whole run.
    FilterFields &filterFields() { return m_filter; }

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    // The clipboard commands while the box has the focus, and after it lost it.
    void boxFocusChanged(bool focused);
    bool isInQuickSearchBox(const QWidget *w) const;
    void onQuickSearchEdited();
    void onQuickSearchEnter();
    void onQuickSearchPicked(int index);

    void openFindDialog();
    // Find-next; `reverse` searches against the stored direction this once.
    void findNext(bool reverse);
    void runFind(bool reverse = false);
    static void centreRow(CGridCtrl &grid, int row, int col);

    void runFilterDialog();
    void showFiltered();

    ProgramSession &m_session;
    ViewAccess &m_view;
    bool m_viewClosing = false;
    QString m_searchText;
    // The box and its list window, kept here: focus changes are reported also while
    // the view is being taken down.
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_boxList;
    FindOptions m_find;
    int m_findDialogOpen = 0;
    QPointer<CDlg2> m_findDialog;
    FilterFields m_filter;
};
