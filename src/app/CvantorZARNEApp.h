#pragma once

#include <QObject>
#include <memory>

class CMainFrame;
class ProgramSession;
class CvantorZARNEDoc;
class CvantorZARNEView;
class SingleInstance;
class QTranslator;

// The application object: makes sure one copy runs per user, prepares the
// platform (Russian standard dialogs), creates the document, the main frame and
// the view in that order and shows the frame maximised.
class CvantorZARNEApp : public QObject
{
    Q_OBJECT
public:
    CvantorZARNEApp();
    ~CvantorZARNEApp() override;

    // False when the process is to end at once (another copy runs).
    bool InitInstance();

    CMainFrame *mainFrame() const { return m_frame; }
    CvantorZARNEDoc *document() const { return m_doc.get(); }
    ProgramSession &session() const { return *m_session; }

    // Qt's own Russian texts for standard buttons and dialogs, whatever the locale.
    static void installTranslations();

private:
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<ProgramSession> m_session;
    std::unique_ptr<CvantorZARNEDoc> m_doc;
    CMainFrame *m_frame = nullptr;
};
