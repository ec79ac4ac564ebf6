#include "CMyEdit.h"

#include "platform/CommandTarget.h"
#include "resources/CommandIds.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
bool isApostrophe(const QKeyEvent *event)
{
    return event->text().contains(QLatin1Char('\''));
}
} // namespace

CMyEdit::CMyEdit(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(12);
    // The combo box would choose the item equal to the text whenever editing ends
    // (Enter, leaving the box) and report it as picked; a search must not run again
    // just because the focus moved.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // Keys usually reach the combo box (the edit field's focus proxy), but events
    // sent to the field itself must not slip an apostrophe past us either.
    lineEdit()->installEventFilter(this);
}

void CMyEdit::setTextIfDifferent(const QString &text)
{
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

bool CMyEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && isApostrophe(static_cast<QKeyEvent *>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CMyEdit::keyPressEvent(QKeyEvent *event)
{
    // An Enter the edit field did not want travels on to here, so each Enter is
    // reported exactly once.
    if (isApostrophe(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_clearOnEscape && event->modifiers() == Qt::NoModifier) {
        if (!lineEdit()->text().isEmpty()) {
            // An edit of the user's own, so the owner hears of it as of any other.
            lineEdit()->selectAll();
            lineEdit()->del();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (CommandTarget *target = ControlId::targetFor(parentWidget()))
            target->OnCommand(Cmd::QuickSearchEnter);
    }
    // The arrow keys walk the list. From a text that is no item of it they start at
    // its first (down) or last (up) item, not next to an item chosen long ago.
    const bool up = event->key() == Qt::Key_Up;
    if ((up || event->key() == Qt::Key_Down) && !(event->modifiers() & Qt::AltModifier) && count() > 0
        && lineEdit()->text() != itemText(currentIndex())) {
        const int index = up ? count() - 1 : 0;
        setCurrentIndex(index);
        emit activated(index);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
