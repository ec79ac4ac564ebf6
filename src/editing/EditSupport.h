#pragma once

// Small pieces shared by the editing commands: the scoped helpers that make sure
// the progress bar and the recordset are given back on every way out.

#include "data/CvantorZARNESet.h"
#include "platform/WaitCursor.h"
#include "resources/EditTexts.h"
#include "resources/Texts.h"
#include "view/ViewAccess.h"

#include <QString>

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

// Between commands no cursor is held: whatever a command opened is closed, and
// its filter cleared, when the command ends.
class RecordsetUse
{
public:
    explicit RecordsetUse(CvantorZARNESet &set) : m_set(set) { m_set.Close(); }
    ~RecordsetUse()
    {
        m_set.filter.clear();
        m_set.Close();
    }
    RecordsetUse(const RecordsetUse &) = delete;
    RecordsetUse &operator=(const RecordsetUse &) = delete;

private:
    CvantorZARNESet &m_set;
};

} // namespace EditSupport
