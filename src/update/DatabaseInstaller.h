#pragma once

#include <QString>
#include <QStringList>

// Puts the database of a downloaded zip archive in place of the one in use,
// without ever leaving a broken directory behind:
//
// 1. every item is unpacked into a temporary folder inside the program's folder
//    (stored names are kept inside the program's folder whatever they say);
// 2. the new vzdb.mdb must open as a directory database;
// 3. only then is the old database copied into "archive/" (when asked), the other
//    items are moved into place and the database last, by one rename.
//
// On any failure the files moved so far are put back, the temporary files are
// removed and the old database is untouched. The connection must be closed
// before install() is called; the caller reconnects.
class DatabaseInstaller
{
public:
    static constexpr qint64 MaxUnpackedSize = qint64(1) << 30;
    static inline const QString DatabaseName = QStringLiteral("vzdb.mdb");

    enum class Outcome {
        Installed,
        NotAnArchive, // cannot be opened as a zip archive
        NoItems,      // an archive without items
        UnpackFailed, // an item could not be unpacked, too much data, no usable vzdb.mdb
        PlaceFailed,  // the unpacked files could not be moved into place
    };

    explicit DatabaseInstaller(const QString &programFolder);

    // Copy the old database into "archive/" before it is replaced.
    void setArchiveOldBase(bool on, const QString &localBaseVersion);
    Outcome install(const QString &archivePath);
    // After install(): the copy made in the archive folder (empty when none), and
    // the files put in place, relative to the program's folder.
    QString archiveCopy() const { return m_archiveCopy; }
    QStringList placedFiles() const { return m_placed; }

    // A stored name as a path inside the program's folder: '\' is a separator, a
    // drive letter, leading separators and "." and ".." parts are dropped. Empty
    // when nothing is left. *isDirectory tells a folder item ("name/").
    static QString sanitizeStoredName(const QString &stored, bool *isDirectory = nullptr);
    // Opens as a directory database: ZARNE with 13 columns, OPTIONS with 2, intact.
    static bool isDirectoryDatabase(const QString &file);
    // Copies folder/vzdb.mdb to folder/archive/<version>.mdb, or "<version>(1).mdb",
    // "(2)" … when that exists; never overwrites. Returns the copy, or empty when
    // no copy could be made (no archive folder, for example).
    static QString archiveOldDatabase(const QString &folder, const QString &version);

private:
    QString m_folder;
    bool m_archiveOldBase = false;
    QString m_localBaseVersion;
    QString m_archiveCopy;
    QStringList m_placed;
};
