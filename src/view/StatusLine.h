#pragma once

#include <QString>

// Where the view writes what it tells the user in one line: the first pane of the
// main frame's status bar.
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual void SetStatusLine(const QString &text) = 0;
    virtual QString statusLine() const = 0;
};
