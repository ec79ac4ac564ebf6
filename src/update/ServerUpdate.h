#pragma once

#include "data/DatabaseCheck.h"

#include <QString>

class ProgramSession;

// The database update of a directory kept on a server. The program-version
// question is the same as for the file; the new database is offered only to a
// user who owns the server's tables, and it replaces every row of both tables in
// one transaction (other clients then read everything again, told by the
// server). The downloaded archive is unpacked and checked exactly as for the
// file, in a scratch folder: the program's own folder is not touched.
namespace ServerUpdate {

// Whether the directory in use takes a newer one as a copy of its records (it is
// not a file of the program's that the installer replaces).
bool active(const ProgramSession &session);
// Whether a newer database may be offered: always for the file; on a server only
// while connected as the owner of the tables.
bool mayReplace(const ProgramSession &session);

struct Outcome
{
    enum Kind {
        Replaced,          // the server holds the new directory
        NotInstalled,      // the archive did not hold a database the program can use
        ArchiveCopyFailed, // the copy of the old directory asked for could not be made
        CopyFailed,        // the server refused; it holds the old directory still
    } kind = NotInstalled;
    QString error;       // why, for ArchiveCopyFailed and CopyFailed
    QString archiveCopy; // the copy made in the archive folder, if any
    DatabaseCheck check; // what the new database holds
};

// Puts the database of a downloaded archive on the server in place of the
// directory there, first copying that one into the archive folder when
// `archiveOldBase` is set and the folder exists. The archive's other items (the
// help topics) go into the program's folder as a file's update puts them, once
// the server holds the new directory. Runs on the GUI thread.
Outcome replace(const ProgramSession &session, const QString &archivePath, bool archiveOldBase);

} // namespace ServerUpdate
