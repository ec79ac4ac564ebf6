#include "ServerUpdate.h"

#include "DatabaseInstaller.h"
#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "platform/ProgramFolder.h"
#include "resources/UpdateTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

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

// The archive's other items (the help topics) for the program's folder, where a
// file's update puts them: first copied beside their places, then, once the
// server holds the new directory, renamed into them; after a failure anywhere
// none is. Never the database, and nothing the installation kept for itself.
class OtherItems
{
public:
    explicit OtherItems(const QString &unpacked) : m_unpacked(unpacked) {}
    ~OtherItems()
    {
        for (const auto &[part, target] : m_staged)
            QFile::remove(part);
    }
    bool stage(QString *error)
    {
        const QDir from(m_unpacked);
        QDirIterator it(m_unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = from.relativeFilePath(source);
            if (relative == DatabaseInstaller::DatabaseName || relative.startsWith(QLatin1Char('.'))
                || relative.startsWith(QLatin1String("archive-")))
                continue;
            const QString target = ProgramFolder::filePath(relative);
            const QString part = target + QStringLiteral(".part");
            QDir().mkpath(QFileInfo(target).path());
            QFile::remove(part);
            if (!QFile::copy(source, part)) {
                *error = UpdateTexts::writeErrorReason(errno);
                return false;
            }
            m_staged.emplace_back(part, target);
        }
        return true;
    }
    void place()
    {
        for (const auto &[part, target] : m_staged)
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData());
        m_staged.clear();
    }

private:
    QString m_unpacked;
    std::vector<std::pair<QString, QString>> m_staged;
};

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
    OtherItems others(scratch.path());
    if (!others.stage(&error)
        || !store.replaceFrom(QDir(scratch.path()).filePath(DatabaseInstaller::DatabaseName), &error)) {
        outcome.kind = Outcome::CopyFailed;
        outcome.error = error;
        return outcome;
    }
    others.place();
    outcome.kind = Outcome::Replaced;
    return outcome;
}

} // namespace ServerUpdate
