/*
 * Gives SQLite a case-insensitive LIKE and a Russian ordering, both computed on raw UTF-8 without
 * building strings. install() registers two thin callbacks that wrap SQLite's values in byte views
 * and hand them to like() and collate(). Both rest on fold(), and ordering goes one step further
 * through weight(), which also merges Ё with Е. appendSortKey() writes the same weights as bytes,
 * so a change to weight() moves the collation and the keys together, while a change to fold()
 * alters matching as well. The functions share no state.
 */
#include "SqlFunctions.h"

#include "platform/Utf8.h"

#include <QChar>
#include <cstring>
#include <sqlite3.h>

namespace SqlFunctions {
namespace {

using Utf8::next;

// Primary weight for ordering: case folded, and Ё sorted with Е as Russian readers expect.
inline char32_t weight(char32_t c)
{
    // Folding comes first, so one comparison covers both cases: Ё (0x0401) folds to 0x0451 and
    // then becomes 0x0435, the weight of Е and е.
    c = fold(c);
    return c == 0x0451 ? char32_t(0x0435) : c;
}

// SQLite turns "X LIKE Y" into like(Y, X), so the pattern arrives first and the text second.
// Returning without setting a result yields NULL, which is what a NULL argument must give.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *pattern = sqlite3_value_text(argv[0]);
    const auto *text = sqlite3_value_text(argv[1]);
    if (!pattern || !text)
        return; // NULL
    char32_t escape = 0;
    if (argc == 3) {
        const auto *e = sqlite3_value_text(argv[2]);
        if (!e)
            return;
        const int n = sqlite3_value_bytes(argv[2]);
        const unsigned char *p = e;
        escape = next(p, e + n);
        // Bytes left over after decoding one character mean the escape text was longer than that,
        // which is an error rather than a non-match.
        if (p != e + n) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // The lengths are read after sqlite3_value_text(), which may convert the value, so they count
    // UTF-8 bytes of the text actually compared.
    const bool m = like(QByteArrayView(reinterpret_cast<const char *>(pattern), sqlite3_value_bytes(argv[0])),
                        QByteArrayView(reinterpret_cast<const char *>(text), sqlite3_value_bytes(argv[1])), escape);
    sqlite3_result_int(ctx, m ? 1 : 0);
}

int collationFunction(void *, int na, const void *a, int nb, const void *b)
{
    return collate(QByteArrayView(static_cast<const char *>(a), na), QByteArrayView(static_cast<const char *>(b), nb));
}

} // namespace

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Basic Cyrillic capitals lie 0x20 below their small letters (А 0x0410, а 0x0430), while the
    // block from 0x0400, with Ё, lies 0x50 below.
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0x0430 && c <= 0x045F)
        return c;
    return QChar::toLower(c);
}

// Matches greedily and remembers only the last '%': starP is the pattern just after it, starS the
// text position where its remainder was last tried. For "%ab" against "aab" the first try fails at
// the second 'a', starS moves on one character, and the second try matches to the end. An earlier
// '%' never needs revisiting, because the latest one can absorb whatever it could.
bool like(QByteArrayView patternView, QByteArrayView textView, char32_t escape)
{
    const auto *p = reinterpret_cast<const unsigned char *>(patternView.data());
    const auto *pe = p + patternView.size();
    const auto *s = reinterpret_cast<const unsigned char *>(textView.data());
    const auto *se = s + textView.size();
    const unsigned char *starP = nullptr;
    const unsigned char *starS = nullptr;

    while (true) {
        if (p < pe) {
            const unsigned char *pn = p;
            char32_t pc = next(pn, pe);
            bool literal = false;
            // An escaped character loses its wildcard meaning but still matches regardless of
            // case. An escape that ends the pattern has nothing to quote and is handled as an
            // unescaped character.
            if (escape && pc == escape && pn < pe) {
                pc = next(pn, pe);
                literal = true;
            }
            if (!literal && pc == '%') {
                starP = pn;
                starS = s;
                p = pn;
                continue;
            }
            if (s < se) {
                const unsigned char *sn = s;
                const char32_t sc = next(sn, se);
                if ((!literal && pc == '_') || fold(pc) == fold(sc)) {
                    p = pn;
                    s = sn;
                    continue;
                }
            }
        } else if (s == se) {
            return true;
        }
        // Mismatch: let the last '%' swallow one more character, if there is one.
        if (!starP || starS >= se)
            return false;
        // Advances by a whole character, not a byte, so the retry never starts inside a multi-byte
        // sequence.
        next(starS, se);
        s = starS;
        p = starP;
    }
}

int collate(QByteArrayView av, QByteArrayView bv)
{
    const auto *a = reinterpret_cast<const unsigned char *>(av.data());
    const auto *ae = a + av.size();
    const auto *b = reinterpret_cast<const unsigned char *>(bv.data());
    const auto *be = b + bv.size();
    while (a < ae && b < be) {
        // Identical ASCII bytes have equal weights and are complete characters, so both sides can
        // skip decoding and stay on character boundaries.
        if (*a < 0x80 && *b < 0x80 && *a == *b) {
            ++a;
            ++b;
            continue;
        }
        const char32_t wa = weight(next(a, ae));
        const char32_t wb = weight(next(b, be));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // All weights so far were equal, so the text that has run out sorts first, before any
    // difference in case is considered.
    if (a < ae)
        return 1;
    if (b < be)
        return -1;
    // Equal but for case (or Ё/Е): a fixed tie-break keeps the order strict.
    const int n = std::memcmp(av.data(), bv.data(), size_t(qMin(av.size(), bv.size())));
    if (n)
        return n;
    return av.size() == bv.size() ? 0 : (av.size() < bv.size() ? -1 : 1);
}

// Adds to whatever the key already holds. Each weight is written as UTF-8: Ё, ё, Е and е all
// become 0xD0 0xB5, so texts differing only in case or in Ё/Е get the same key and need collate()
// to separate them.
void appendSortKey(QByteArrayView utf8, QByteArray &key)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    while (p < e) {
        // UTF-8 keeps the order of the code points it encodes.
        const char32_t w = weight(next(p, e));
        if (w < 0x80) {
            key.append(char(w));
        } else if (w < 0x800) {
            key.append(char(0xC0 | (w >> 6)));
            key.append(char(0x80 | (w & 0x3F)));
        } else if (w < 0x10000) {
            key.append(char(0xE0 | (w >> 12)));
            key.append(char(0x80 | ((w >> 6) & 0x3F)));
            key.append(char(0x80 | (w & 0x3F)));
        } else {
            key.append(char(0xF0 | ((w >> 18) & 0x07)));
            key.append(char(0x80 | ((w >> 12) & 0x3F)));
            key.append(char(0x80 | ((w >> 6) & 0x3F)));
            key.append(char(0x80 | (w & 0x3F)));
        }
    }
}

bool install(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Both argument counts are registered, since LIKE with an ESCAPE clause calls the
    // three-argument form. The chain stops at the first refusal, leaving earlier registrations in
    // place.
    return sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_collation(db, CollationName, SQLITE_UTF8, nullptr, collationFunction) == SQLITE_OK;
}

} // namespace SqlFunctions
