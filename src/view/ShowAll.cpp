// Show all records (command 32811).
#include "CvantorZARNEView.h"

#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/DirectoryRows.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "resources/ServerTexts.h"
#include "resources/Texts.h"

void CvantorZARNEView::ShowAll()
{
    auto &st = m_session;
    SetStatusLine(QStringLiteral("Идёт подготовка данных"));
    st.totalRecordCount = Loading(DirectoryQuery());
    CountRefresh();
    if (st.totalRecordCount < 0) {
        m_doc->SetTitle(QStringLiteral("Связь с базой данных не установлена"));
        st.localBaseVersion = Texts::Unknown;
        st.databaseReady = 0;
        SetStatusLine(QStringLiteral("Не удалось получить данные"));
        return;
    }
    // While the server is away the rows kept answered, which the status line says.
    SetStatusLine(store().connectionLost() ? ServerTexts::ShownWhileAway
                                           : Texts::RecordsShown.arg(m_shownRecordCount).arg(st.totalRecordCount));
    if (st.totalRecordCount == 0) {
        // A table over the record limit is not empty: the limit has been reported.
        if (!m_overLimit)
            MessageBoxes::appBox(this, QStringLiteral("База данных не содержит записей"), QMessageBox::Information);
    } else {
        // The quick search keeps what was searched in its history and empties its box.
        emit allShown();
        m_grid.setFocus();
    }
    st.databaseReady = 1;
}
