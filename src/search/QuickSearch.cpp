// The quick-search box: narrowing the grid to the names that begin with the typed
// text, its history and the command states while it has the focus.
#include "SearchController.h"

#include "CMyEdit.h"
#include "CleaningRule.h"
#include "platform/MessageBoxes.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

namespace {
CMyEdit *box(const CvantorZARNEView *view)
{
    return static_cast<CMyEdit *>(view->quickSearchBox());
}

bool clipboardHasText()
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}
} // namespace

bool SearchController::ReadSearchText()
{
    m_view->searchText = box(m_view)->currentText();
    if (m_view->searchText.size() <= CvantorZARNEView::MaxQuickSearchLength)
        return true;
    MessageBoxes::appBox(m_view,
                         QStringLiteral("Введите не более %1 символов.").arg(CvantorZARNEView::MaxQuickSearchLength),
                         QMessageBox::Warning);
    return false;
}

void SearchController::QuickSearch(const QString &text)
{
    if (!m_session.databaseReady)
        return;
    QString statement = QStringLiteral("SELECT * FROM ZARNE");
    QVariantList params;
    if (!text.isEmpty()) {
        // Bound, so the statement keeps its shape whatever the text holds; '%' and
        // '_' in it keep their meaning.
        statement += QStringLiteral(" WHERE name LIKE ?");
        params.append(text + QLatin1Char('%'));
    }
    m_view->shownRecordCount = m_view->Loading(statement, params);
    m_view->CountRefresh();
    // An empty grid alone does not tell that the search ran and found nothing.
    if (m_view->shownRecordCount == 0 && !text.isEmpty() && !m_view->lastLoadingOverLimit())
        m_view->SetStatusLine(QStringLiteral("Нет фамилий, начинающихся с «%1»").arg(text));
    // The refresh cleared the clipboard commands; the box still has the focus and
    // its text can still be cut, copied and pasted into.
    if (isInQuickSearchBox(QApplication::focusWidget()))
        boxFocusChanged(true);
}

void SearchController::onQuickSearchEdited()
{
    // One reading of the box serves both the cleaning and the search, so a text
    // over the limit is reported once per change.
    CMyEdit *b = box(m_view);
    ReadSearchText();
    const QString before = m_view->searchText;
    if (ApplyCleaningRule(m_view->searchText) && m_view->searchText != before) {
        const int caret = b->lineEdit()->cursorPosition();
        b->setTextIfDifferent(m_view->searchText);
        const int moved = int(before.size() - m_view->searchText.size());
        b->lineEdit()->setCursorPosition(qBound(0, caret - moved, int(m_view->searchText.size())));
    }
    QuickSearch(m_view->searchText);
}

void SearchController::onQuickSearchEnter()
{
    if (!m_session.databaseReady)
        return;
    ReadSearchText();
    QuickSearch(m_view->searchText);
    m_view->AddToHistory(m_view->searchText);
}

void SearchController::onQuickSearchPicked(int index)
{
    QuickSearch(box(m_view)->itemText(index));
}

bool SearchController::isInQuickSearchBox(const QWidget *w) const
{
    // The open list is a window of its own but still part of the box.
    for (; w; w = w->parentWidget())
        if (w == m_box || (w == m_boxList && m_boxList != m_box->window()))
            return true;
    return false;
}

void SearchController::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool was = isInQuickSearchBox(old);
    const bool is = isInQuickSearchBox(now);
    // A box that loses the focus because the view is being taken down changes nothing.
    if (was == is || !qobject_cast<CvantorZARNEView *>(parent()))
        return;
    m_session.helpContext = is ? 101 : 100;
    boxFocusChanged(is);
}

void SearchController::boxFocusChanged(bool focused)
{
    auto &st = m_session;
    if (!st.databaseReady)
        return;
    auto &flags = st.commandStates;
    m_view->quickSearchFocus = focused ? 1 : 0;
    flags.set(CommandStates::Cut, focused);
    flags.set(CommandStates::Copy, focused);
    flags.set(CommandStates::Paste, focused && clipboardHasText());
    if (!focused)
        flags.set(CommandStates::DeleteRows, false);
}
