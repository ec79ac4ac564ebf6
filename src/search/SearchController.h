#pragma once

#include "FindInTable.h"
#include "RecordFilter.h"
#include "platform/CommandTarget.h"

#include <QObject>
#include <QPointer>

class CDlg2;
class CvantorZARNEView;
class ProgramSession;
class QWidget;

// Finding records in the main view: the quick-search box and its history, the
// find dialog and find-next, the filter dialog and its statement, opening another
// database and the text export. The view hands it every command it does not handle
// itself.
class SearchController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    explicit SearchController(CvantorZARNEView *view);
    ~SearchController() override;

    bool OnCommand(int id) override;

    // The quick search: the records whose name begins with text (all for an empty
    // text) replace the grid. Does nothing until the database is ready.
    void QuickSearch(const QString &text);
    // Reads the quick-search box into the view's search text; a text over the
    // limit is reported, and still used. False when it was over the limit.
    bool ReadSearchText();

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
    void findNext();
    void runFind();

    void runFilterDialog();
    void showFiltered();

    void openDatabase();
    void exportText();

    CvantorZARNEView *m_view;
    ProgramSession &m_session;
    // The box and its list window, kept here: focus changes are reported also while
    // the view is being taken down.
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_boxList;
    FindOptions m_find;
    int m_findDialogOpen = 0;
    QPointer<CDlg2> m_findDialog;
    FilterFields m_filter;
};
