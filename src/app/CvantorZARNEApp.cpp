#include "CvantorZARNEApp.h"

#include "CMainFrame.h"
#include "SingleInstance.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "platform/ProgramFolder.h"
#include "resources/DeferredIconStyle.h"
#include "resources/Pictures.h"
#include "update/DatabaseInstaller.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

CvantorZARNEApp::CvantorZARNEApp() = default;

CvantorZARNEApp::~CvantorZARNEApp()
{
    // The frame goes first: its view writes the settings on the way out.
    delete m_frame;
    m_frame = nullptr;
}

void CvantorZARNEApp::installTranslations()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // qtbase holds the texts of every Qt module the program uses; the catalogue
    // "qt" would only load it a second time, with the multimedia texts.
    auto *t = new QTranslator(qApp);
    if (t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(t);
    else
        delete t;
}

bool CvantorZARNEApp::InitInstance()
{
    // The names the desktop, the profile and the per-user data folder know us by:
    // set before anything asks where the program's folder is.
    QApplication::setApplicationName(QStringLiteral("vantor ZARNE"));
    QApplication::setOrganizationName(QStringLiteral("Tesmaro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantorZARNE"));

    // One copy per user; a second one brings the first to the front and ends.
    m_instance = std::make_unique<SingleInstance>();
    if (!m_instance->acquire())
        return false;
    // Only the one running copy may finish or undo an update a crash interrupted.
    DatabaseInstaller::recoverInterrupted(ProgramFolder::path());

    // The desktop's style, whose pictures for items with no room are read when
    // first drawn; then Russian standard dialogs and the window icon.
    QApplication::setStyle(new DeferredIconStyle);
    installTranslations();
    QApplication::setWindowIcon(Pictures::appIcon());

    // The document with its recordset first (it fixes the database path and the
    // current folder), then the frame, still invisible, and the view inside it. A file
    // named on the command line does not choose the database, so arguments are
    // not looked at.
    m_session = std::make_unique<ProgramSession>();
    m_doc = std::make_unique<CvantorZARNEDoc>();
    // The directory is read while the windows are made.
    m_doc->store().beginFirstRead();
    m_frame = new CMainFrame(*m_session, m_doc.get());
    m_instance->setMainWindow(m_frame);
    m_frame->createView();

    // A sensible restored size first, for desktops that do not maximise.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect restored(QPoint(), area.size() * 9 / 10);
        restored.moveCenter(area.center());
        m_frame->setGeometry(restored);
    }
    m_frame->showMaximized();
    m_frame->repaint();
    return true;
}
