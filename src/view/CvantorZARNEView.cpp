#include "CvantorZARNEView.h"

#include "DirectoryLoading.h"
#include "LiveRefresh.h"
#include "RowSelection.h"
#include "ShownRows.h"
#include "components/CMyEdit.h"
#include "components/MakeStaticHyperlink.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "platform/ClipboardText.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "resources/CommandIds.h"
#include "resources/Pictures.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"
#include "resources/ViewTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QTimerEvent>

namespace {
// Positions of the strip's controls in dialog units (x, y, width, height).
const QRect QuickSearchRect(4, 3, 180, 12);
const QRect CountLabelRect(193, 5, 119, 8);
const QRect ProgressRect(190, 3, 185, 13);
const QRect BlankCounterRect(324, 5, 64, 8);
// Milliseconds between two steps of a long command's progress bar.
constexpr qint64 CommandProgressPaintMs = 20;
// Milliseconds a long editing command runs before its progress bar appears.
constexpr qint64 CommandProgressDelayMs = 100;
// Milliseconds between two looks whether the server has answered, for a
// command that waits for that.
constexpr int CommandWhileWaitingMs = 50;
} // namespace

CvantorZARNEView::CvantorZARNEView(ProgramSession &session, CvantorZARNEDoc *doc, QWidget *parent,
                                   StatusLine *statusLine)
    : QWidget(parent)
    , m_session(session)
    , m_doc(doc)
    , m_statusLine(statusLine)
    , m_grid(nullptr)
    , m_selection(m_grid, session.commandStates, [this](const QString &text) { SetStatusLine(text); })
    , m_tooltip(this)
    , m_shown(std::make_unique<ShownRows>(*this))
{
    setObjectName(QStringLiteral("mainView"));

    auto *quickSearch = new CMyEdit(this);
    quickSearch->setClearOnEscape(true);
    m_quickSearch = quickSearch;
    m_quickSearch->setObjectName(QStringLiteral("quickSearch"));
    // Names a screen reader says for the controls that show no label of their own.
    m_quickSearch->setAccessibleName(ViewTexts::QuickSearchName);
    ControlId::set(m_quickSearch, Ctl::QuickSearch);
    m_quickSearch->setEnabled(false);

    m_countLabel = new QLabel(Texts::NoDatabaseLink, this);
    m_countLabel->setObjectName(QStringLiteral("recordCount"));
    ControlId::set(m_countLabel, Ctl::RecordCount);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    ControlId::set(m_progress, Ctl::Progress);
    m_progress->hide();

    m_blankCounter = new QLabel(QStringLiteral("0"), this);
    m_blankCounter->setObjectName(QStringLiteral("blankCounter"));
    ControlId::set(m_blankCounter, Ctl::BlankCounter);
    m_blankCounter->hide();
    m_loading.emplace(m_session, *m_doc, m_grid, *m_progress, *m_blankCounter, this);
    makeFileCommands();
    m_printer.emplace(m_grid, *m_doc, this, [this] { return m_shownSubject; });

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setAccessibleName(ViewTexts::BannerName);
    m_banner->setPixmap(Pictures::bitmap(155));
    ControlId::set(m_banner, Ctl::Banner);
    m_banner->hide();

    // The grid's row menu: its first item's text changes with the row it is for.
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("rowMenu"));
    m_selectRowAction = m_contextMenu->addAction(Texts::SelectRowItem);
    m_selectRowAction->setData(Cmd::SelectContextRow);
    m_deleteRowAction = m_contextMenu->addAction(ViewTexts::DeleteRowItem);
    m_deleteRowAction->setData(Cmd::DeleteContextRow);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(ViewTexts::ShowAllItem)->setData(Cmd::ShowAll);
    connect(m_contextMenu, &QMenu::triggered, this, [this](QAction *a) { OnCommand(a->data().toInt()); });

    // Text copied in another program makes Paste available where cut and copy are.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        auto &flags = m_session.commandStates;
        if (flags.on(CommandStates::Copy))
            flags.set(CommandStates::Paste, ClipboardText::available());
    });

    // Code without a window of its own reloads the directory and sends commands
    // through the session.
    connect(&m_session, &ProgramSession::showAllRequested, this, [this] { OnCommand(Cmd::ShowAll); });
    connect(&m_session, &ProgramSession::commandRequested, this, [this](int id) { OnCommand(id); });
    connect(&m_session, &ProgramSession::directoryRequested, this, &CvantorZARNEView::openDirectoryAt);

    auto &st = m_session;
    st.setHelpContext(100);
    st.setUpdateCheckStarted(0);
    st.store = nullptr;
    st.setDatabaseReady(0);
    st.setBlankRowCount(0);
    layoutStrip();
}

