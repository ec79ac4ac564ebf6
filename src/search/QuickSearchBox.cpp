// The quick-search box: narrowing the grid to the names that begin with the typed
// text, its history and the command states while it has the focus.
#include "QuickSearchBox.h"

#include "components/CMyEdit.h"
#include "core/CleaningRule.h"
#include "core/ProgramSession.h"
#include "data/NamePrefix.h"
#include "platform/ClipboardText.h"
#include "platform/MessageBoxes.h"
#include "resources/SearchTexts.h"
#include "resources/WindowTexts.h"
#include "view/ViewAccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>

QuickSearchBox::QuickSearchBox(ProgramSession &session, ViewAccess &view, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
{
    CMyEdit *box = view.quickSearchBox();
    m_box = box;
    m_boxList = box->view()->window();
    connect(box->lineEdit(), &QLineEdit::textEdited, this, &QuickSearchBox::onEdited);
    connect(box, &QComboBox::activated, this, &QuickSearchBox::onPicked);
    connect(qApp, &QApplication::focusChanged, this, &QuickSearchBox::onFocusChanged);
}

bool QuickSearchBox::ReadSearchText()
{
    m_searchText = m_view.quickSearchBox()->currentText();
    if (m_searchText.size() <= MaxLength)
        return true;
    MessageBoxes::appBox(m_view.widget(), SearchTexts::TooLong.arg(MaxLength), QMessageBox::Warning);
    return false;
}

void QuickSearchBox::QuickSearch(const QString &text)
{
    if (!m_session.databaseReady())
        return;
    m_view.setShownSubject(text.isEmpty() ? QString() : WindowTexts::PrintQuickSearch.arg(text));
    const int shown = m_view.Loading(NamePrefix::query(text));
    // The commands follow the refresh and the box's clipboard commands together.
    const CommandStates::Batch batch(m_session.commandStates);
    m_view.CountRefresh();
    // An empty grid alone does not tell that the search ran and found nothing.
    if (shown == 0 && !text.isEmpty())
        m_view.SetStatusLine(SearchTexts::NoNames.arg(text));
    // The refresh cleared the clipboard commands; the box still has the focus and
    // its text can still be cut, copied and pasted into.
    if (isInBox(QApplication::focusWidget()))
        boxFocusChanged(true);
}

void QuickSearchBox::onEdited()
{
    // One reading of the box serves both the cleaning and the search, so a text
    // over the limit is reported once per change.
    CMyEdit *b = m_view.quickSearchBox();
    ReadSearchText();
    const QString before = m_searchText;
    if (ApplyCleaningRule(m_searchText) && m_searchText != before) {
        const int caret = b->lineEdit()->cursorPosition();
        b->setTextIfDifferent(m_searchText);
        const int moved = int(before.size() - m_searchText.size());
        b->lineEdit()->setCursorPosition(qBound(0, caret - moved, int(m_searchText.size())));
    }
    QuickSearch(m_searchText);
}

void QuickSearchBox::onEnter()
{
    if (!m_session.databaseReady())
        return;
    ReadSearchText();
    QuickSearch(m_searchText);
    AddToHistory(m_searchText);
}

void QuickSearchBox::onPicked(int index)
{
    QuickSearch(m_view.quickSearchBox()->itemText(index));
}

bool QuickSearchBox::isInBox(const QWidget *w) const
{
    // The open list is a window of its own but still part of the box.
    for (; w; w = w->parentWidget())
        if (w == m_box || (w == m_boxList && m_boxList != m_box->window()))
            return true;
    return false;
}

void QuickSearchBox::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool was = isInBox(old);
    const bool is = isInBox(now);
    // A box that loses the focus because the view is being taken down changes nothing.
    if (was == is || m_viewClosing)
        return;
    m_session.setHelpContext(is ? 101 : 100);
    boxFocusChanged(is);
}

void QuickSearchBox::boxFocusChanged(bool focused)
{
    auto &st = m_session;
    if (!st.databaseReady())
        return;
    auto &flags = st.commandStates;
    m_view.setQuickSearchFocused(focused);
    flags.set(CommandStates::Cut, focused);
    flags.set(CommandStates::Copy, focused);
    flags.set(CommandStates::Paste, focused && ClipboardText::available());
    if (!focused)
        flags.set(CommandStates::DeleteRows, false);
}

void QuickSearchBox::AddToHistory(const QString &text)
{
    CMyEdit *box = m_view.quickSearchBox();
    if (text.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return;
    box->insertItem(box->count(), text);
}

void QuickSearchBox::onAllShown()
{
    // Every record is shown: the printed pages name no search or filter.
    m_view.setShownSubject(QString());
    AddToHistory(m_searchText);
    m_searchText.clear();
    CMyEdit *box = m_view.quickSearchBox();
    if (box->lineEdit() && !box->lineEdit()->text().isEmpty())
        box->lineEdit()->clear();
}
