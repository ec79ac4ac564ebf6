// A paste, a cut, an undo or a redo is stored in one transaction: all of its
// cells or none of them.
#include "GroupWrite.h"

#include "components/CGridCtrl.h"
#include "data/DataSourceError.h"
#include "data/WriteTransaction.h"
#include "view/ViewAccess.h"

#include <optional>

bool GroupWrite::run(DirectoryStore &store, const std::function<void()> &change)
{
    m_changes.clear();
    m_failure.clear();
    std::optional<WriteTransaction> transaction;
    if (store.connectStore())
        transaction.emplace(store);
    m_active = true;
    change();
    m_active = false;
    if (m_failure.isEmpty() && transaction) {
        try {
            transaction->commit();
        } catch (const DataSourceError &e) {
            m_failure = e.message();
        }
    }
    if (m_failure.isEmpty()) {
        m_changes.clear();
        return true;
    }
    return false; // the transaction is rolled back as it goes
}

int GroupWrite::madeRecords() const
{
    int n = 0;
    for (const Change &c : m_changes)
        n += c.madeRecord ? 1 : 0;
    return n;
}

void GroupWrite::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
}

QString GroupWrite::takeFailure()
{
    QString reason = m_failure;
    m_failure.clear();
    return reason;
}

void GroupWrite::takeBack(ViewAccess &view)
{
    CGridCtrl &grid = view.grid();
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        grid.SetCellText(it->row, it->col, it->before);
        // A record that was never stored: the row is the blank row it was.
        if (it->madeRecord)
            view.FillBlankRow(it->row);
    }
    m_changes.clear();
}