CvantorZARNEView::~CvantorZARNEView()
{
    emit closing();
    m_timer.stop();
    auto &st = m_session;
    if (m_gridCreated && m_grid.RowCount() > 0) {
        for (int i = 0; i < SettingsRecord::ColumnCount; ++i)
            st.settings.columnWidth[i] = m_grid.ColumnWidth(i + 1);
        if (!st.settings.write())
            MessageBoxes::appBox(this, Texts::SettingsNotSaved);
    }
    if (st.ownerWindow() == this)
        st.setOwnerWindow(nullptr);
    if (st.store == &m_doc->store())
        st.store = nullptr;
}

DirectoryStore &CvantorZARNEView::store()
{
    return m_doc->store();
}

void CvantorZARNEView::addCommandHandler(CommandTarget *handler)
{
    m_handlers.append(handler);
}

void CvantorZARNEView::OnInitialUpdate()
{
    auto &st = m_session;
    emit firstUpdateStarting();
    st.store = &m_doc->store();
    st.setServerInUse(m_doc->serverAddress());
    m_doc->setDialogParent(this);
    st.settings = SettingsRecord();
    const bool settingsRead = st.settings.read();
    if (settingsRead)
        st.setBannerHidden(st.settings.hideBanner);

    m_grid.CreateGrid(QRect(), this, Ctl::Grid);
    m_grid.setObjectName(QStringLiteral("grid"));
    m_grid.setAccessibleName(ViewTexts::GridName);
    connect(&m_grid, &CGridCtrl::cellSelectionChanging, this, [this](int row, int) {
        if (row >= 1)
            SetStatusLine(ViewTexts::SelectionStarted.arg(row));
    });
    connect(&m_grid, &CGridCtrl::cellSelectionChanged, this, &CvantorZARNEView::SelectionUpdate);
    connect(&m_grid, &CGridCtrl::cellClicked, this, [this](int row, int col) {
        if (col == 0)
            m_selection.clickRowHeader(row);
        SelectionUpdate();
    });
    connect(&m_grid, &CGridCtrl::cellRightClicked, this, &CvantorZARNEView::onGridRightClick);
    // Header-click sorting compares keys made once per sort, not texts.
    connect(&m_grid, &CGridCtrl::sortStarting, this, [this](int col) { m_headerSort.begin(m_grid, col); });
    m_grid.SetCompareFunction([this](const CGridCtrl &g, int col, int a, int b) {
        return m_headerSort.compare(g, col, a, b, [this](int row) { return isBlankRow(row); });
    });
    m_grid.show();
    m_gridCreated = true;
    ColumnSetup(settingsRead ? st.settings.columnWidth.data() : nullptr);
    layoutStrip();

    m_tooltip.Create(this, true);
    if (st.settings.hideBanner == 0)
        m_tooltip.AddTool(m_banner, Texts::BannerTip.arg(Profile::authorSiteAddress()));
    m_tooltip.AddTool(m_countLabel, ViewTexts::CountTip);
    m_tooltip.AddTool(m_quickSearch, ViewTexts::QuickSearchTip);

    // From here on, code without a window of its own shows its boxes over the view.
    st.setOwnerWindow(this);

    // The first connection, the start-up check and the first loading.
    if (connectAndShow())
        m_timer.start(m_timerPeriodMs, this);
    // Where other users write too, their changes are followed as they come.
    if (store().sharedWithOthers())
        startLiveWork();

    // The banner shows unless the settings hide it, and is a link; the quick-search
    // history starts with an empty item.
    m_banner->setVisible(st.bannerHidden() == 0);
    MakeStaticHyperlink(this, Ctl::Banner);
    m_quickSearch->insertItem(m_quickSearch->count(), QString());
    layoutStrip();
    emit firstUpdateDone();
}

