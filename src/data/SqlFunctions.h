#pragma once

#include <QByteArrayView>

struct sqlite3;

// Text semantics the directory's users expect: LIKE that ignores case for Cyrillic
// as for Latin ('%' and '_' keep their meaning), and a Russian reader's order for
// names. Both work on UTF-8 directly, without building strings.
namespace SqlFunctions {

inline constexpr const char *CollationName = "VZRU";

// Registers like(A,B), like(A,B,E) and the collation on a connection.
bool install(sqlite3 *db);

bool like(QByteArrayView pattern, QByteArrayView text, char32_t escape = 0);
// <0, 0, >0; 0 only for byte-identical texts.
int collate(QByteArrayView a, QByteArrayView b);
// Case folding used by both.
char32_t fold(char32_t c);
// Appends to `key` the primary key of a text: byte-wise comparison of two keys
// (a key that is the beginning of another first) orders their texts as collate()
// does before its tie-break.
void appendSortKey(QByteArrayView utf8, QByteArray &key);

} // namespace SqlFunctions
