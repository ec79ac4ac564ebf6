#pragma once

// Puts the rows of a directory file into a server database for the tests that
// run against both engines: the server's schema, both tables copied with their
// IDs, the identity continuing after the highest one, as the file's does.
// Plain libpq and SQLite, so that the tests do not depend on the program's own
// copying.

#include "data/ServerSchema.h"

#include <QFile>
#include <QString>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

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
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    auto run = [&](const char *sql, int n = 0, const char *const *values = nullptr) {
        if (!ok)
            return;
        PGresult *r = PQexecParams(conn, sql, n, nullptr, values, nullptr, nullptr, 0);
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
    auto copyTable = [&](const char *select, const char *insert, int columns) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, select, -1, &st, nullptr);
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<const char *> values(static_cast<size_t>(columns), nullptr);
            for (int c = 0; c < columns; ++c)
                values[static_cast<size_t>(c)] = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            run(insert, columns, values.data());
        }
        sqlite3_finalize(st);
    };
    copyTable("SELECT NAME, KAFEDRA, FAK, WORK, ZVANIE, DATA_BORN, ADUCATION, TELEPHONE, ID, EMAIL, URL, COMMENT,"
              " PREDMET FROM ZARNE ORDER BY ID",
              "INSERT INTO zarne (name, kafedra, fak, work, zvanie, data_born, aducation, telephone, id, email, url,"
              " comment, predmet) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
              13);
    copyTable("SELECT VERSION, THANKS FROM OPTIONS", "INSERT INTO options (version, thanks) VALUES ($1, $2)", 2);
    run("SELECT setval(pg_get_serial_sequence('zarne', 'id'), coalesce(max(id), 0) + 1, false) FROM zarne");
    run(ok ? "COMMIT" : "ROLLBACK");
    PQfinish(conn);
    sqlite3_close(db);
    return ok;
}

} // namespace ServerDirectory
