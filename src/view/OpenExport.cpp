// Opening another database file for the run, and the export of the grid to a
// comma-separated text file.
#include "CvantorZARNEView.h"

#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "platform/MessageBoxes.h"

#include <QFileInfo>

void CvantorZARNEView::openDatabase()
{
    const QString file = MessageBoxes::openFileName(this, QStringLiteral("Открыть"),
                                                    MessageBoxes::userFilesFolder() + QStringLiteral("/vzdb.mdb"),
                                                    QStringLiteral("База данных Microsoft Access (*.mdb)"));
    if (file.isEmpty())
        return;
    DirectoryStore &set = store();
    set.disconnectStore();
    // The chosen file is the one the next connection opens.
    set.setDatabaseFile(QFileInfo(file).absoluteFilePath());
    ShowAll();
}

void CvantorZARNEView::exportText()
{
    CGridCtrl &grid = m_grid;
    if (!m_session.commandStates.on(CommandStates::Export) || grid.RowCount() <= 1)
        return;
    // Beside the program's own kind (Windows-1251), a CSV file in UTF-8 that Linux
    // programs read as it is.
    const QString csvUtf8 = QStringLiteral("CSV (UTF-8) (*.csv)");
    QString kind;
    const QString file = MessageBoxes::saveFileName(
        this, QStringLiteral("Сохранить как"), MessageBoxes::userFilesFolder(),
        QStringLiteral("Текст (разделители - запятые) (*.txt);;") + csvUtf8, QStringLiteral("txt"),
        QStringLiteral("vzdb.txt"), &kind);
    if (file.isEmpty())
        return;
    const auto encoding = kind == csvUtf8 ? CGridCtrl::TextEncoding::Utf8 : CGridCtrl::TextEncoding::Cp1251;
    if (!grid.SaveAsText(file, QStringLiteral(","), encoding))
        return;
    // The file is in the Windows-1251 code page; what it cannot hold must not
    // vanish unnoticed.
    if (const int replaced = grid.LastUnencodableCount(); replaced > 0)
        MessageBoxes::appBox(this,
                             QStringLiteral("Символов, которых нет в кодировке Windows-1251: %1.\n"
                                            "В файле они заменены знаком \"?\".")
                                 .arg(replaced),
                             QMessageBox::Warning);
}
