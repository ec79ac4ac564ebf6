/*
 * Connects the grid's editing signals and clipboard keys to the controller and routes command ids
 * to their handlers. An edit passes from editStarting, where it may be refused, to BeginEdit and
 * then through editFinished to EndEdit. Clipboard keys are caught by the event filter and issued
 * through the view as commands. The histories and the open cell editor are shared state that the
 * commands rely on.
 */
#include "EditController.h"

#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "core/ProgramSession.h"
#include "resources/CommandIds.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>

EditController::EditController(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent), m_session(session), m_view(view)
{
    CGridCtrl &grid = view.grid();
    // The start text is recorded only for an edit that is allowed; EndEdit later uses it as the
    // text the record must still hold.
    connect(&grid, &CGridCtrl::editStarting, this, [this](int row, int col, bool *refuse) {
        if (editRefused())
            *refuse = true;
        else
            BeginEdit(row, col);
    });
    connect(&grid, &CGridCtrl::editFinished, this, &EditController::EndEdit);
    // The grid's own clipboard keys would change cells outside the commands,
    // past their states and without grouping; they are sent to the commands.
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
}

EditController::~EditController() = default;

void EditController::clearHistories()
{
    undoHistory.clear();
    redoHistory.clear();
}

// True means the id belongs to this controller, even if its command did nothing because its state
// flag was off.
bool EditController::OnCommand(int id)
{
    switch (id) {
    case Cmd::AddRow: AddBlankRow(); return true;
    case Cmd::AddRows: AddBlankRows(); return true;
    case Cmd::DeleteRows: DeleteSelectedRows(); return true;
    case Cmd::DeleteContextRow: DeleteContextRow(); return true;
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

void EditController::finishGridEdit()
{
    // A command that changes rows or cells takes the text being typed first, as
    // leaving the editor would.
    CGridCtrl &grid = m_view.grid();
    const QModelIndex current = grid.currentIndex();
    if (QWidget *editor = grid.indexWidget(current)) {
        QAbstractItemDelegate *delegate = grid.itemDelegateForIndex(current);
        // The text is committed before the editor closes, since closing discards it. A commit can
        // reach EndEdit, which clears redoHistory, so Redo checks that history again after this
        // call.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void EditController::showBlankCounter()
{
    m_view.setBlankCounterShown(true);
}
