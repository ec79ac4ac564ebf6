#include "CMainFrame.h"

#include "CvantorZARNEDoc.h"
#include "resources/CommandIds.h"
#include "resources/Texts.h"
#include "view/CvantorZARNEView.h"

#include <QLabel>
#include <QStatusBar>

CMainFrame::CMainFrame(CvantorZARNEDoc *doc, QWidget *parent) : QMainWindow(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("mainFrame"));
    m_messagePane = new QLabel(Texts::Ready, this);
    m_messagePane->setObjectName(QStringLiteral("statusLine"));
    statusBar()->addWidget(m_messagePane, 1);
    connect(doc, &CvantorZARNEDoc::titleChanged, this, &CMainFrame::updateCaption);
    updateCaption();
}

CMainFrame::~CMainFrame()
{
    // The view goes before the frame's bars, as its end still writes the settings.
    delete m_view;
    m_view = nullptr;
}

void CMainFrame::createView()
{
    m_view = new CvantorZARNEView(m_doc, this);
    setCentralWidget(m_view);
    m_view->OnInitialUpdate();
}

void CMainFrame::updateCaption()
{
    // The application title first, then the document's.
    const QString title = m_doc->title();
    setWindowTitle(title.isEmpty() ? Texts::AppTitle : Texts::AppTitle + QStringLiteral(" - ") + title);
}

void CMainFrame::SetStatusLine(const QString &text)
{
    m_messagePane->setText(text);
}

QString CMainFrame::statusLine() const
{
    return m_messagePane->text();
}

bool CMainFrame::OnCommand(int id)
{
    if (id == Cmd::AppExit) {
        close();
        return true;
    }
    return m_view && m_view->OnCommand(id);
}
