#pragma once

#include <QString>
#include <functional>
#include <vector>

class DirectoryStore;
class ViewAccess;

// The cells one command changes as a group (a paste, a cut, an undo or a redo),
// kept so that a group that cannot be stored whole is taken back whole: every
// cell it changed shows its text from before again, newest first, and a blank
// row that had become a record is the blank row it was.
class GroupWrite
{
public:
    struct Change
    {
        int row;
        int col;
        QString before;
        bool madeRecord = false; // the change turned a blank row into a record
    };

    // A paste or a cut is under way: its cells are committed as one group.
    bool active() const { return m_active; }
    // Runs `change` with the group active, inside one transaction of `store` when
    // a connection can be made (without one, every cell reports it). False, with
    // failure() saying why, when the group cannot be stored. Raises
    // DataSourceError when no transaction can be begun.
    bool run(DirectoryStore &store, const std::function<void()> &change);

    void noteChange(int row, int col, const QString &before) { m_changes.push_back({row, col, before}); }
    bool hasChanges() const { return !m_changes.empty(); }
    Change &lastChange() { return m_changes.back(); }
    int madeRecords() const;
    void clearChanges() { m_changes.clear(); }

    // Why the running group cannot be stored; the first reason stands.
    bool failed() const { return !m_failure.isEmpty(); }
    void fail(const QString &reason);
    QString takeFailure();

    // Puts the cells of the group back, newest first, and forgets them.
    void takeBack(ViewAccess &view);

private:
    bool m_active = false;
    std::vector<Change> m_changes;
    QString m_failure;
};
