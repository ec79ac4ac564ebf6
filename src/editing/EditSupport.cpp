/*
 * Ends an open cell edit through the delegate's own signals, committing before closing so the
 * typed text is kept; with no editor nothing happens.
 */
#include "EditSupport.h"

#include "components/CGridCtrl.h"

#include <QAbstractItemDelegate>

namespace EditSupport {

void finishGridEdit(CGridCtrl &grid)
{
    const QModelIndex current = grid.currentIndex();
    if (QWidget *editor = grid.indexWidget(current)) {
        QAbstractItemDelegate *delegate = grid.itemDelegateForIndex(current);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace EditSupport
