#pragma once

#include "platform/CommandTarget.h"

#include <QObject>

class CvantorZARNEView;

// Changing records from the main view: committing edited cells, blank rows and
// deletion, the clipboard, undo and redo.
class EditController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    explicit EditController(CvantorZARNEView *view);
    ~EditController() override;

    bool OnCommand(int id) override;

private:
    CvantorZARNEView *m_view;
};
