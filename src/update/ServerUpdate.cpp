#include "ServerUpdate.h"

#include "DatabaseInstaller.h"
#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "platform/ProgramFolder.h"
#include "resources/UpdateTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

namespace ServerUpdate {
namespace {

// The directory on the server as a file in the archive folder, named as the
// file's own copies are: "<version>.mdb", then "<version>(1).mdb" and so on,
// never in place of one that is there. It is first written whole into a fresh
// folder of `scratch`, then archived as the file's database is. No folder, no
// copy and no error.
bool archiveServer(DirectoryStore &store, const QString &version, const QString &scratch, Outcome &outcome)
{
    const QString dir = ProgramFolder::filePath(QStringLiteral("archive"));
    if (!QFileInfo(dir).isDir())
        return true;
    // A folder of its own: the scratch folder also holds whatever the update's
    // archive unpacked, under any name.
    QTemporaryDir own(QDir(scratch).filePath(QStringLiteral("archive-XXXXXX")));
    if (!own.isValid()) {
        outcome.kind = Outcome::ArchiveCopyFailed;
        outcome.error = UpdateTexts::writeErrorReason(errno);
        return false;
    }
    const QString copy = QDir(own.path()).filePath(DatabaseInstaller::DatabaseName);
    QString error;
    if (!store.writeCopy(copy, &error)) {
        outcome.kind = Outcome::ArchiveCopyFailed;
        outcome.error = error;
        return false;
    }
    const QString target = DatabaseInstaller::archiveFile(copy, dir, version, &error);
    if (!error.isEmpty()) {
        outcome.kind = Outcome::ArchiveCopyFailed;
        outcome.error = error;
        return false;
    }
    outcome.archiveCopy = target;
    return true;
}

} // namespace

bool active(const ProgramSession &session)
{
    return session.store && session.store->replaceableFile().isEmpty();
}

bool mayReplace(const ProgramSession &session)
{
    if (!active(session))
        return true;
    return session.databaseReady() && session.store->rights().ownsTables;
}

Outcome replace(const ProgramSession &session, const QString &archivePath, bool archiveOldBase)
{
    Outcome outcome;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return outcome;
    DatabaseInstaller installer(scratch.path() + QLatin1Char('/'));
    if (installer.install(archivePath) != DatabaseInstaller::Outcome::Installed || !installer.commit())
        return outcome;
    outcome.check = installer.check();

    DirectoryStore &store = *session.store;
    if (archiveOldBase && !archiveServer(store, session.localBaseVersion(), scratch.path(), outcome))
        return outcome;
    QString error;
    if (!store.replaceFrom(QDir(scratch.path()).filePath(DatabaseInstaller::DatabaseName), &error)) {
        outcome.kind = Outcome::CopyFailed;
        outcome.error = error;
        return outcome;
    }
    outcome.kind = Outcome::Replaced;
    return outcome;
}

} // namespace ServerUpdate
