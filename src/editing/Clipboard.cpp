// Cut, copy and paste: on the quick-search box while it has the focus, otherwise
// on the grid's selected cells. Cut and paste change cells through the grid's edit
// notifications, so each cell is committed and recorded; the whole run is one
// step for undo.
#include "EditController.h"

#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "components/CMyEdit.h"
#include "core/ProgramSession.h"
#include "platform/ClipboardText.h"

#include <QLineEdit>

using namespace EditSupport;

namespace {
QLineEdit *quickSearchEdit(ViewAccess &view)
{
    QComboBox *box = view.quickSearchBox();
    return box ? box->lineEdit() : nullptr;
}
} // namespace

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
    } else {
        if (writeGroup([this] { m_view.grid().CutToClipboard(); })) {
            if (!undoHistory.empty()) {
                undoHistory.back().groupEnd = true;
                flags.set(CommandStates::Undo, true);
            }
            redoHistory.clear();
            flags.set(CommandStates::Redo, false);
        }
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
    if (!writeGroup([this] { m_view.grid().PasteFromClipboard(); }))
        return;
    if (!undoHistory.empty()) {
        undoHistory.back().groupEnd = true;
        flags.set(CommandStates::Undo, true);
    }
    redoHistory.clear();
    flags.set(CommandStates::Redo, false);
}
