#pragma once

// Puts the rows of a directory file into a server database for the tests that
// run against both engines: the server's schema, both tables copied with their
// IDs, the identity continuing after the highest one, as the file's does.
// Plain libpq and SQLite, so that the tests do not depend on the program's own
// copying.

#include "DirectoryDump.h"

#include "data/Schema.h"
#include "data/ServerSchema.h"

#include <QFile>
#include <QString>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace ServerDirectory {

inline bool copyFile(const QString &file, const QString &uri, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open ") + file;
        sqlite3_close(db);
        return false;
    }
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    // The file's texts are UTF-8, whatever the database keeps them in.
    PQsetClientEncoding(conn, "UTF8");
    auto run = [&](const char *sql) {
        if (!ok)
            return;
        PGresult *r = PQexec(conn, sql);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            ok = false;
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        }
        PQclear(r);
    };
    if (!ok)
        *error = QString::fromUtf8(PQerrorMessage(conn));
    run("BEGIN");
    if (ok && !ServerSchema::create(conn, error))
        ok = false;
    auto copyTable = [&](const char *select, const char *copy, int columns) {
        if (!ok)
            return;
        PGresult *r = PQexec(conn, copy);
        ok = PQresultStatus(r) == PGRES_COPY_IN;
        if (!ok)
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!ok)
            return;
        sqlite3_stmt *st = nullptr;
        // A file the rows cannot be read from fails the copy rather than leaving
        // the table empty.
        const bool readable = sqlite3_prepare_v2(db, select, -1, &st, nullptr) == SQLITE_OK;
        if (!readable) {
            ok = false;
            *error = QStringLiteral("cannot read %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db)));
        }
        QByteArray line;
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c)
                    line += '\t';
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                if (!t) {
                    line += "\\N";
                    continue;
                }
                for (const char *p = t; *p; ++p) {
                    switch (*p) {
                    case '\\': line += "\\\\"; break;
                    case '\t': line += "\\t"; break;
                    case '\n': line += "\\n"; break;
                    case '\r': line += "\\r"; break;
                    default: line += *p;
                    }
                }
            }
            line += '\n';
            ok = PQputCopyData(conn, line.constData(), int(line.size())) == 1;
        }
        if (!ok && readable)
            *error = QString::fromUtf8(PQerrorMessage(conn));
        sqlite3_finalize(st);
        ok = PQputCopyEnd(conn, ok ? nullptr : "the copy failed") == 1 && ok;
        while ((r = PQgetResult(conn))) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                if (readable)
                    *error = QString::fromUtf8(PQresultErrorMessage(r));
            }
            PQclear(r);
        }
    };
    // The same columns in the same order on both sides; the server folds the
    // unquoted names to its lower-case ones.
    copyTable(DirectoryDump::zarneQuery().constData(),
              ("COPY zarne (" + DirectoryDump::columnList() + ") FROM STDIN").constData(), Schema::ZarneColumnCount);
    copyTable("SELECT VERSION, THANKS FROM OPTIONS", "COPY options (version, thanks) FROM STDIN", 2);
    run("SELECT setval(pg_get_serial_sequence('zarne', 'id'), coalesce(max(id), 0) + 1, false) FROM zarne");
    run("COMMIT");
    PQfinish(conn);
    sqlite3_close(db);
    return ok;
}

} // namespace ServerDirectory
