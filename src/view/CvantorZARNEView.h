#pragma once

#include "components/CGridCtrl.h"
#include "components/CPPToolTip.h"
#include "platform/CommandTarget.h"

#include <QBasicTimer>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <vector>

class CMainFrame;
class ProgramSession;
class EditController;
class SearchController;
class CvantorZARNEDoc;
class CvantorZARNESet;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;

// The main view: a strip along the top (quick-search box, record counts, loading
// progress, blank-row counter, banner) over the directory grid. It loads the
// records into the grid, keeps the count label, the selection texts and the
// command states in step, and prints the grid. The commands of searching and
// editing are handled by the controllers the view owns (see addCommandHandler).
class CvantorZARNEView : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 14;
    static constexpr int MaxQuickSearchLength = 45;

    CvantorZARNEView(ProgramSession &session, CvantorZARNEDoc *doc, CMainFrame *frame);
    ~CvantorZARNEView() override;

    void OnInitialUpdate();
    bool OnCommand(int id) override;

    // --- the loading and its parts ---
    // Replaces the grid with the records of a "SELECT * FROM ZARNE ..." statement
    // (without an ordering; '?' take params) and returns their number: -1 on
    // failure, 0 over the record limit.
    int Loading(const QString &statement, const QVariantList &params = {});
    // Fills one grid row from the recordset's current record, or as a blank row.
    void FillRow(int row, bool blank);
    void ColumnSetup(const int *widths);
    void DefaultWidths();
    // Shows all records (command 32811).
    void ShowAll();
    // Adds a text to the quick-search history unless it is empty or there already.
    void AddToHistory(const QString &text);

    // --- counts, selection, status ---
    void CountRefresh();
    void SelectionUpdate();
    void SelectRowCells(int row, bool add, bool moveFocus);
    void DeselectRowCells(int row);
    bool IsRowFullySelected(int row) const;
    bool IsRowSelected(int row) const;
    int SelectedRowCount() const;
    void SetStatusLine(const QString &text);
    QString statusLine() const;
    // The comparison used when a header click sorts a text column.
    static int CompareTexts(const QString &a, const QString &b);
    // The same comparison on keys made by SortKey.
    static QByteArray SortKey(const QString &text);
    static QByteArray SortKey(QByteArrayView utf8);
    static int CompareSortKeys(const QByteArray &a, const QByteArray &b);

    // --- printing ---
    void PrintTo(QPrinter *printer); // the begin, page and end hooks
    bool PreparePrinting();          // false: nothing to print
    void OnPrintCommand(int id);

    // --- parts of the view that other subsystems use ---
    CGridCtrl &grid() { return m_grid; }
    ProgramSession &session() const { return m_session; }
    CvantorZARNEDoc *document() const { return m_doc; }
    CMainFrame *frame() const { return m_frame; }
    CvantorZARNESet &recordset();
    QComboBox *quickSearchBox() const { return m_quickSearch; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *blankCounter() const { return m_blankCounter; }
    QLabel *banner() const { return m_banner; }
    QProgressBar *progressBar() const { return m_progress; }
    QMenu *contextMenu() const { return m_contextMenu; }
    CPPToolTip &tooltip() { return m_tooltip; }
    int contextRow() const { return m_contextRow; }
    QRect gridGeometry() const;
    SearchController *searchController() const { return m_search; }
    EditController *editController() const { return m_editing; }
    bool lastLoadingOverLimit() const { return m_overLimit; }

    // Controllers of other subsystems take the commands the view does not handle
    // itself, in the order added; the view does not own them.
    void addCommandHandler(CommandTarget *handler);
    // Edit notifications of the grid, answered by the editing controller.
    std::function<int(int row, int col)> onBeginEdit;
    std::function<int(int row, int col)> onEndEdit;
    // Called by every count refresh to empty the undo and redo histories.
    std::function<void()> clearEditHistories;
    // The view timer's reminder step.
    std::function<void()> onReminderTick;
    // Closing the splash window.
    std::function<void()> closeSplash;
    // Called at the start of the first update, before anything is loaded: the
    // splash window opens there.
    std::function<void()> onFirstUpdate;

    // Records put into the grid by the last loading; -1 after a failed loading.
    int shownRecordCount = 0;
    int batchEditActive = 0;
    int quickSearchFocus = 0;
    QString editStartText;
    QString searchText;
    int timerTicks = 0;

signals:
    void loaded(int count);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int onGridNotify(int code, int row, int col);
    void onGridClick(int row, int col);
    void onGridRightClick(int row, int col);
    void toggleContextRow();
    void navigate(int id);
    void selectAll();
    void layoutStrip();
    void startupDatabaseCheck();
    int firstSelectedRow() const;
    const QByteArray &sortKeyOf(int row);

    ProgramSession &m_session;
    CvantorZARNEDoc *m_doc;
    CMainFrame *m_frame;
    CGridCtrl m_grid;
    CPPToolTip m_tooltip;
    QComboBox *m_quickSearch = nullptr;
    QLabel *m_countLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_blankCounter = nullptr;
    QLabel *m_banner = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_selectRowAction = nullptr;
    QAction *m_deleteRowAction = nullptr;
    int m_contextRow = 0;
    QBasicTimer m_timer;
    bool m_gridCreated = false;
    bool m_overLimit = false; // the last loading stopped at the record limit
    QList<CommandTarget *> m_handlers;
    std::vector<QByteArray> m_sortKeys;
    std::vector<bool> m_sortKeyMade;
    int m_sortKeyColumn = -1;
    SearchController *m_search = nullptr;
    EditController *m_editing = nullptr;
};
