#pragma once

#include <functional>

class CGridCtrl;
class DirectoryStore;
class ProgramSession;
class QString;
class QWidget;

// The view's two commands on files: opening another database file for the run,
// and the export of the grid to a comma-separated text file (the folder and kind
// chosen last time offered again).
class FileCommands
{
public:
    FileCommands(ProgramSession &session, CGridCtrl &grid, DirectoryStore &store, QWidget *owner,
                 std::function<void(const QString &)> statusLine, std::function<void()> showAll);

    void openDatabase();
    void exportText();

private:
    ProgramSession &m_session;
    CGridCtrl &m_grid;
    DirectoryStore &m_store;
    QWidget *m_owner;
    std::function<void(const QString &)> m_statusLine;
    std::function<void()> m_showAll;
};
