#pragma once

#include <QStringList>

// Where a local socket can live. A Unix socket's path must fit the system's
// address (107 bytes on Linux), and a user's runtime folder can be deeper than
// that; every copy of the program derives the same short name from the full path,
// so that a second copy still finds the first.
namespace LocalSocketName {
// The names to try, in order, for a socket meant for `path` (absolute): the path
// itself when the system can bind it, then a short name derived from it in a
// folder of this user's own under /tmp (left out when that folder is missing and
// cannot be made, or is not this user's alone).
QStringList candidates(const QString &path);
// The longest socket path, in bytes of its file-name encoding, the system binds;
// 0 when it has no such limit.
int maximumPathBytes();
} // namespace LocalSocketName
