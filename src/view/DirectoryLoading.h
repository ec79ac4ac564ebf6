#pragma once

#include <functional>
#include <vector>

class CGridCtrl;
class CvantorZARNEDoc;
class DirectoryStore;
class ProgramSession;
class QLabel;
class QProgressBar;
class QWidget;
struct DirectoryQuery;

// The loading: every show-all, quick search and filter replaces the grid's rows
// with the records of one query, in name order, through here. It connects when
// needed, reads the directory (or answers from the rows already in memory), says
// in a box why it could not, and reads the directory's options with it. Also the
// grid's columns for the directory: their headers and widths.
class DirectoryLoading
{
public:
    DirectoryLoading(ProgramSession &session, CvantorZARNEDoc &doc, CGridCtrl &grid, QProgressBar &progress,
                     QLabel &blankCounter, QWidget *boxOwner);

    struct Result
    {
        int records = 0;        // -1 on failure, 0 over the record limit
        bool overLimit = false; // the query selects the record limit or more
        // The directory's rows were put in the grid, its options read with them.
        bool shown = false;
        // The answer came from the rows in memory: their rows, in the grid's order.
        bool fromMemory = false;
        std::vector<int> answer;
    };
    Result load(const DirectoryQuery &query);

    // The header row and the column widths (a width outside 0..1000 of `widths`,
    // or none given, takes the column's default).
    static void ColumnSetup(CGridCtrl &grid, const int *widths);
    static void DefaultWidths(CGridCtrl &grid);
    // Row `row` as a new blank row.
    static void FillBlankRow(CGridCtrl &grid, int row);

private:
    // Reads the directory, showing the progress bar while rows come from the store.
    int readDirectory(const DirectoryQuery &query, Result &result, bool &repainted);
    void readOptions();
    // A table over the record limit is never held in memory: the query's own rows.
    int loadByQuery(const DirectoryQuery &query, Result &result);

    ProgramSession &m_session;
    CvantorZARNEDoc &m_doc;
    CGridCtrl &m_grid;
    QProgressBar &m_progress;
    QLabel &m_blankCounter;
    QWidget *m_boxOwner;
};
