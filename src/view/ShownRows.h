#pragma once

#include "data/DirectoryRows.h"
#include "data/DirectoryStore.h"

#include <QByteArrayView>
#include <vector>

class CvantorZARNEView;
class CGridCtrl;

// The rows of a directory that other users change too, kept current on the
// main view's grid. A loading that answered its query from the rows in memory
// is remembered; other users' changes are then patched into the grid where the
// records stand: each record's row is found by a binary search in the
// loading's order (the name as it was shown, then the ID), only the cells whose
// text changed are repainted, and a record that leaves or enters the answer
// moves the rows below it and nothing else. What a patch cannot place exactly
// (the rows sorted by a header click, a cell being edited, a name the grid
// cannot tell from a NULL, the whole directory replaced) is answered again as
// a whole, keeping the selection, the focus, the scroll position, the blank
// rows and the records entered through them.
class ShownRows
{
public:
    explicit ShownRows(CvantorZARNEView &view);

    // A loading began: until it answers from memory, nothing is patched.
    void forget() { m_answered = false; }
    // The loading answered `query` with `answer`, rows of `rows` in their order.
    void rememberAnswer(const DirectoryQuery &query, const DirectoryRows &rows, const std::vector<int> &answer);

    // Other users' changes, now in the rows in memory, shown in the grid: by a
    // patch, by the whole answer again, or by the loading when the rows in
    // memory cannot answer.
    void showChanges(const DirectoryStore::OtherChanges &changes);
    // After the connection came back: the rows read again, or not (then the
    // loading says why).
    void reloadAfterReconnect(bool read);
    // The query answered again from memory as a whole; the records shown, or -1
    // when no answer could be given.
    int refreshRows();
    // How the last changes were shown: patched in place (true) or as a whole.
    bool lastPatched() const { return m_lastPatched; }

private:
    struct Kept;
    bool patch(const DirectoryStore::OtherChanges &changes);
    // The first grid row after those the answer put there in its order.
    int answeredEnd() const;
    // The grid row of the record `id` shown under the name `name`, among rows
    // 1 .. end - 1; -1 when it is not there.
    int findRow(QByteArrayView name, int id, int end) const;
    // Where a record named `name` with `id` goes among rows 1 .. end - 1.
    int insertionRow(QByteArrayView name, int id, int end) const;
    bool inPlace(int gridRow, QByteArrayView name, int id, int end) const;
    bool gridBefore(int gridRow, QByteArrayView name, int id) const;
    bool beforeGrid(QByteArrayView name, int id, int gridRow) const;
    // The cells of a grid row set to the record's values; the changed ones repainted.
    void updateCells(int gridRow, const DirectoryRows &rows, int row);
    void insertRecordRow(int gridRow, const DirectoryRows &rows, int row);
    int idOfRow(int row) const;
    bool isAnswered(int id) const;
    void countsChanged(int records);
    void loadQueryAgain();

    Kept keep() const;
    std::vector<int> rowsNow(const Kept &kept);
    void restore(const Kept &kept, const std::vector<int> &rows);

    CvantorZARNEView &m_view;
    CGridCtrl &m_grid;
    // The query the grid answers, once a loading has answered it from memory.
    DirectoryQuery m_query;
    bool m_answered = false;
    // The records that answer put in the grid, ascending; any other record row
    // was entered here since.
    std::vector<int> m_answeredIds;
    bool m_lastPatched = false;
};
