/*
 * Reads both tables through SQLite or libpq and turns them into the same list of lines, so that a
 * file and a server can be compared directly. The two readers share the queries and the cell
 * format, which keeps column order and row order alike. Failures become lines in angle brackets
 * instead of stopping the dump.
 */
#pragma once

#include "data/Schema.h"

#include <QFile>
#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>

// Every value of both tables of a directory, in a file or on a server, as one line
// per row ("ZARNE" rows by ID, then "OPTIONS" rows), NULL told apart from an empty
// text: two directories hold the same data exactly when their dumps are equal.
namespace DirectoryDump {

inline QByteArray columnList()
{
    QByteArray list;
    for (const char *c : Schema::ZarneColumns)
        list += (list.isEmpty() ? "" : ", ") + QByteArray(c);
    return list;
}

inline QByteArray zarneQuery()
{
    return "SELECT " + columnList() + " FROM ZARNE ORDER BY ID";
}
// Sorting by both columns fixes the order even where versions repeat.
inline const char *const OptionsQuery = "SELECT VERSION, THANKS FROM OPTIONS ORDER BY VERSION, THANKS";

// The '=' keeps a stored text "<NULL>" apart from a real NULL; an empty text becomes a lone "=".
inline QString cell(bool null, const char *text, int size)
{
    return null ? QStringLiteral("<NULL>") : QLatin1Char('=') + QString::fromUtf8(text, size);
}

inline QStringList ofFile(const QString &path)
{
    QStringList out;
    sqlite3 *db = nullptr;
    // Opened read-only, a missing file is an error and is not created.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite wants the handle closed even after a failed open.
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    const QByteArray zarne = zarneQuery();
    for (const char *sql : {zarne.constData(), OptionsQuery}) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            // A failed prepare leaves `st` null, so there is nothing to finalize.
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << cell(sqlite3_column_type(st, c) == SQLITE_NULL,
                            reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
            out << row.join(QLatin1Char('\x1f'));
        }
        sqlite3_finalize(st);
        // Ends each table read, so an empty one still leaves its mark.
        out << QStringLiteral("--");
    }
    sqlite3_close(db);
    return out;
}

inline QStringList ofServer(const QString &uri)
{
    QStringList out;
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq needs this for a failed connection too.
        PQfinish(conn);
        return {QStringLiteral("<cannot connect>")};
    }
    const QByteArray zarne = zarneQuery();
    for (const char *sql : {zarne.constData(), OptionsQuery}) {
        PGresult *r = PQexec(conn, sql);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
        } else {
            for (int row = 0; row < PQntuples(r); ++row) {
                QStringList values;
                for (int c = 0; c < PQnfields(r); ++c)
                    values << cell(PQgetisnull(r, row, c), PQgetvalue(r, row, c), PQgetlength(r, row, c));
                out << values.join(QLatin1Char('\x1f'));
            }
        }
        // Error results hold memory as well, so both branches come through here.
        PQclear(r);
        out << QStringLiteral("--");
    }
    PQfinish(conn);
    return out;
}

} // namespace DirectoryDump
