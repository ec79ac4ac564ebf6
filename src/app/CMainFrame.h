#pragma once

#include "platform/CommandTarget.h"

#include <QMainWindow>

class CvantorZARNEDoc;
class CvantorZARNEView;
class QLabel;

// The program's one top-level window: menu, command bar, status bar and the main
// view as its client.
class CMainFrame : public QMainWindow, public CommandTarget
{
    Q_OBJECT
public:
    explicit CMainFrame(CvantorZARNEDoc *doc, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Creates the view inside the frame and runs its first update.
    void createView();
    CvantorZARNEView *view() const { return m_view; }
    CvantorZARNEDoc *document() const { return m_doc; }

    // The first pane of the status bar.
    void SetStatusLine(const QString &text);
    QString statusLine() const;

    bool OnCommand(int id) override;

private:
    void updateCaption();

    CvantorZARNEDoc *m_doc;
    CvantorZARNEView *m_view = nullptr;
    QLabel *m_messagePane = nullptr;
};
