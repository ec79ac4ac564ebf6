#pragma once

#include "DirectoryLoading.h"
#include "FileCommands.h"
#include "HeaderSort.h"
#include "ProgressStepper.h"
#include "RowSelection.h"
#include "StatusLine.h"
#include "ViewAccess.h"
#include "ViewPrinter.h"
#include "components/CGridCtrl.h"
#include "components/CMyEdit.h"
#include "components/CPPToolTip.h"
#include "data/DirectoryRows.h"
#include "platform/CommandTarget.h"
#include "resources/CommandIds.h"

#include <QBasicTimer>
#include <QColor>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class CvantorZARNEDoc;
class DirectoryStore;
class LiveRefresh;
class ProgramSession;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class ShownRows;

// The main view: a strip along the top (quick-search box, record counts, loading
// progress, blank-row counter, banner) over the directory grid. It loads the
// records into the grid, keeps the count label, the selection texts and the
// command states in step, opens another database file, exports and prints the
// grid. The commands of searching, editing and the settings are handled by
// controllers that the main frame makes and adds (see addCommandHandler); they
// reach the view through ViewAccess and its signals.
class CvantorZARNEView : public QWidget, public CommandTarget, public ViewAccess
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 14;

    // statusLine may be null: the texts for it then go nowhere.
    CvantorZARNEView(ProgramSession &session, CvantorZARNEDoc *doc, QWidget *parent, StatusLine *statusLine);
    ~CvantorZARNEView() override;

    void OnInitialUpdate();
    bool OnCommand(int id) override;

    // --- the loading and its parts ---
    int Loading(const DirectoryQuery &query) override;
    // Row `row` as a blank row (`blank`), or as a record row's marker and key cell.
    void FillRow(int row, bool blank);
    void ColumnSetup(const int *widths);
    void DefaultWidths();
    // Shows all records (command 32811).
    void ShowAll();
    // Records put into the grid by the last loading and changed by editing since;
    // -1 after a failed loading.
    int shownRecordCount() const { return m_shownRecordCount; }
    bool lastLoadingOverLimit() const { return m_overLimit; }

    // --- a directory on a server, which other users change too ---
    // The rows shown, kept current while other users change them.
    ShownRows &shownRows() { return *m_shown; }
    // The rows are in use: a command is running, or a box or a menu is open over
    // them; other users' changes wait.
    bool rowsHeld() const;
    // The live refresh of a directory on a server; null for the file.
    LiveRefresh *liveRefresh() const { return m_live; }
    void dataSourceFailed() override;

    // --- rows, counts, selection, status ---
    void CountRefresh() override;
    // The count label and the blank-row counter, nothing else.
    void updateCountLabels();
    void addShownRecords(int delta) override { m_shownRecordCount += delta; }
    void FillBlankRow(int row) override { DirectoryLoading::FillBlankRow(m_grid, row); }
    bool isBlankRow(int row) const override;
    void makeRecordRow(int row) override;
    void setBlankCounterShown(bool shown) override;
    // As the grid keeps a cell's colour (red in the low byte), and as a colour.
    static constexpr quint32 BlankRowColourValue = 0xC58C75;
    static QColor BlankRowColour()
    {
        return QColor(BlankRowColourValue & 0xff, (BlankRowColourValue >> 8) & 0xff, BlankRowColourValue >> 16);
    }
    void SelectionUpdate() override { m_selection.SelectionUpdate(); }
    void SelectRowCells(int row, bool add, bool moveFocus) override { m_selection.SelectRowCells(row, add, moveFocus); }
    void DeselectRowCells(int row) { m_selection.DeselectRowCells(row); }
    bool IsRowFullySelected(int row) const { return m_selection.IsRowFullySelected(row); }
    bool IsRowSelected(int row) const { return m_selection.IsRowSelected(row); }
    int SelectedRowCount() const { return m_selection.SelectedRowCount(); }
    int contextRow() const override { return m_contextRow; }
    void SetStatusLine(const QString &text) override;
    QString statusLine() const override;
    void issueCommand(int id) override;
    // The comparison used when a header click sorts a text column.
    static int CompareTexts(const QString &a, const QString &b) { return HeaderSort::CompareTexts(a, b); }

    // --- the strip ---
    void progressStarted(int range) override;
    void progressStep() override;
    void progressEnded() override;
    bool quickSearchFocused() const override { return m_quickSearchFocus; }
    void setQuickSearchFocused(bool focused) override;
    void setBannerShown(bool shown) override;

    // --- printing ---
    void setShownSubject(const QString &subject) override { m_shownSubject = subject; }
    // The line above the header of every printed page: the directory, today's
    // date, and the search or filter the grid shows.
    QString printTitle() const { return m_printer->printTitle(); }
    void PrintTo(QPrinter *printer) { m_printer->PrintTo(printer); } // the begin, page and end hooks
    bool PreparePrinting() { return m_printer->PreparePrinting(); }  // false: nothing to print
    void OnPrintCommand(int id) { m_printer->OnPrintCommand(id); }

    // --- parts of the view ---
    QWidget *widget() override { return this; }
    CGridCtrl &grid() override { return m_grid; }
    DirectoryStore &store() override;
    ProgramSession &session() const { return m_session; }
    CvantorZARNEDoc *document() const { return m_doc; }
    CMyEdit *quickSearchBox() override { return m_quickSearch; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *blankCounter() const { return m_blankCounter; }
    QLabel *banner() const { return m_banner; }
    QProgressBar *progressBar() const { return m_progress; }
    QMenu *contextMenu() const { return m_contextMenu; }
    CPPToolTip &tooltip() { return m_tooltip; }
    QRect gridGeometry() const;

    // Controllers of other subsystems take the commands the view does not handle
    // itself, in the order added; the view does not own them.
    void addCommandHandler(CommandTarget *handler);

    int timerTicks = 0;
    // The view timer's period, ViewTimerPeriodMs unless changed (tests shorten it
    // so the start-up ticks do not take seconds); restarts a running timer.
    void setTimerPeriod(int ms);
    // Starts the view timer when it is not running: a first connection that
    // failed left it stopped until the directory could be read.
    void startTimerIfStopped();

signals:
    void loaded(int count);
    // At the start of the first update, before anything is loaded.
    void firstUpdateStarting();
    // The first update is over: the first connection and loading were tried.
    void firstUpdateDone();
    // The splash window may go: the view timer's second tick after the start, or
    // a first connection that failed.
    void splashDone();
    // The view timer's fourth tick: the reminder's turn. The timer stands still
    // until the connected slots return.
    void reminderDue();
    // Every tick of the view timer, after the view's own work, with the ticks so
    // far (counted up to 5).
    void ticked(int timerTicks);
    // Every count refresh: what could be undone no longer matches the rows.
    void countsRefreshed();
    // A show-all has loaded every record (there are some).
    void allShown();
    // The view is being taken down: its controls go next.
    void closing();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    friend class ShownRows; // the rights applied again after a reconnection
    void onGridRightClick(int row, int col);
    void layoutStrip();
    void startupDatabaseCheck();
    bool runCommand(int id);
    void startLiveWork();
    void applyRights();

    ProgramSession &m_session;
    CvantorZARNEDoc *m_doc;
    StatusLine *m_statusLine;
    CGridCtrl m_grid;
    RowSelection m_selection;
    CPPToolTip m_tooltip;
    CMyEdit *m_quickSearch = nullptr;
    QLabel *m_countLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_blankCounter = nullptr;
    QLabel *m_banner = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_selectRowAction = nullptr;
    QAction *m_deleteRowAction = nullptr;
    int m_contextRow = 0;
    int m_shownRecordCount = 0;
    bool m_quickSearchFocus = false;
    QBasicTimer m_timer;
    int m_timerPeriodMs = ViewTimerPeriodMs;
    bool m_gridCreated = false;
    bool m_overLimit = false; // the last loading stopped at the record limit
    int m_progressValue = 0;
    int m_progressRange = 0;
    QElapsedTimer m_progressClock;
    std::optional<ProgressStepper> m_progressStepper;
    QList<CommandTarget *> m_handlers;
    HeaderSort m_headerSort;
    std::optional<DirectoryLoading> m_loading; // made with the strip's widgets it shows
    std::optional<FileCommands> m_files;
    std::optional<ViewPrinter> m_printer;
    QString m_shownSubject;
    std::unique_ptr<ShownRows> m_shown;
    int m_commandDepth = 0;
    LiveRefresh *m_live = nullptr;
};
