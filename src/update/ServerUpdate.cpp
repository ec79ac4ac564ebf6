#include "ServerUpdate.h"

#include "DatabaseInstaller.h"
#include "core/ProgramSession.h"
#include "data/CvantorZARNESet.h"
#include "data/DirectoryCopy.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ServerUpdate {
namespace {

// The directory on the server as a file in the archive folder, named as the
// file's own copies are: "<version>.mdb", then "<version>(1).mdb" and so on.
// No folder, no copy and no error.
bool archiveServer(const QString &uri, const QString &version, Outcome &outcome)
{
    const QString dir = ProgramFolder::filePath(QStringLiteral("archive"));
    if (!QFileInfo(dir).isDir())
        return true;
    // The version comes from the database: it names a file, never a path.
    QString safe = version;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    QString target = dir + QLatin1Char('/') + safe + QStringLiteral(".mdb");
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = dir + QLatin1Char('/') + safe + QString::asprintf("(%d)", n) + QStringLiteral(".mdb");
    const DirectoryCopy::Result r = DirectoryCopy::copy(uri, target);
    if (!r.ok) {
        outcome.kind = Outcome::ArchiveCopyFailed;
        outcome.error = r.error;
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
    if (archiveOldBase && !archiveServer(uri, session.localBaseVersion, outcome))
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
