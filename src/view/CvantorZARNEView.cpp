#include "CvantorZARNEView.h"

#include "ProgramState.h"
#include "app/CMainFrame.h"
#include "app/CvantorZARNEDoc.h"
#include "platform/MessageBoxes.h"
#include "resources/Texts.h"

CvantorZARNEView::CvantorZARNEView(CvantorZARNEDoc *doc, CMainFrame *frame)
    : QWidget(frame), m_doc(doc), m_frame(frame)
{
    setObjectName(QStringLiteral("mainView"));
    auto &st = programState();
    st.helpContext = 100;
    st.updateCheckStarted = 0;
    st.recordset = nullptr;
    st.databaseReady = 0;
    st.blankRowCount = 0;
}

CvantorZARNEView::~CvantorZARNEView()
{
    auto &st = programState();
    if (m_settingsRead && !st.settings.write())
        MessageBoxes::appBox(this, Texts::SettingsNotSaved);
    if (st.view == this)
        st.view = nullptr;
}

void CvantorZARNEView::OnInitialUpdate()
{
    auto &st = programState();
    st.recordset = &m_doc->recordset();
    st.settings = SettingsRecord();
    if (st.settings.read())
        st.bannerHidden = st.settings.hideBanner;
    m_settingsRead = true;
    st.view = this;
}

bool CvantorZARNEView::OnCommand(int)
{
    return false;
}
