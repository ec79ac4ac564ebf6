#pragma once

#include "platform/CommandTarget.h"

#include <QWidget>

class CvantorZARNEDoc;
class CMainFrame;

// The main view: the top strip and the directory grid.
class CvantorZARNEView : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    CvantorZARNEView(CvantorZARNEDoc *doc, CMainFrame *frame);
    ~CvantorZARNEView() override;

    void OnInitialUpdate();
    bool OnCommand(int id) override;

    CvantorZARNEDoc *document() const { return m_doc; }

private:
    CvantorZARNEDoc *m_doc;
    CMainFrame *m_frame;
    bool m_settingsRead = false;
};
