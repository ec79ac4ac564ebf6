#pragma once

#include <QString>

struct pg_conn;

// The shape of a directory on a PostgreSQL server: table zarne with the file's 13
// columns in the file's physical order ("SELECT *" is bound by position), id an
// identity column, every text at most 255 characters (the server refuses longer
// ones); the one-row table options; and a trigger that tells every listening
// client on channel vz_changes what changed.
//
// A notification's payload is "<kind> <id>" with kind insert, update or delete,
// one for every row changed, or "reload" when the whole directory was replaced
// (truncated, or options changed): a client then reads everything again.
namespace ServerSchema {

inline constexpr const char *ChangeChannel = "vz_changes";

// Creates what is missing (tables, trigger function, triggers) inside the
// caller's transaction. False with *error set when the server refuses.
bool create(pg_conn *conn, QString *error = nullptr);

// Whether both tables exist in the connection's search path.
bool exists(pg_conn *conn, QString *error = nullptr);

// Lets `role` read both tables (editors: also insert, update and delete rows of
// zarne). The role name is quoted by the server, never spliced in raw.
bool grantReaders(pg_conn *conn, const QString &role, QString *error = nullptr);
bool grantEditors(pg_conn *conn, const QString &role, QString *error = nullptr);

} // namespace ServerSchema
