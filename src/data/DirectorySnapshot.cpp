/*
 * Reads the table ZARNE of a database file into a DirectoryRows over a connection that lasts for
 * one call. One SQLite code, rc, runs through opening, preparing and reading; a step is taken only
 * when the one before it succeeded. Whatever rc ends as is turned into a Result, and the statement
 * and connection are released at one place.
 */
#include "DirectorySnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

DirectorySnapshot::Result resultOf(int rc)
{
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517 (0x205),
    // and 0x205 & 0xFF gives 5, SQLITE_BUSY.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DirectorySnapshot::Result::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR: // no table ZARNE
        return DirectorySnapshot::Result::NotADirectory;
    case SQLITE_CANTOPEN: return DirectorySnapshot::Result::Missing;
    default: return DirectorySnapshot::Result::Failed;
    }
}

} // namespace

DirectorySnapshot::Result DirectorySnapshot::read(const QString &file, DirectoryRows &rows, QString *error)
{
    rows.drop();
    const QFileInfo fi(file);
    if (!fi.exists()) {
        if (error)
            *error = QStringLiteral("no such file");
        return Result::Missing;
    }
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fi.absoluteFilePath()).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyWaitMs);
        // The file's size tells how much to reserve; the count of rows is not
        // worth a second pass.
        rc = sqlite3_prepare_v2(db, "SELECT * FROM ZARNE", -1, &st, nullptr);
        if (rc == SQLITE_OK && sqlite3_column_count(st) != DirectoryRows::Columns)
            rc = SQLITE_NOTADB;
        if (rc == SQLITE_OK) {
            rc = rows.read(st, 0, fi.size(), {});
            // A complete reading ends with SQLITE_DONE, so it becomes SQLITE_OK for the one test
            // below.
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
    }
    Result result = rc == SQLITE_OK ? Result::Read : resultOf(rc);
    // The message belongs to the connection, so it is copied before the close.
    if (result != Result::Read && error)
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (result != Result::Read)
        rows.drop();
    return result;
}
