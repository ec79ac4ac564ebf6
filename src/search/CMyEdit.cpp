#include "CMyEdit.h"

#include "platform/CommandTarget.h"
#include "resources/CommandIds.h"

#include <QKeyEvent>
#include <QLineEdit>

CMyEdit::CMyEdit(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
}

bool CMyEdit::filterKey(QKeyEvent *event)
{
    if (event->text() == QLatin1String("'"))
        return true; // swallowed
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (CommandTarget *target = ControlId::targetFor(parentWidget()))
            target->OnCommand(Cmd::QuickSearchEnter);
    }
    return false;
}

bool CMyEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && filterKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CMyEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys typed into the edit field were seen by the filter already; a key the
    // field passes on must not count twice.
    if (!lineEdit() && filterKey(event))
        return;
    QComboBox::keyPressEvent(event);
}