bool CvantorZARNEView::connectAndShow()
{
    auto &st = m_session;
    try {
        {
            WaitCursor wait;
            store().connectStore();
        }
        if (store().isConnected()) {
            startupDatabaseCheck();
            ShowAll();
            st.setDatabaseReady(1);
        }
        return true;
    } catch (const DataSourceError &error) {
        emit splashDone();
        // The cause (a file held by another program, missing rights) and the file,
        // so that the user can do something about it.
        MessageBoxes::errorBox(this, Texts::ErrorCaption, ViewTexts::ConnectFailed + error.message());
        st.setTotalRecordCount(-1);
        store().disconnectStore();
        return false;
    }
}

void CvantorZARNEView::openDirectoryAt(const QString &serverUri)
{
    auto &st = m_session;
    // Everything that followed the store in use lets go of it before it goes:
    // its changes, its rows on screen, its blank rows and what could be undone.
    delete m_live;
    m_live = nullptr;
    m_shown->forget();
    m_grid.SetRowCount(1);
    m_shownRecordCount = 0;
    st.setBlankRowCount(0);
    st.setTotalRecordCount(-1);
    st.setDatabaseReady(0);
    m_doc->openStore(serverUri);
    st.store = &m_doc->store();
    st.setServerInUse(m_doc->serverAddress());
    makeFileCommands();
    st.commandStates.setEditingAllowed(true);
    if (!connectAndShow()) {
        // Nothing is shown, and the label says so, as after a first connection
        // that failed.
        CountRefresh();
        m_doc->SetTitle(ViewTexts::NotConnectedTitle);
        st.setOptions(Texts::Unknown, QString());
        SetStatusLine(ViewTexts::NoData);
    } else {
        startTimerIfStopped();
    }
    if (store().sharedWithOthers())
        startLiveWork();
    else
        applyRights();
}

void CvantorZARNEView::makeFileCommands()
{
    m_files.emplace(
        m_session, m_grid, m_doc->store(), this, [this](const QString &text) { SetStatusLine(text); },
        [this] { ShowAll(); });
}

