#pragma once

class ProgramSession;
class ViewAccess;

// Blank rows, through which new records are entered, and the two ways rows leave
// the grid: the selection, or the row under the context menu. A blank row lives
// in the grid only; a record row's record is deleted from the directory first.
class BlankRows
{
public:
    BlankRows(ProgramSession &session, ViewAccess &view);

    void AddBlankRow();        // 32773
    void AddBlankRows();       // 32827
    void DeleteSelectedRows(); // 32772
    void DeleteContextRow();   // 1027

private:
    ProgramSession &m_session;
    ViewAccess &m_view;
};
