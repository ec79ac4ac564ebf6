// Show all records (command 32811).
#include "CvantorZARNEView.h"

#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/DirectoryRows.h"
#include "platform/MessageBoxes.h"
#include "resources/Texts.h"

void CvantorZARNEView::ShowAll()
{
    auto &st = m_session;
    SetStatusLine(QStringLiteral("Идёт подготовка данных"));
    st.setTotalRecordCount(Loading(DirectoryQuery()));
    CountRefresh();
    if (st.totalRecordCount() < 0) {
        m_doc->SetTitle(QStringLiteral("Связь с базой данных не установлена"));
        st.setLocalBaseVersion(Texts::Unknown);
        st.setDatabaseReady(0);
        SetStatusLine(QStringLiteral("Не удалось получить данные"));
        return;
    }
    SetStatusLine(Texts::RecordsShown.arg(m_shownRecordCount).arg(st.totalRecordCount()));
    if (st.totalRecordCount() == 0) {
        // A table over the record limit is not empty: the limit has been reported.
        if (!m_overLimit)
            MessageBoxes::appBox(this, QStringLiteral("База данных не содержит записей"), QMessageBox::Information);
    } else {
        // The quick search keeps what was searched in its history and empties its box.
        emit allShown();
        m_grid.setFocus();
    }
    st.setDatabaseReady(1);
}