void CvantorZARNEView::startupDatabaseCheck()
{
    // The user chose another file when the default could not be opened: it may
    // take the default's place.
    auto &set = store();
    const QString picked = set.substituteFile();
    if (picked.isEmpty())
        return;
    const bool yes = MessageBoxes::question(this, Texts::AppTitle, ViewTexts::MakeDefaultQuestion, QMessageBox::NoIcon);
    if (!yes) {
        set.adoptSubstitute();
        return;
    }
    const QString target = set.requestedFile();
    set.disconnectStore();
    // Copy beside the target first, so a failed copy never leaves half a file.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    const bool copied = QFile::copy(picked, temp);
    if (copied && (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(temp, target))
        return;
    QFile::remove(temp);
    MessageBoxes::appBox(this, ViewTexts::FileNotSaved);
    // The default stays what it was; the chosen file is used for this run.
    set.setDatabaseFile(picked);
}

bool CvantorZARNEView::OnCommand(int id)
{
    // Other users' changes wait while a command works on the rows, and are taken
    // in once it is over (the command's own writes may have brought some along).
    // A command asked for by code while a statement waits for the server (user
    // input waits by itself) runs once the answer is in.
    if (store().waitingForAnswer()) {
        QTimer::singleShot(CommandWhileWaitingMs, this, [this, id] { OnCommand(id); });
        return true;
    }
    ++m_commandDepth;
    const bool handled = runCommand(id);
    if (--m_commandDepth == 0 && m_live)
        QTimer::singleShot(0, m_live, &LiveRefresh::takeChanges);
    return handled;
}

bool CvantorZARNEView::runCommand(int id)
{
    const int flag = CommandStates::flagForCommand(id);
    auto &flags = m_session.commandStates;
    switch (id) {
    case Cmd::ShowAll: ShowAll(); return true;
    case Cmd::FirstRow:
    case Cmd::PrevRow:
    case Cmd::NextRow:
    case Cmd::LastRow:
        if (flags.on(CommandStates::Flag(flag)))
            m_selection.navigate(id);
        return true;
    case Cmd::SelectAll:
        if (flags.on(CommandStates::Find))
            m_selection.selectAll();
        return true;
    case Cmd::SelectContextRow: m_selection.toggleRow(m_contextRow); return true;
    case Cmd::DefaultWidths: DefaultWidths(); return true;
    case Cmd::Print:
    case Cmd::PrintDirect:
    case Cmd::PrintPreview: OnPrintCommand(id); return true;
    case Cmd::FileOpen: m_files->openDatabase(); return true;
    case Cmd::Export: m_files->exportText(); return true;
    default: break;
    }
    for (CommandTarget *h : std::as_const(m_handlers))
        if (h->OnCommand(id))
            return true;
    return false;
}

void CvantorZARNEView::startLiveWork()
{
    // A record another user holds keeps a statement waiting: the window goes on
    // meanwhile and says why.
    store().setEventsGoOnWhileWaiting(true);
    m_live = new LiveRefresh(store(), *this);
    // A stored cell may have connected again after a loss: the directory is then
    // read again at once, not at the next try. The cells a command stores (a
    // paste, an undo) are followed by one look when the command is over.
    connect(&m_grid, &CGridCtrl::editFinished, m_live, [this] {
        if (m_commandDepth == 0)
            QTimer::singleShot(0, m_live, &LiveRefresh::takeChanges);
    });
    if (store().connectionLost()) {
        m_live->connectionLost();
        return;
    }
    applyRights();
}

void CvantorZARNEView::applyRights()
{
    const bool edit = store().rights().edit;
    m_session.commandStates.setEditingAllowed(edit);
    if (!edit)
        SetStatusLine(ServerTexts::ReadOnly);
}

void CvantorZARNEView::setQuickSearchFocused(bool focused)
{
    m_quickSearchFocus = focused;
    m_session.commandStates.setTextFocus(focused);
}

bool CvantorZARNEView::rowsHeld() const
{
    return m_commandDepth > 0 || m_doc->store().waitingForAnswer() || QApplication::activeModalWidget()
           || QApplication::activePopupWidget();
}

void CvantorZARNEView::dataSourceFailed()
{
    if (m_live && store().connectionLost())
        m_live->connectionLost();
}

void CvantorZARNEView::SetStatusLine(const QString &text)
{
    if (m_statusLine)
        m_statusLine->SetStatusLine(text);
}

QString CvantorZARNEView::statusLine() const
{
    return m_statusLine ? m_statusLine->statusLine() : QString();
}

void CvantorZARNEView::issueCommand(int id)
{
    // Through the frame, which also brings the menus and buttons up to date.
    if (CommandTarget *frame = ControlId::targetFor(parentWidget()))
        frame->OnCommand(id);
    else
        OnCommand(id);
}

void CvantorZARNEView::setBannerShown(bool shown)
{
    if (shown) {
        m_tooltip.AddTool(m_banner, Texts::BannerTip.arg(Profile::authorSiteAddress()));
        m_banner->show();
    } else {
        m_tooltip.RemoveTool(m_banner);
        m_banner->hide();
    }
    // The top strip is laid out again for the banner's new place.
    layoutStrip();
}

void CvantorZARNEView::progressStarted(int range)
{
    // A command over before an eye could follow the bar shows none: the bar
    // appears once the command has run for a moment.
    m_progressValue = 0;
    m_progressRange = range;
    m_progressClock.start();
    m_progressStepper.reset();
}

void CvantorZARNEView::progressStep()
{
    ++m_progressValue;
    if (m_progressStepper) {
        m_progressStepper->stepTo(m_progressValue);
        return;
    }
    if (!m_progressClock.isValid() || m_progressClock.elapsed() < CommandProgressDelayMs)
        return;
    if (m_session.blankRowCount() > 0)
        m_blankCounter->hide();
    m_progress->setRange(0, m_progressRange);
    m_progress->setValue(m_progressValue);
    m_progress->show();
    m_progress->repaint();
    m_progressStepper.emplace(m_progress, CommandProgressPaintMs);
}

void CvantorZARNEView::progressEnded()
{
    m_progressClock.invalidate();
    if (!m_progressStepper)
        return;
    m_progressStepper.reset();
    m_progress->hide();
    if (m_session.blankRowCount() > 0)
        m_blankCounter->show();
}

QRect CvantorZARNEView::gridGeometry() const
{
    return m_grid.geometry();
}

void CvantorZARNEView::layoutStrip()
{
    auto rectFor = [this](QWidget *w, const QRect &dlu) {
        QRect r = DialogUnits::toPixels(this, dlu);
        r.setHeight(qMax(r.height(), w->sizeHint().height()));
        return r;
    };
    m_quickSearch->setGeometry(rectFor(m_quickSearch, QuickSearchRect));
    m_progress->setGeometry(rectFor(m_progress, ProgressRect));
    // The texts may need more room than the form gives them in this font: the
    // counts take what they need, and the blank-row counter moves along after them.
    // Each gets its place in one step: a label put at the form's width and widened
    // again would be repainted with what lies under it on every count.
    QRect count = rectFor(m_countLabel, CountLabelRect);
    count.setWidth(qMax(count.width(), m_countLabel->sizeHint().width()));
    m_countLabel->setGeometry(count);
    const int gap = DialogUnits::toPixelsX(this, 4);
    QRect blank = rectFor(m_blankCounter, BlankCounterRect);
    blank.moveLeft(qMax(blank.x(), count.right() + 1 + gap));
    blank.setWidth(qMax(blank.width(), m_blankCounter->sizeHint().width()));
    m_blankCounter->setGeometry(blank);

    if (!m_gridCreated)
        return;
    const int cx = width();
    const int cy = height();
    int top;
    if (cx > 755 || m_session.bannerHidden()) {
        top = 30;
        m_banner->move(cx - 170, 2);
    } else {
        top = 58;
        m_banner->move(5, 29);
    }
    // A widget that moves or changes size is repainted by the toolkit; one that
    // stays where it was has nothing new to show here, so nothing is asked for
    // (a count that changes would otherwise repaint the whole grid, its scroll
    // bars and headers with it).
    m_banner->resize(163, 26);
    m_grid.setGeometry(QRect(QPoint(1, top), QPoint(cx - 1 - 1, cy + 4 - 1)));
}

void CvantorZARNEView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutStrip();
}

