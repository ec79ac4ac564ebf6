#pragma once

#include <QString>
#include <QVariantList>

class CGridCtrl;
class CMyEdit;
class DirectoryStore;
class QWidget;
struct DirectoryQuery;

// What the controllers of searching, editing and the settings may use of the main
// view: its grid and the directory's store, the status line, the loading and the counts, the
// rows and the selection, and the few controls of its top strip they drive. The
// view implements it; the controllers see nothing else of it.
class ViewAccess
{
public:
    // The view itself: the owner of the boxes and dialogs the controllers show.
    virtual QWidget *widget() = 0;
    virtual CGridCtrl &grid() = 0;
    virtual DirectoryStore &store() = 0;

    virtual void SetStatusLine(const QString &text) = 0;
    virtual QString statusLine() const = 0;
    // Runs a command as its menu item would: through the main frame when there is one.
    virtual void issueCommand(int id) = 0;

    // Replaces the grid with the records the query selects, in the order of NAME,
    // and returns their number: -1 on failure, 0 over the record limit.
    virtual int Loading(const DirectoryQuery &query) = 0;
    // The count label, the blank-row counter and the command states after the
    // number of rows changed; the undo and redo histories are emptied.
    virtual void CountRefresh() = 0;
    // Records added to or taken from the grid by editing.
    virtual void addShownRecords(int delta) = 0;

    // A new blank row, through which a record is entered, at `row`; a blank row that
    // is stored becomes a record row.
    virtual void FillBlankRow(int row) = 0;
    virtual bool isBlankRow(int row) const = 0;
    virtual void makeRecordRow(int row) = 0;
    virtual void setBlankCounterShown(bool shown) = 0;

    virtual void SelectRowCells(int row, bool add, bool moveFocus) = 0;
    // The command states and the status line after the selection changed.
    virtual void SelectionUpdate() = 0;
    // The row the grid's context menu was opened on.
    virtual int contextRow() const = 0;

    // The progress bar, standing in the blank-row counter's place while a long
    // command runs `range` steps.
    virtual void progressStarted(int range) = 0;
    virtual void progressStep() = 0;
    virtual void progressEnded() = 0;

    virtual CMyEdit *quickSearchBox() = 0;
    // The quick-search box has the focus: the clipboard commands work on its text.
    virtual bool quickSearchFocused() const = 0;
    virtual void setQuickSearchFocused(bool focused) = 0;

    // Shows or hides the banner in the top strip, with its tip, and lays the strip out.
    virtual void setBannerShown(bool shown) = 0;

    // A data-source error has been reported: when it was the server's connection
    // breaking, the view says so and tries to connect again.
    virtual void dataSourceFailed() = 0;

protected:
    ~ViewAccess() = default;
};
