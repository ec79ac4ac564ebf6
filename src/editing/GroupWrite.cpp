// Grouped writes: a paste or a cut is stored in one transaction, all of its cells
// or none of them.
#include "EditController.h"

#include "EditSupport.h"
#include "components/CGridCtrl.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/WriteTransaction.h"
#include "platform/MessageBoxes.h"

#include <array>
#include <optional>

using namespace EditSupport;

bool EditController::writeGroup(const std::function<void()> &change)
{
    auto &st = m_session;
    DirectoryStore &set = m_view.store();
    // What a failed group puts back besides the cells.
    const std::deque<UndoEntry> undoBefore = undoHistory;
    const std::deque<UndoEntry> redoBefore = redoHistory;
    std::array<int, CommandStates::Count> flagsBefore;
    for (int f = 0; f < CommandStates::Count; ++f)
        flagsBefore[size_t(f)] = st.commandStates.get(CommandStates::Flag(f));
    const int totalBefore = st.totalRecordCount;
    const int blankBefore = st.blankRowCount;

    m_groupChanges.clear();
    m_groupFailure.clear();
    std::optional<WriteTransaction> transaction;
    try {
        // Without a connection every cell reports it; the group then fails whole.
        if (set.connectStore())
            transaction.emplace(set);
    } catch (const DataSourceError &e) {
        MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption, EditTexts::NotStored.arg(e.message()));
        m_view.dataSourceFailed();
        return false;
    }
    m_batchEditActive = true;
    change();
    m_batchEditActive = false;
    if (m_groupFailure.isEmpty() && transaction) {
        try {
            transaction->commit();
        } catch (const DataSourceError &e) {
            m_groupFailure = e.message();
        }
    }
    if (m_groupFailure.isEmpty()) {
        m_groupChanges.clear();
        return true;
    }

    transaction.reset(); // rolled back
    int madeRecords = 0;
    for (const GroupChange &c : m_groupChanges)
        madeRecords += c.madeRecord ? 1 : 0;
    takeBackGroup();
    st.totalRecordCount = totalBefore;
    m_view.addShownRecords(-madeRecords);
    st.blankRowCount = blankBefore;
    if (madeRecords > 0)
        m_view.CountRefresh(); // the labels follow the counters again
    undoHistory = undoBefore;
    redoHistory = redoBefore;
    for (int f = 0; f < CommandStates::Count; ++f)
        st.commandStates.set(CommandStates::Flag(f), flagsBefore[size_t(f)] != 0);
    const QString reason = m_groupFailure;
    m_groupFailure.clear();
    MessageBoxes::errorBox(m_view.widget(), EditTexts::NotStoredCaption, EditTexts::NotStored.arg(reason));
    m_view.dataSourceFailed();
    return false;
}

void EditController::takeBackGroup()
{
    CGridCtrl &grid = m_view.grid();
    for (auto it = m_groupChanges.rbegin(); it != m_groupChanges.rend(); ++it) {
        grid.SetCellText(it->row, it->col, it->before);
        if (it->madeRecord) {
            // The record was never stored: the row is the blank row it was.
            m_view.FillBlankRow(it->row);
        }
    }
    m_groupChanges.clear();
}
