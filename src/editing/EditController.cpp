#include "EditController.h"

#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "components/CMyEdit.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/WriteTransaction.h"
#include "platform/ClipboardText.h"
#include "platform/MessageBoxes.h"
#include "resources/CommandIds.h"
#include "resources/EditTexts.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <array>

using namespace EditSupport;

namespace {

QLineEdit *quickSearchEdit(ViewAccess &view)
{
    QComboBox *box = view.quickSearchBox();
    return box ? box->lineEdit() : nullptr;
}

} // namespace

EditController::EditController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
    , m_commit(session, view, m_group, m_history)
    , m_blankRows(session, view)
{
    CGridCtrl &grid = view.grid();
    connect(&grid, &CGridCtrl::editStarting, this, [this](int row, int col, bool *refuse) {
        if (m_commit.editRefused())
            *refuse = true;
        else
            m_commit.BeginEdit(row, col);
    });
    connect(&grid, &CGridCtrl::editFinished, this, [this](int row, int col) { m_commit.EndEdit(row, col); });
    // The grid's own clipboard keys would change cells outside the commands,
    // past their states and without grouping; they are sent to the commands.
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
}

EditController::~EditController() = default;

void EditController::clearHistories()
{
    m_history.clear();
}

bool EditController::OnCommand(int id)
{
    switch (id) {
    case Cmd::AddRow: m_blankRows.AddBlankRow(); return true;
    case Cmd::AddRows: m_blankRows.AddBlankRows(); return true;
    case Cmd::DeleteRows: m_blankRows.DeleteSelectedRows(); return true;
    case Cmd::DeleteContextRow: m_blankRows.DeleteContextRow(); return true;
    case Cmd::Copy: Copy(); return true;
    case Cmd::Cut: Cut(); return true;
    case Cmd::Paste: Paste(); return true;
    case Cmd::Undo: Undo(); return true;
    case Cmd::Redo: Redo(); return true;
    default: return false;
    }
}

bool EditController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        int id = 0;
        if (key == QKeySequence::Copy)
            id = Cmd::Copy;
        else if (key == QKeySequence::Cut)
            id = Cmd::Cut;
        else if (key == QKeySequence::Paste)
            id = Cmd::Paste;
        if (id) {
            m_view.issueCommand(id);
            // Returning true consumes the key press, so the grid's own handler does not act on it
            // a second time.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Row 0 is skipped and whole keys are compared, so id 12 does not match a cell holding 120.
int EditController::FindRowById(int id) const
{
    const CGridCtrl &grid = m_view.grid();
    const QByteArray key = QByteArray::number(id);
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.CellUtf8(r, 1) == key)
            return r;
    return -1;
}

// --- cut, copy and paste: on the quick-search box while it has the focus,
// otherwise on the grid's selected cells. Cut and paste change cells through the
// grid's edit notifications, so each cell is committed and recorded; the whole
// run is one step for undo.

void EditController::Copy()
{
    auto &flags = m_session.commandStates;
    if (!flags.on(CommandStates::Copy))
        return;
    if (m_view.quickSearchFocused()) {
        if (QLineEdit *edit = quickSearchEdit(m_view))
            edit->copy();
    } else {
        m_view.grid().CopyToClipboard();
    }
    flags.set(CommandStates::Paste, ClipboardText::available());
}

void EditController::Cut()
{
    auto &flags = m_session.commandStates;
    if (!flags.on(CommandStates::Cut))
        return;
    if (m_view.quickSearchFocused()) {
        if (QLineEdit *edit = quickSearchEdit(m_view))
            edit->cut();
    } else if (writeGroup([this] { m_view.grid().CutToClipboard(); })) {
        groupStored();
    }
    flags.set(CommandStates::Paste, ClipboardText::available());
}

void EditController::Paste()
{
    auto &flags = m_session.commandStates;
    if (!flags.on(CommandStates::Paste))
        return;
    if (m_view.quickSearchFocused()) {
        if (QLineEdit *edit = quickSearchEdit(m_view))
            edit->paste();
        return;
    }
    if (writeGroup([this] { m_view.grid().PasteFromClipboard(); }))
        groupStored();
}

void EditController::groupStored()
{
    m_history.closeGroup();
    auto &flags = m_session.commandStates;
    const CommandStates::Batch batch(flags);
    flags.set(CommandStates::Undo, m_history.canUndo());
    flags.set(CommandStates::Redo, false);
}

bool EditController::writeGroup(const std::function<void()> &change)
{
    auto &st = m_session;
    // What a failed group puts back besides the cells.
    UndoStack::Snapshot historyBefore = m_history.snapshot();
    std::array<int, CommandStates::Count> flagsBefore;
    for (int f = 0; f < CommandStates::Count; ++f)
        flagsBefore[size_t(f)] = st.commandStates.get(CommandStates::Flag(f));
    const int totalBefore = st.totalRecordCount();
    const int blankBefore = st.blankRowCount();

    try {
        if (m_group.run(m_view.store(), change))
            return true;
    } catch (const DataSourceError &e) {
        MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption, EditTexts::NotStored.arg(e.message()));
        m_view.dataSourceFailed();
        return false;
    }

    const int madeRecords = m_group.madeRecords();
    m_group.takeBack(m_view);
    st.setTotalRecordCount(totalBefore);
    m_view.addShownRecords(-madeRecords);
    st.setBlankRowCount(blankBefore);
    if (madeRecords > 0)
        m_view.CountRefresh(); // the labels follow the counters again
    m_history.restore(std::move(historyBefore));
    for (int f = 0; f < CommandStates::Count; ++f)
        st.commandStates.set(CommandStates::Flag(f), flagsBefore[size_t(f)] != 0);
    MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption,
                           EditTexts::NotStored.arg(m_group.takeFailure()));
    m_view.dataSourceFailed();
    return false;
}

