// Opening another database file for the run, and the export of the grid to a
// comma-separated text file.
#include "FileCommands.h"

#include "components/CGridCtrl.h"

#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "resources/ViewTexts.h"
#include "resources/WindowTexts.h"

#include <QFileInfo>

FileCommands::FileCommands(ProgramSession &session, CGridCtrl &grid, DirectoryStore &store, QWidget *owner,
                           std::function<void(const QString &)> statusLine, std::function<void()> showAll)
    : m_session(session)
    , m_grid(grid)
    , m_store(store)
    , m_owner(owner)
    , m_statusLine(std::move(statusLine))
    , m_showAll(std::move(showAll))
{
}

void FileCommands::openDatabase()
{
    const QString file = MessageBoxes::openFileName(m_owner, ViewTexts::OpenCaption,
                                                    MessageBoxes::userFilesFolder() + QStringLiteral("/vzdb.mdb"),
                                                    ViewTexts::OpenFilter);
    if (file.isEmpty())
        return;
    DirectoryStore &set = m_store;
    set.disconnectStore();
    // The chosen file is the one the next connection opens.
    set.setDatabaseFile(QFileInfo(file).absoluteFilePath());
    m_showAll();
}

void FileCommands::exportText()
{
    CGridCtrl &grid = m_grid;
    if (!m_session.commandStates.on(CommandStates::Export) || grid.RowCount() <= 1)
        return;
    // Beside the program's own kind (Windows-1251), a CSV file in UTF-8 that Linux
    // programs read as it is.
    const QString csvUtf8 = QStringLiteral("CSV (UTF-8) (*.csv)");
    // The folder and the kind chosen last time, while that folder is still there.
    const Profile::ExportChoice last = Profile::lastExport();
    const QString folder =
        !last.folder.isEmpty() && QFileInfo(last.folder).isDir() ? last.folder : MessageBoxes::userFilesFolder();
    QString kind = last.kind;
    const QString file = MessageBoxes::saveFileName(
        m_owner, ViewTexts::SaveAsCaption, folder, ViewTexts::ExportTextFilter + csvUtf8, QStringLiteral("txt"),
        kind == csvUtf8 ? QStringLiteral("vzdb.csv") : QStringLiteral("vzdb.txt"), &kind);
    if (file.isEmpty())
        return;
    Profile::setLastExport({QFileInfo(file).absolutePath(), kind});
    const auto encoding = kind == csvUtf8 ? CGridCtrl::TextEncoding::Utf8 : CGridCtrl::TextEncoding::Cp1251;
    if (!grid.SaveAsText(file, QStringLiteral(","), encoding))
        return;
    m_statusLine(WindowTexts::Exported.arg(grid.RowCount() - 1).arg(QFileInfo(file).fileName()));
    // The file is in the Windows-1251 code page; what it cannot hold must not
    // vanish unnoticed.
    if (const int replaced = grid.LastUnencodableCount(); replaced > 0)
        MessageBoxes::appBox(m_owner, ViewTexts::Unencodable.arg(replaced), QMessageBox::Warning);
}
