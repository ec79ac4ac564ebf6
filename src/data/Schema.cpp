/*
 * Builds a new directory database by running all its statements in one sqlite3_exec call.
 */
#include "Schema.h"

#include <sqlite3.h>

namespace Schema {

bool create(sqlite3 *db, QString *error)
{
    static const char *const sql = "CREATE TABLE ZARNE ("
                                   " NAME TEXT, KAFEDRA TEXT, FAK TEXT, WORK TEXT, ZVANIE TEXT, DATA_BORN TEXT,"
                                   " ADUCATION TEXT, TELEPHONE TEXT, ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " EMAIL TEXT, URL TEXT, COMMENT TEXT, PREDMET TEXT);"
                                   "CREATE INDEX ZARNE_NAME ON ZARNE(NAME);"
                                   "CREATE TABLE OPTIONS (VERSION TEXT, THANKS TEXT);";
    char *msg = nullptr;
    // Stops at the first statement that fails; those before it stay done unless the caller holds a
    // transaction.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
    // SQLite allocated the message and it has been copied by now; freeing null does nothing.
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

} // namespace Schema
