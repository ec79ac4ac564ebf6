#pragma once

#include <QString>

// The program's folder: where vzdb.mdb, "1.tmp", "archive/" and "vzhelp/" live.
// It is the executable's folder when that is writable (a build or a portable copy);
// for an installed copy it is the per-user data folder, seeded on first use with the
// database and help installed beside the program.
namespace ProgramFolder {
QString path();                          // absolute, with a trailing '/'
void setOverride(const QString &folder); // tests run in their own folder
QString filePath(const QString &relative);
} // namespace ProgramFolder
