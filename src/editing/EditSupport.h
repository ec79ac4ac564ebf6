#pragma once

// Small pieces shared by the editing commands: the scoped helper that makes sure
// the progress bar is given back on every way out, and the end of a cell's edit
// before a command.

#include "data/DirectoryStore.h"
#include "platform/WaitCursor.h"
#include "resources/EditTexts.h"
#include "resources/Texts.h"
#include "view/ViewAccess.h"

#include <QString>

class CGridCtrl;

namespace EditSupport {

inline constexpr int BlankRowLimit = 100;

// The progress bar stands in the blank-row counter's place while a long command
// runs; the counter comes back when the command ends, however it ends.
class ProgressStrip
{
public:
    ProgressStrip(ViewAccess &view, int range) : m_view(view) { m_view.progressStarted(range); }
    ~ProgressStrip() { m_view.progressEnded(); }
    void step() { m_view.progressStep(); }
    ProgressStrip(const ProgressStrip &) = delete;
    ProgressStrip &operator=(const ProgressStrip &) = delete;

private:
    ViewAccess &m_view;
};

// A command that changes rows or cells takes the text being typed first, as
// leaving the editor would.
void finishGridEdit(CGridCtrl &grid);

} // namespace EditSupport
