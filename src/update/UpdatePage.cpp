/*
 * Reads the downloaded page from the temporary file and passes its bytes to ParseUpdateData(), and
 * holds the update state shared by the check and the transfer. It may run on a worker thread, so
 * read errors are shown through GuiThread::call().
 */
#include "UpdatePage.h"

#include "GuiThread.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "resources/Texts.h"
#include "resources/UpdateTexts.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

void reportFileError(const QFile &file, const QPointer<QWidget> &boxOwner)
{
    const QString name = QFileInfo(file.fileName()).fileName();
    QString text;
    // The order matters: a missing file is not readable either and would otherwise be reported as
    // access denied.
    if (!file.exists())
        text = UpdateTexts::FileNotFound.arg(name);
    else if (!QFileInfo(file.fileName()).isReadable())
        text = UpdateTexts::FileAccessDenied.arg(name);
    else
        text = UpdateTexts::FileReadError.arg(name);
    GuiThread::call([&] { MessageBoxes::appBox(boxOwner, text, QMessageBox::Warning); });
}

} // namespace

UpdateState &updateState()
{
    static UpdateState state;
    return state;
}

QString UpdateTempFile()
{
    return ProgramFolder::filePath(QStringLiteral("1.tmp"));
}

bool ParseUpdatePage(QString &baseVersion, int &recordCount, QString &fileUrl, double &progVersion,
                     const QPointer<QWidget> &boxOwner)
{
    QFile file(UpdateTempFile());
    if (!file.open(QIODevice::ReadOnly)) {
        reportFileError(file, boxOwner);
        return false;
    }
    QByteArray raw;
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        // A negative count is an error and 0 the end of the file. After an error the output
        // arguments keep their old values, as nothing has been parsed.
        if (n < 0) {
            reportFileError(file, boxOwner);
            return false;
        }
        if (n == 0)
            break;
        raw.append(buffer, n);
    }
    file.close();
    return ParseUpdateData(raw, baseVersion, recordCount, fileUrl, progVersion);
}