void CvantorZARNEView::setTimerPeriod(int ms)
{
    m_timerPeriodMs = ms;
    if (m_timer.isActive())
        m_timer.start(m_timerPeriodMs, this);
}

void CvantorZARNEView::startTimerIfStopped()
{
    if (!m_timer.isActive())
        m_timer.start(m_timerPeriodMs, this);
}

void CvantorZARNEView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // The splash, the reminder and the update check wait for a statement's
    // answer: the next tick comes soon.
    if (store().waitingForAnswer())
        return;
    if (timerTicks <= 4)
        ++timerTicks;
    if (timerTicks >= 2)
        emit splashDone();
    if (timerTicks == 4) {
        m_timer.stop();
        emit reminderDue();
        m_timer.start(m_timerPeriodMs, this);
    }
    emit ticked(timerTicks);
}

void CvantorZARNEView::ShowAll()
{
    auto &st = m_session;
    SetStatusLine(ViewTexts::PreparingData);
    st.setTotalRecordCount(Loading(DirectoryQuery()));
    CountRefresh();
    if (st.totalRecordCount() < 0) {
        m_doc->SetTitle(ViewTexts::NotConnectedTitle);
        st.setLocalBaseVersion(Texts::Unknown);
        st.setDatabaseReady(0);
        // Rows that stayed in the grid are shown, not written to.
        const QString readOnly = store().rights().readOnlyReason;
        SetStatusLine(readOnly.isEmpty() ? ViewTexts::NoData : readOnly);
        return;
    }
    // While the server is away the rows kept answered, which the status line says.
    SetStatusLine(store().connectionLost() ? ServerTexts::ShownWhileAway
                                           : Texts::RecordsShown.arg(m_shownRecordCount).arg(st.totalRecordCount()));
    if (st.totalRecordCount() == 0) {
        // A table over the record limit is not empty: the limit has been reported.
        if (!m_overLimit)
            MessageBoxes::appBox(this, ViewTexts::NoRecords, QMessageBox::Information);
    } else {
        // The quick search keeps what was searched in its history and empties its box.
        emit allShown();
        m_grid.setFocus();
    }
    st.setDatabaseReady(1);
}

// --- rows, counts and the context menu ---

void CvantorZARNEView::CountRefresh()
{
    auto &st = m_session;
    updateCountLabels();

    auto &flags = st.commandStates;
    // The flags are worked out afresh, and the commands follow once.
    const CommandStates::Batch batch(flags);
    flags.clearAll();
    emit countsRefreshed();
    if (m_shownRecordCount > 0) {
        flags.set(CommandStates::Print, true);
        flags.set(CommandStates::PrintPreview, true);
        flags.set(CommandStates::Find, true);
        flags.set(CommandStates::Export, true);
    }
    // A table over the record limit shows nothing and takes no new records either.
    if (!m_overLimit && st.totalRecordCount() >= 0 && st.totalRecordCount() <= 32766) {
        flags.set(CommandStates::AddRows, true);
        flags.set(CommandStates::Filter, st.totalRecordCount() > 0);
        m_quickSearch->setEnabled(st.totalRecordCount() > 0);
    } else {
        m_quickSearch->setEnabled(false);
    }
}

