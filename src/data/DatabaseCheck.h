#pragma once

#include <QString>

// Whether a file is a directory database the program can use exactly as it uses
// its own: an SQLite file that is intact, ZARNE a table with the 13 columns in
// their order (ID the key the database assigns), fewer records than the loading's
// limit, and OPTIONS a table of VERSION and THANKS with exactly one row whose
// version is not empty. The installer accepts a downloaded database only when this
// says so, and vzdb-publish refuses to publish one it would not accept.
//
// The file is opened read-only and never changed.
struct DatabaseCheck
{
    bool ok = false;
    QString reason;  // in Russian, for the user or the author, when !ok
    QString version; // OPTIONS.VERSION
    int records = 0; // rows of ZARNE

    static DatabaseCheck of(const QString &file);
};
