// The quick-search box: narrowing the grid to the names that begin with the typed
// text, its history and the command states while it has the focus.
#include "SearchController.h"

#include "CMyEdit.h"
#include "CleaningRule.h"
#include "platform/MessageBoxes.h"
#include "view/CvantorZARNEView.h"
#include "view/ProgramState.h"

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
    if (!programState().databaseReady)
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
    if (!programState().databaseReady)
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
    if (!w)
        return false;
    const CMyEdit *b = box(m_view);
    if (w == b || b->isAncestorOf(w))
        return true;
    // The open list is a window of its own but still part of the box.
    const QWidget *list = b->view() ? b->view()->window() : nullptr;
    return list && list != b->window() && (w == list || list->isAncestorOf(w));
}

void SearchController::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool was = isInQuickSearchBox(old);
    const bool is = isInQuickSearchBox(now);
    if (was == is)
        return;
    auto &st = programState();
    auto &flags = st.commandStates;
    if (is) {
        st.helpContext = 101;
        if (st.databaseReady) {
            m_view->quickSearchFocus = 1;
            flags.set(CommandStates::Cut, true);
            flags.set(CommandStates::Copy, true);
            flags.set(CommandStates::Paste, clipboardHasText());
        }
    } else {
        st.helpContext = 100;
        if (st.databaseReady) {
            m_view->quickSearchFocus = 0;
            flags.set(CommandStates::Cut, false);
            flags.set(CommandStates::Copy, false);
            flags.set(CommandStates::Paste, false);
            flags.set(CommandStates::DeleteRows, false);
        }
    }
}