// --- undo and redo: each moves one group of single-cell changes from one
// history to the other, putting the texts back in the grid and in the directory.
//
// An entry whose record is no longer in the table (deleted behind the program's
// back, or kept only in the grid after the user declined to store it again) cannot
// be put back: it is dropped, the rest of its group is still undone or redone, and
// the status line says how many were dropped. Nothing is ever written to another
// record. A group is written in one transaction: when one of its cells cannot be
// stored, none is, and the cells and both histories are as they were.

void EditController::Undo()
{
    historyStep(UndoStack::Direction::Undo);
}

void EditController::Redo()
{
    historyStep(UndoStack::Direction::Redo);
}

void EditController::historyStep(UndoStack::Direction direction)
{
    const bool undo = direction == UndoStack::Direction::Undo;
    auto &flags = m_session.commandStates;
    if (!flags.on(undo ? CommandStates::Undo : CommandStates::Redo) || !m_history.canStep(direction))
        return;
    finishGridEdit(m_view.grid());
    if (!m_history.canStep(direction))
        return;
    WaitCursor wait;
    if (undo)
        m_view.SetStatusLine(EditTexts::Undoing);
    DirectoryStore &set = m_view.store();
    int skipped = 0;
    const UndoStack::Snapshot before = m_history.snapshot();
    m_group.clearChanges();
    m_changedMeanwhile = 0;
    m_rowsOfRecords.clear();
    try {
        if (!set.connectStore()) {
            MessageBoxes::appBox(m_view.widget(), Texts::NoConnection);
            m_view.SetStatusLine(Texts::Ready);
            return;
        }
        WriteTransaction transaction(set);
        ProgressStrip progress(m_view, m_history.size(direction));
        skipped = m_history.step(
            direction, [this](const UndoEntry &e, UndoEntry &back) { return restoreEntry(e, back); },
            [&] { progress.step(); });
        transaction.commit();
    } catch (const DataSourceError &e) {
        historyStepFailed(e.message(), before);
        skipped = 0;
    }
    m_group.clearChanges();
    m_rowsOfRecords.clear();
    skipped -= m_changedMeanwhile;
    // The cells put back repaint themselves.
    {
        const CommandStates::Batch batch(flags);
        flags.set(CommandStates::Undo, m_history.canUndo());
        flags.set(CommandStates::Redo, m_history.canRedo());
    }
    m_view.SetStatusLine(skipped ? (undo ? EditTexts::UndoSkipped : EditTexts::RedoSkipped).arg(skipped)
                                 : Texts::Ready);
    if (m_changedMeanwhile > 0)
        MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption,
                               ServerTexts::HistoryChangedMeanwhile.arg(m_changedMeanwhile)
                                   .arg(undo ? ServerTexts::NotUndone : ServerTexts::NotRedone));
}

bool EditController::restoreEntry(const UndoEntry &e, UndoEntry &back)
{
    CGridCtrl &grid = m_view.grid();
    DirectoryStore &set = m_view.store();
    // Column 1 does not change while a step runs: each record is looked for once,
    // not once for every column of it that the step puts back.
    const auto known = m_rowsOfRecords.find(e.ID);
    const int row = known != m_rowsOfRecords.end() ? known->second : m_rowsOfRecords[e.ID] = FindRowById(e.ID);
    // Where other users write, a record may have left the rows shown (their
    // change took it out of the query): it is put back all the same.
    if (row < 0 && !set.sharedWithOthers())
        return false;
    // The record by its key, written where it is, and only while it holds what
    // this change stored: a record that is gone, or that another user changed
    // since, takes no write, and its cell shows what is stored now.
    using Outcome = DirectoryStore::Outcome;
    const DirectoryStore::WriteResult result = set.updateField(e.ID, e.column, e.text, e.after);
    if (!result.stored()) {
        if (result.outcome != Outcome::NoRecord) {
            ++m_changedMeanwhile;
            if (result.outcome == Outcome::ChangedMeanwhile && row >= 0)
                grid.SetCellText(row, e.column, result.storedNow);
        }
        return false;
    }
    back = e;
    back.text = row >= 0 ? grid.CellText(row, e.column) : e.after;
    back.after = e.text;
    if (row >= 0) {
        m_group.noteChange(row, e.column, back.text);
        grid.SetCellText(row, e.column, e.text);
    }
    return true;
}

void EditController::historyStepFailed(const QString &reason, UndoStack::Snapshot before)
{
    m_group.takeBack(m_view);
    m_history.restore(std::move(before));
    MessageBoxes::appBox(m_view.widget(), reason, QMessageBox::Critical);
    // Nothing of the group was stored: no record of it was changed meanwhile either.
    m_changedMeanwhile = 0;
    m_view.dataSourceFailed();
}
