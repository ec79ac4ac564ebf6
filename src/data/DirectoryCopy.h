#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Moves a whole directory (tables ZARNE and OPTIONS, every column, ids kept)
// between two places, each a database file or a PostgreSQL server named by a
// libpq URI. The source is read completely first, inside one read transaction;
// the target then gets its schema when it has none and all its rows replaced in
// one transaction: afterwards it holds exactly the source's rows, or, after any
// failure, exactly what it held before. A target file that did not exist is made
// under a temporary name beside it and appears only once complete.
//
// On a server the rows go in by COPY with the per-row trigger off inside the
// transaction: the truncation's one "reload" tells listening clients, instead of
// one notification per record. That needs the tables' owner, as the update does.
namespace DirectoryCopy {

struct Options
{
    // Roles granted reading, or reading and editing, on a server target.
    QStringList readers;
    QStringList editors;
    // Told now and then while records are written: done of total.
    std::function<void(int done, int total)> progress;
};

struct Result
{
    bool ok = false;
    int records = 0; // rows of ZARNE copied
    QString error;   // in Russian, when !ok; never holds a password
};

Result copy(const QString &from, const QString &to, const Options &options = {});

// A server rather than a file name: a postgresql:// (or postgres://) URI, or a
// libpq keyword string ("host=... dbname=...").
bool isServer(const QString &location);
// Whether a libpq connection string (URI or key=value) carries a password, in
// user:password@ or as a password parameter: such a string is never stored.
bool holdsPassword(const QString &conninfo);
// Whether libpq understands the string at all; *error says why not.
bool parses(const QString &conninfo, QString *error = nullptr);
// A location as it may be shown: a file as given; a server as
// "user@host:port/database" from the parts it names, never its password.
QString shown(const QString &location);

} // namespace DirectoryCopy
