// Show all records (command 32811).
#include "view/CvantorZARNEView.h"

#include "core/CvantorZARNEDoc.h"
#include "platform/MessageBoxes.h"
#include "core/ProgramSession.h"

#include <QComboBox>
#include <QLineEdit>

// Appends at the end, and a text already in the list keeps its old place. The comparison is
// case-sensitive.
void CvantorZARNEView::AddToHistory(const QString &text)
{
    if (text.isEmpty())
        return;
    for (int i = 0; i < m_quickSearch->count(); ++i)
        if (m_quickSearch->itemText(i) == text)
            return;
    m_quickSearch->insertItem(m_quickSearch->count(), text);
}

void CvantorZARNEView::ShowAll()
{
    auto &st = m_session;
    SetStatusLine(QStringLiteral("Идёт подготовка данных"));
    // A negative result means that the load failed, and 0 that no records were loaded.
    st.totalRecordCount = Loading(QStringLiteral("SELECT * FROM ZARNE"));
    CountRefresh();
    if (st.totalRecordCount < 0) {
        m_doc->SetTitle(QStringLiteral("Связь с базой данных не установлена"));
        st.localBaseVersion = QStringLiteral("неизвестно");
        // While this is 0, the quick search and the clipboard states of its box do nothing.
        st.databaseReady = 0;
        SetStatusLine(QStringLiteral("Не удалось получить данные"));
        return;
    }
    SetStatusLine(QStringLiteral("Показано записей: %1  (из %2)").arg(shownRecordCount).arg(st.totalRecordCount));
    if (st.totalRecordCount == 0) {
        // A table over the record limit is not empty: the limit has been reported.
        if (!m_overLimit)
            MessageBoxes::appBox(this, QStringLiteral("База данных не содержит записей"), QMessageBox::Information);
    } else {
        // The text must go into the history before the next line clears it. After an empty result
        // both the text and the box stay as they were.
        AddToHistory(searchText);
        searchText.clear();
        if (m_quickSearch->lineEdit() && !m_quickSearch->lineEdit()->text().isEmpty())
            m_quickSearch->lineEdit()->clear();
        m_grid.setFocus();
    }
    // Reached for an empty table too: having no records does not make the database unready.
    st.databaseReady = 1;
}
