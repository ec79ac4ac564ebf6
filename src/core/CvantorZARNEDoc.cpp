#include "CvantorZARNEDoc.h"

#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "resources/Texts.h"

#include <QDir>
#include <QFileInfo>

// Where the directory lives is read once, at start-up.
CvantorZARNEDoc::CvantorZARNEDoc(QObject *parent) : CvantorZARNEDoc(Profile::databaseServer(), parent) {}

CvantorZARNEDoc::CvantorZARNEDoc(const QString &serverUri, QObject *parent) : QObject(parent)
{
    // The program's folder becomes the current directory; relative names resolve
    // there.
    QDir::setCurrent(ProgramFolder::path());
    openStore(serverUri);
}

void CvantorZARNEDoc::openStore(const QString &serverUri)
{
    if (m_store)
        m_store->disconnectStore();
    // The old store goes before the new one connects: a file is held by one
    // connection at a time.
    m_store.reset();
    m_serverUri = serverUri.trimmed();
    m_store = makeDirectoryStore(m_serverUri, ProgramFolder::path() + QStringLiteral("vzdb"));
    m_store->setFileChooser([this](const QString &failedFile) { return chooseDatabaseFile(failedFile); });
}

CvantorZARNEDoc::~CvantorZARNEDoc() = default;

QString CvantorZARNEDoc::chooseDatabaseFile(const QString &failedFile) const
{
    const QFileInfo failed(failedFile);
    if (failed.exists())
        MessageBoxes::appBox(m_dialogParent, Texts::DatabaseFileUnusable.arg(QDir::toNativeSeparators(failedFile)));
    else
        MessageBoxes::appBox(m_dialogParent, Texts::DatabaseFileMissing.arg(
                                                 failed.fileName(), QDir::toNativeSeparators(failed.absolutePath())));
    return MessageBoxes::openFileName(m_dialogParent, Texts::ChooseDatabaseCaption,
                                      QFileInfo(failedFile).absolutePath(), Texts::DatabaseFileFilter);
}

void CvantorZARNEDoc::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}
