#pragma once

#include <QStringList>

// Where a local socket can live. A Unix socket's path must fit the system's
// address (107 bytes on Linux), and a user's runtime folder can be deeper than
// that; every copy of the program derives the same short name from the full path,
// so that a second copy still finds the first.
namespace LocalSocketName {
// The names to try, in order, for a socket meant for `path` (absolute): the path
// itself when the system can bind it, then a short name derived from it in a
// folder of this user's own under /tmp. Touches no file.
QStringList candidates(const QString &path);
// Before listening at one of them: makes the folder of a short name when it is
// missing. False when that folder is not this user's alone: another user could
// then take or remove the socket, and nothing may listen or connect there.
bool prepare(const QString &name);
// Before connecting: whether the name's folder is fit to trust (a short name's
// folder must be this user's alone; it is not made).
bool trusted(const QString &name);
// The longest socket path, in bytes of its file-name encoding, the system binds;
// 0 when it has no such limit.
int maximumPathBytes();
} // namespace LocalSocketName
