#pragma once

#include "data/DatabaseCheck.h"

#include <QString>
#include <QStringList>
#include <functional>

// Puts the items of a downloaded zip archive, the new vzdb.mdb among them, in
// place of the ones in use, without ever leaving a broken or mixed directory:
//
// 1. every item is unpacked into a staging folder ".vzupdate-*" inside the
//    program's folder (stored names are kept inside the program's folder
//    whatever they say);
// 2. the new vzdb.mdb must be a database the program can use as its own
//    (DatabaseCheck);
// 3. the old database is copied into "archive/" when asked; a copy that was asked
//    for and fails stops the installation;
// 4. a journal naming every move is written into the staging folder, then the old
//    files are moved aside into it and the new ones into place, the database last.
//
// The caller then reloads the directory and either commit()s, which keeps the new
// set, or rollBack()s, which puts the old set back. A crash at any moment leaves
// a journal that the next start (recoverInterrupted) rolls back, or, once the
// installation was committed, merely cleans up: afterwards the folder holds the
// old set or the new set, never a mix. The connection must be closed before
// install() and until commit() or rollBack().
class DatabaseInstaller
{
public:
    static constexpr qint64 MaxUnpackedSize = qint64(1) << 30;
    static inline const QString DatabaseName = QStringLiteral("vzdb.mdb");

    enum class Outcome {
        Installed,         // the new set is in place, waiting for commit() or rollBack()
        NotAnArchive,      // cannot be opened as a zip archive
        NoItems,           // an archive without items
        UnpackFailed,      // an item could not be unpacked, too much data, no vzdb.mdb
        Refused,           // the new vzdb.mdb is not a database the program can use
        ArchiveCopyFailed, // the copy of the old database asked for could not be made
        PlaceFailed,       // the unpacked files could not be moved into place
    };

    explicit DatabaseInstaller(const QString &programFolder);
    // An installation neither committed nor rolled back is rolled back.
    ~DatabaseInstaller();
    DatabaseInstaller(const DatabaseInstaller &) = delete;
    DatabaseInstaller &operator=(const DatabaseInstaller &) = delete;

    // Copy the old database into "archive/" before it is replaced.
    void setArchiveOldBase(bool on, const QString &localBaseVersion);
    Outcome install(const QString &archivePath);
    // After Installed: keep the new set, or put the old one back. False when the
    // commit could not be recorded; the installation then waits for rollBack().
    bool commit();
    void rollBack();

    // What the check found in the new database (its version and record count), or
    // why it was refused.
    const DatabaseCheck &check() const { return m_check; }
    // After install(): the copy made in the archive folder (empty when none), why
    // a copy asked for failed, and the files put in place, relative to the
    // program's folder.
    QString archiveCopy() const { return m_archiveCopy; }
    QString archiveCopyError() const { return m_archiveCopyError; }
    QStringList placedFiles() const { return m_placed; }

    // A stored name as a path inside the program's folder: '\' is a separator, a
    // drive letter, leading separators and "." and ".." parts are dropped. Empty
    // when nothing is left. *isDirectory tells a folder item ("name/").
    static QString sanitizeStoredName(const QString &stored, bool *isDirectory = nullptr);
    // Copies folder/vzdb.mdb to folder/archive/<version>.mdb, or "<version>(1).mdb",
    // "(2)" … when that exists; never overwrites, and never leaves half a copy.
    // Returns the copy; empty when there is no archive folder (no error) or when
    // the copy failed (*error says why, in Russian).
    static QString archiveOldDatabase(const QString &folder, const QString &version, QString *error = nullptr);
    // The same for any database file: copies `source` into `archiveFolder` under
    // the name its version gives, on the same terms.
    static QString archiveFile(const QString &source, const QString &archiveFolder, const QString &version,
                               QString *error = nullptr);

    // Run at every start, before the database is opened: finishes or rolls back an
    // installation that a crash interrupted and removes every staging folder.
    static void recoverInterrupted(const QString &programFolder);

    // Called with a running number before every change of the program's folder
    // while items are placed, committed or put back (tests stop the process there).
    static void setStepHook(std::function<void(int step)> hook);

private:
    void removeStaging();

    QString m_folder;
    bool m_archiveOldBase = false;
    QString m_localBaseVersion;
    QString m_archiveCopy;
    QString m_archiveCopyError;
    QStringList m_placed;
    DatabaseCheck m_check;
    QString m_staging; // the staging folder while one exists
    bool m_pending = false;
};