void CvantorZARNEView::updateCountLabels()
{
    auto &st = m_session;
    if (st.totalRecordCount() < 0)
        m_countLabel->setText(Texts::NoDatabaseLink);
    else
        m_countLabel->setText(Texts::RecordsShown.arg(m_shownRecordCount).arg(st.totalRecordCount()));

    if (st.blankRowCount() > 0) {
        m_blankCounter->setText(ViewTexts::BlankRows.arg(st.blankRowCount()));
        setBlankCounterShown(true);
    } else {
        setBlankCounterShown(false);
    }
    layoutStrip();
}

void CvantorZARNEView::setBlankCounterShown(bool shown)
{
    m_blankCounter->setVisible(shown);
    if (shown)
        m_tooltip.AddTool(m_blankCounter, Texts::BlankCounterTip);
    else
        m_tooltip.RemoveTool(m_blankCounter);
}

// A blank row is told by its colour, which its cells keep until it is stored.
bool CvantorZARNEView::isBlankRow(int row) const
{
    return m_grid.CellBackground(row, 1) == BlankRowColour();
}

void CvantorZARNEView::makeRecordRow(int row)
{
    if (!isBlankRow(row))
        return;
    for (int c = 0; c < m_grid.ColumnCount(); ++c)
        if (m_grid.CellBackground(row, c) == BlankRowColour())
            m_grid.SetCellBackground(row, c, QColor());
}

void CvantorZARNEView::onGridRightClick(int row, int col)
{
    m_contextRow = row;
    if (row >= 1) {
        // A user who may only read the directory deletes nothing.
        m_deleteRowAction->setEnabled(m_session.commandStates.editingAllowed());
        m_selectRowAction->setEnabled(true);
        const bool full = IsRowFullySelected(row);
        if (SelectedRowCount() > 0 && RowSelection::ctrlHeld())
            m_selectRowAction->setText(full ? ViewTexts::RemoveFromSelection : ViewTexts::AddToSelection);
        else
            // The first letter of "Cнять" is a Latin C, as the program has always shown it.
            m_selectRowAction->setText(full ? ViewTexts::DeselectRowItem : Texts::SelectRowItem);
        if (col >= 2)
            SetStatusLine(ViewTexts::RowAndColumn.arg(row).arg(col - 1));
        else if (col == 0)
            SetStatusLine(ViewTexts::RowAndHeader.arg(row));
        else
            SetStatusLine(QString());
    } else {
        m_selectRowAction->setEnabled(false);
        m_deleteRowAction->setEnabled(false);
    }
    // At the pointer, right-aligned to it.
    const QPoint at = QCursor::pos();
    m_contextMenu->popup(at - QPoint(m_contextMenu->sizeHint().width(), 0));
}

// --- the loading ---

void CvantorZARNEView::ColumnSetup(const int *widths)
{
    DirectoryLoading::ColumnSetup(m_grid, widths);
}

void CvantorZARNEView::FillRow(int row, bool blank)
{
    if (blank) {
        DirectoryLoading::FillBlankRow(m_grid, row);
        return;
    }
    m_grid.SetCellImage(row, 0, 0);
    m_grid.SetCellReadOnly(row, 1, true);
}

void CvantorZARNEView::DefaultWidths()
{
    DirectoryLoading::DefaultWidths(m_grid);
}

int CvantorZARNEView::Loading(const DirectoryQuery &query)
{
    WaitCursor wait;
    m_shown->forget();
    const DirectoryLoading::Result result = m_loading->load(query);
    m_overLimit = result.overLimit;
    // Where other users write, their changes are brought in by answering this
    // query again.
    if (result.fromMemory && store().sharedWithOthers())
        m_shown->rememberAnswer(query, store().directory(), result.answer);
    // While the server is away the answer came from the rows kept.
    if (result.shown && result.records >= 0)
        SetStatusLine(store().connectionLost() ? ServerTexts::ShownWhileAway : Texts::Ready);
    m_shownRecordCount = result.records;
    // Every loading finds out afresh whether the directory may be written to
    // (the options of a file may be unreadable, a server may refuse).
    m_session.commandStates.setEditingAllowed(store().rights().edit);
    emit loaded(result.records);
    return result.records;
}
