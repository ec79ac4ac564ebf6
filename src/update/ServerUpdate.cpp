#include "ServerUpdate.h"

#include "DatabaseInstaller.h"
#include "core/ProgramSession.h"
#include "data/CvantorZARNESet.h"
#include "data/DirectoryCopy.h"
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
bool archiveServer(const QString &uri, const QString &version, const QString &scratch, Outcome &outcome)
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
    const DirectoryCopy::Result r = DirectoryCopy::copy(uri, copy);
    if (!r.ok) {
        outcome.kind = Outcome::ArchiveCopyFailed;
        outcome.error = r.error;
        return false;
    }
    QString error;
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
    return session.recordset && session.recordset->isServer();
}

bool mayReplace(const ProgramSession &session)
{
    if (!active(session))
        return true;
    return session.databaseReady && session.recordset->rights().ownsTables;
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

    const QString uri = session.recordset->server();
    if (archiveOldBase && !archiveServer(uri, session.localBaseVersion, scratch.path(), outcome))
        return outcome;
    const DirectoryCopy::Result r =
        DirectoryCopy::copy(QDir(scratch.path()).filePath(DatabaseInstaller::DatabaseName), uri);
    if (!r.ok) {
        outcome.kind = Outcome::CopyFailed;
        outcome.error = r.error;
        return outcome;
    }
    outcome.kind = Outcome::Replaced;
    return outcome;
}

} // namespace ServerUpdate
