#pragma once

#include <QString>

struct sqlite3;

// The shape of a directory database: table ZARNE with its 13 columns in this
// physical order (statements "SELECT * FROM ZARNE" are bound by position) and the
// one-row table OPTIONS.
namespace Schema {

inline constexpr int ZarneColumnCount = 13;
inline constexpr int OptionsColumnCount = 2;
inline constexpr const char *ZarneColumns[ZarneColumnCount] = {"NAME",      "KAFEDRA",   "FAK",       "WORK", "ZVANIE",
                                                               "DATA_BORN", "ADUCATION", "TELEPHONE", "ID",   "EMAIL",
                                                               "URL",       "COMMENT",   "PREDMET"};

// Creates both tables and the index on NAME in an empty database.
bool create(sqlite3 *db, QString *error = nullptr);

} // namespace Schema
