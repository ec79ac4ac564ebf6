#include "EditController.h"

#include "EditSupport.h"
#include "app/CMainFrame.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

EditController::EditController(CvantorZARNEView *view)
    : QObject(view), m_view(view), m_session(view->session())
{
    m_view->onBeginEdit = [this](int row, int col) { return BeginEdit(row, col); };
    m_view->onEndEdit = [this](int row, int col) { return EndEdit(row, col); };
    m_view->clearEditHistories = [this] {
        undoHistory.clear();
        redoHistory.clear();
    };
    // The grid's own clipboard keys would change cells outside the commands,
    // past their states and without grouping; they are sent to the commands.
    m_view->grid().installEventFilter(this);
    m_view->grid().viewport()->installEventFilter(this);
}

// The view's hooks are its own members; they go with the view, before this
// controller (a child of the view) is deleted.
EditController::~EditController() = default;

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
            if (CMainFrame *frame = m_view->frame())
                frame->OnCommand(id);
            else
                m_view->OnCommand(id);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool EditController::ClipboardHasText()
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return m && m->hasText() && !m->text().isEmpty();
}

int EditController::FindRowById(int id) const
{
    const CGridCtrl &grid = m_view->grid();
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
    CGridCtrl &grid = m_view->grid();
    const QModelIndex current = grid.currentIndex();
    if (QWidget *editor = grid.indexWidget(current)) {
        QAbstractItemDelegate *delegate = grid.itemDelegateForIndex(current);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void EditController::showBlankCounter()
{
    m_view->blankCounter()->show();
    m_view->tooltip().AddTool(m_view->blankCounter(), EditTexts::BlankCounterTip);
}
