#include "DirectoryRows.h"

#include "SqlFunctions.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <numeric>
#include <sqlite3.h>
#include <string.h>

namespace {

constexpr const char *ColumnNames[DirectoryRows::Columns] = {"NAME",      "KAFEDRA",   "FAK",       "WORK", "ZVANIE",
                                                             "DATA_BORN", "ADUCATION", "TELEPHONE", "ID",   "EMAIL",
                                                             "URL",       "COMMENT",   "PREDMET"};
constexpr int NameField = 0;
constexpr int IdField = 8;
// Records patched where they lie in one change; more are read over as a whole.
constexpr int MaxInPlace = 64;

// A pattern that is a plain text followed by one '%': the rows it matches are
// among those whose sort key begins with the text's key.
bool isPlainPrefix(QByteArrayView pattern)
{
    if (pattern.size() < 2 || pattern.back() != '%')
        return false;
    const QByteArrayView text = pattern.first(pattern.size() - 1);
    return !text.contains('%') && !text.contains('_');
}

// A pattern that is '%', a plain text and '%': it matches the values that hold
// the text somewhere, letters compared as like() compares them.
bool isPlainContains(QByteArrayView pattern)
{
    if (pattern.size() < 3 || pattern.front() != '%' || pattern.back() != '%')
        return false;
    const QByteArrayView text = pattern.sliced(1, pattern.size() - 2);
    return !text.contains('%') && !text.contains('_');
}

// The UTF-8 of a text with its characters folded as like() folds them. A text
// holds the needle's folded characters exactly when its folded UTF-8 holds the
// needle's folded UTF-8: UTF-8 never lets a match begin inside a character.
// Writes the folded UTF-8 of utf8 at out, which has room for 4 bytes a byte of
// utf8 (a folded character never takes more); returns the end.
char *writeFolded(QByteArrayView utf8, char *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    while (p < e) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++p;
            continue;
        }
        if (e - p >= 2 && (b == 0xD0 || b == 0xD1)) {
            const unsigned char c = p[1];
            if (b == 0xD0 && c >= 0x90 && c <= 0x9F) { // А to П
                *out++ = char(0xD0);
                *out++ = char(c + 0x20);
                p += 2;
                continue;
            }
            if (b == 0xD0 && c >= 0xA0 && c <= 0xAF) { // Р to Я
                *out++ = char(0xD1);
                *out++ = char(c - 0x20);
                p += 2;
                continue;
            }
            if ((b == 0xD0 && c >= 0xB0 && c <= 0xBF) || (b == 0xD1 && c >= 0x80 && c <= 0x8F)) { // а to я
                *out++ = char(b);
                *out++ = char(c);
                p += 2;
                continue;
            }
        }
        const char32_t w = SqlFunctions::fold(Utf8::next(p, e));
        if (w < 0x80) {
            *out++ = char(w);
        } else if (w < 0x800) {
            *out++ = char(0xC0 | (w >> 6));
            *out++ = char(0x80 | (w & 0x3F));
        } else if (w < 0x10000) {
            *out++ = char(0xE0 | (w >> 12));
            *out++ = char(0x80 | ((w >> 6) & 0x3F));
            *out++ = char(0x80 | (w & 0x3F));
        } else {
            *out++ = char(0xF0 | ((w >> 18) & 0x07));
            *out++ = char(0x80 | ((w >> 12) & 0x3F));
            *out++ = char(0x80 | ((w >> 6) & 0x3F));
            *out++ = char(0x80 | (w & 0x3F));
        }
    }
    return out;
}

QByteArray folded(QByteArrayView utf8)
{
    QByteArray out(utf8.size() * 4, Qt::Uninitialized);
    out.truncate(writeFolded(utf8, out.data()) - out.constData());
    return out;
}

// Orders a key against a prefix the way a range search over sorted keys needs it:
// negative when the key sorts before every key that begins with the prefix, zero
// when it begins with the prefix, positive when it sorts after all of them.
int comparePrefix(QByteArrayView key, QByteArrayView prefix)
{
    const qsizetype n = std::min(key.size(), prefix.size());
    const int c = n ? std::memcmp(key.data(), prefix.data(), size_t(n)) : 0;
    if (c)
        return c;
    // Equal over the shorter length: a key shorter than the prefix is one of its
    // beginnings and sorts before it; any other key begins with the prefix.
    return key.size() < prefix.size() ? -1 : 0;
}

// The characters of a text folded as like() folds them.
std::vector<char32_t> foldedCharacters(QByteArrayView utf8)
{
    std::vector<char32_t> out;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    while (p < e)
        out.push_back(SqlFunctions::fold(Utf8::next(p, e)));
    return out;
}

// What like() answers for a pattern of plain characters and a final '%': the
// text's first characters are the pattern's, compared folded, and the '%' takes
// whatever follows. Stops at the first character that differs.
bool beginsWith(QByteArrayView utf8, const std::vector<char32_t> &prefix)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    for (const char32_t c : prefix) {
        if (p == e)
            return false;
        if (SqlFunctions::fold(Utf8::next(p, e)) != c)
            return false;
    }
    return true;
}

} // namespace

QString DirectoryQuery::statement(QVariantList *params) const
{
    QString sql = QStringLiteral("SELECT * FROM ZARNE");
    bool first = true;
    for (const Condition &c : conditions) {
        sql += first ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        sql += QLatin1String(ColumnNames[c.field]) + QStringLiteral(" LIKE ?");
        params->append(c.pattern);
        first = false;
    }
    return sql;
}

void DirectoryRows::drop()
{
    m_current = false;
    m_orderStale = false;
    m_tieById = false;
    m_bytes = QByteArray();
    m_offsets = std::make_shared<std::vector<quint32>>();
    std::vector<quint16>().swap(m_nulls);
    std::vector<int>().swap(m_ids);
    std::vector<int>().swap(m_byId);
    std::vector<int>().swap(m_order);
    m_patched.clear();
}

int DirectoryRows::read(sqlite3_stmt *st, int expectedRows, qint64 expectedBytes,
                        const std::function<void(int)> &progress)
{
    drop();
    const size_t expected = size_t(std::max(expectedRows, 0));
    std::vector<quint32> &offsets = *m_offsets;
    offsets.reserve(expected * Columns + 1);
    m_nulls.reserve(expected);
    m_ids.reserve(expected);
    // The texts are fewer bytes than the file; pages reserved and never written
    // take no memory.
    QByteArray &bytes = m_bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(expectedBytes, 0, qint64(1) << 31)));
    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        quint16 nulls = 0;
        for (int c = 0; c < Columns; ++c) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            offsets.push_back(quint32(bytes.size()));
            if (t)
                bytes.append(t, n);
            else
                nulls |= quint16(1u << c);
        }
        m_nulls.push_back(nulls);
        m_ids.push_back(sqlite3_column_int(st, IdField));
        if ((++rows & 1023) == 0 && progress)
            progress(rows);
    }
    if (rc != SQLITE_DONE) {
        drop();
        return rc;
    }
    offsets.push_back(quint32(bytes.size()));
    indexRows();
    return rc;
}

void DirectoryRows::indexRows()
{
    m_byId.resize(m_ids.size());
    std::iota(m_byId.begin(), m_byId.end(), 0);
    if (!std::is_sorted(m_ids.begin(), m_ids.end()))
        std::sort(m_byId.begin(), m_byId.end(), [this](int a, int b) { return m_ids[size_t(a)] < m_ids[size_t(b)]; });
    sort();
    m_current = true;
}

void DirectoryRows::sort()
{
    // One key per row, made once; the comparisons then only compare bytes.
    const int rows = rowCount();
    QByteArray keys;
    keys.reserve(m_bytes.size() / 8 + rows);
    std::vector<quint32> keyAt(size_t(rows) + 1);
    for (int r = 0; r < rows; ++r) {
        keyAt[size_t(r)] = quint32(keys.size());
        SqlFunctions::appendSortKey(value(r, NameField), keys);
    }
    keyAt[size_t(rows)] = quint32(keys.size());
    auto keyOf = [&](int r) {
        return QByteArrayView(keys.constData() + keyAt[size_t(r)], keyAt[size_t(r) + 1] - keyAt[size_t(r)]);
    };
    m_order.resize(size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::sort(m_order.begin(), m_order.end(), [&](int a, int b) { return before(a, keyOf(a), b, keyOf(b)); });
    m_orderStale = false;
}

bool DirectoryRows::before(int a, QByteArrayView ka, int b, QByteArrayView kb) const
{
    // NULL first, as SQLite orders it; then the collation; then the name's bytes;
    // then the table's order, or the IDs of a server's rows.
    const bool nullA = length(a, NameField) < 0, nullB = length(b, NameField) < 0;
    if (nullA != nullB)
        return nullA;
    if (!nullA) {
        int c = std::memcmp(ka.data(), kb.data(), size_t(std::min(ka.size(), kb.size())));
        if (c == 0 && ka.size() != kb.size())
            c = ka.size() < kb.size() ? -1 : 1;
        if (c == 0) {
            const QByteArrayView na = value(a, NameField), nb = value(b, NameField);
            c = std::memcmp(na.data(), nb.data(), size_t(std::min(na.size(), nb.size())));
            if (c == 0 && na.size() != nb.size())
                c = na.size() < nb.size() ? -1 : 1;
        }
        if (c)
            return c < 0;
    }
    return m_tieById ? m_ids[size_t(a)] < m_ids[size_t(b)] : a < b;
}

void DirectoryRows::Batch::reserve(int rows, qint64 bytesPerRow)
{
    const size_t n = size_t(std::max(rows, 0));
    offset.reserve(n * Columns + 1);
    nulls.reserve(n);
    ids.reserve(n);
    bytes.reserve(qsizetype(std::clamp<qint64>(qint64(n) * bytesPerRow, 0, qint64(1) << 31)));
}

bool DirectoryRows::Batch::appendCopyRow(QByteArrayView line)
{
    const char *p = line.data();
    const char *e = p + line.size();
    if (e > p && e[-1] == '\n')
        --e;
    const qsizetype bytesBefore = bytes.size();
    const size_t offsetsBefore = offset.size();
    // Unescaping never makes a text longer: the row's bytes are written in place.
    bytes.resize(bytesBefore + (e - p));
    char *const base = bytes.data();
    char *out = base + bytesBefore;
    quint16 nullBits = 0;
    int id = 0;
    bool idRead = false;
    auto fail = [&] {
        bytes.truncate(bytesBefore);
        offset.resize(offsetsBefore);
        return false;
    };
    for (int c = 0; c < Columns; ++c) {
        offset.push_back(quint32(out - base));
        if (e - p >= 2 && p[0] == '\\' && p[1] == 'N' && (e - p == 2 || p[2] == '\t')) {
            nullBits |= quint16(1u << c);
            p += 2;
        } else {
            char *const fieldStart = out;
            while (p < e && *p != '\t') {
                if (*p != '\\') {
                    *out++ = *p++;
                    continue;
                }
                if (++p == e)
                    return fail();
                const char x = *p++;
                switch (x) {
                case 'b': *out++ = '\b'; break;
                case 'f': *out++ = '\f'; break;
                case 'n': *out++ = '\n'; break;
                case 'r': *out++ = '\r'; break;
                case 't': *out++ = '\t'; break;
                case 'v': *out++ = '\v'; break;
                case 'x': {
                    int v = 0, digits = 0;
                    while (digits < 2 && p < e && std::isxdigit(static_cast<unsigned char>(*p))) {
                        const char h = *p++;
                        v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                        ++digits;
                    }
                    if (digits == 0)
                        *out++ = 'x';
                    else
                        *out++ = char(v);
                    break;
                }
                default:
                    if (x >= '0' && x <= '7') {
                        int v = x - '0';
                        for (int digits = 1; digits < 3 && p < e && *p >= '0' && *p <= '7'; ++digits)
                            v = v * 8 + (*p++ - '0');
                        *out++ = char(v);
                    } else {
                        *out++ = x;
                    }
                }
            }
            if (c == IdField) {
                const auto r = std::from_chars(fieldStart, out, id);
                idRead = r.ec == std::errc() && r.ptr == out;
            }
        }
        if (c + 1 < Columns) {
            if (p == e || *p != '\t')
                return fail();
            ++p;
        }
    }
    if (p != e || !idRead)
        return fail();
    bytes.truncate(out - base);
    nulls.push_back(nullBits);
    ids.push_back(id);
    return true;
}

void DirectoryRows::Batch::appendRow(const QByteArrayView *values)
{
    quint16 nullBits = 0;
    for (int c = 0; c < Columns; ++c) {
        offset.push_back(quint32(bytes.size()));
        if (values[c].isNull())
            nullBits |= quint16(1u << c);
        else
            bytes.append(values[c].data(), values[c].size());
    }
    int id = 0;
    std::from_chars(values[IdField].data(), values[IdField].data() + values[IdField].size(), id);
    nulls.push_back(nullBits);
    ids.push_back(id);
}

void DirectoryRows::adopt(Batch &&batch)
{
    drop();
    m_bytes = std::move(batch.bytes);
    m_offsets = std::make_shared<std::vector<quint32>>(std::move(batch.offset));
    m_nulls = std::move(batch.nulls);
    m_ids = std::move(batch.ids);
    m_tieById = true;
    indexRows();
}

bool DirectoryRows::sameRow(int row, const Batch &batch, int other) const
{
    if (m_nulls[size_t(row)] != batch.nulls[size_t(other)])
        return false;
    for (int f = 0; f < Columns; ++f)
        if (value(row, f) != batch.value(other, f))
            return false;
    return true;
}

int DirectoryRows::recordsChanged(const std::vector<int> &ids, const Batch &fetched)
{
    if (!m_current)
        return 0;
    std::vector<int> wanted = ids;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::unordered_map<int, int> fetchedRow;
    for (int r = 0; r < fetched.rowCount(); ++r)
        fetchedRow[fetched.ids[size_t(r)]] = r;

    // How many changed, before anything the size of the table is made.
    int differing = 0;
    for (const int id : wanted) {
        const int old = rowOfId(id);
        const auto it = fetchedRow.find(id);
        if (old >= 0 ? it == fetchedRow.end() || !sameRow(old, fetched, it->second) : it != fetchedRow.end())
            ++differing;
    }
    if (differing == 0)
        return 0;
    if (differing <= MaxInPlace) {
        patchInPlace(wanted, fetched, fetchedRow);
        return differing;
    }
    return rebuildWith(wanted, fetched, fetchedRow);
}

void DirectoryRows::patchInPlace(const std::vector<int> &wanted, const Batch &fetched,
                                 const std::unordered_map<int, int> &fetchedRow)
{
    if (m_orderStale)
        sort();
    for (const int id : wanted) {
        const int row = rowOfId(id);
        const auto it = fetchedRow.find(id);
        if (row >= 0 && it == fetchedRow.end())
            removeInPlace(row);
        else if (row >= 0 && !sameRow(row, fetched, it->second))
            replaceInPlace(row, fetched, it->second);
        else if (row < 0 && it != fetchedRow.end())
            appendInPlace(fetched, it->second);
    }
}

int DirectoryRows::rebuildWith(const std::vector<int> &wanted, const Batch &fetched,
                               const std::unordered_map<int, int> &fetchedRow)
{
    const int rows = rowCount();
    std::vector<int> replacement(size_t(rows), -1); // old row -> its new values in `fetched`
    std::vector<char> removed(size_t(rows), 0);
    std::vector<char> moves(size_t(rows), 0); // its place in the order may change
    std::vector<int> inserted;                // rows of `fetched`
    int changed = 0;
    for (const int id : wanted) {
        const int old = rowOfId(id);
        const auto it = fetchedRow.find(id);
        if (old < 0 && it == fetchedRow.end())
            continue;
        ++changed;
        if (old < 0) {
            inserted.push_back(it->second);
        } else if (it == fetchedRow.end()) {
            removed[size_t(old)] = 1;
        } else if (sameRow(old, fetched, it->second)) {
            --changed;
        } else {
            replacement[size_t(old)] = it->second;
            const bool nullNow = fetched.nulls[size_t(it->second)] & (1u << NameField);
            const QByteArrayView nameNow = fetched.value(it->second, NameField);
            moves[size_t(old)] = nullNow != (length(old, NameField) < 0) || nameNow != value(old, NameField);
        }
    }
    if (changed == 0)
        return 0;
    if (!m_patched.empty())
        applyPatches();
    // The rows kept, in their order in the buffer, then the new ones.
    Batch next;
    next.reserve(rows + int(inserted.size()), rows ? m_bytes.size() / rows + 1 : 64);
    std::vector<int> renumbered(size_t(rows), -1);
    QByteArrayView values[Columns];
    const std::vector<quint32> &offsets = *m_offsets;
    auto take = [&](const Batch &from, int r) {
        for (int f = 0; f < Columns; ++f)
            values[f] = (from.nulls[size_t(r)] & (1u << f)) ? QByteArrayView() : from.value(r, f);
        next.appendRow(values);
    };
    for (int r = 0; r < rows; ++r) {
        if (removed[size_t(r)])
            continue;
        renumbered[size_t(r)] = next.rowCount();
        if (replacement[size_t(r)] >= 0) {
            take(fetched, replacement[size_t(r)]);
            continue;
        }
        // A row's values lie together: copied at once.
        const size_t first = size_t(r) * Columns;
        const quint32 from = offsets[first];
        const quint32 to = offsets[first + Columns];
        const quint32 at = quint32(next.bytes.size());
        next.bytes.append(m_bytes.constData() + from, to - from);
        for (int f = 0; f < Columns; ++f)
            next.offset.push_back(offsets[first + size_t(f)] - from + at);
        next.nulls.push_back(m_nulls[size_t(r)]);
        next.ids.push_back(m_ids[size_t(r)]);
    }
    std::vector<int> toPlace;
    for (const int f : inserted) {
        toPlace.push_back(next.rowCount());
        take(fetched, f);
    }
    next.finish();

    std::vector<int> order;
    order.reserve(size_t(next.rowCount()));
    for (const int r : m_order) {
        if (removed[size_t(r)])
            continue;
        if (moves[size_t(r)])
            toPlace.push_back(renumbered[size_t(r)]);
        else
            order.push_back(renumbered[size_t(r)]);
    }

    m_bytes = std::move(next.bytes);
    m_offsets = std::make_shared<std::vector<quint32>>(std::move(next.offset));
    m_nulls = std::move(next.nulls);
    m_ids = std::move(next.ids);
    // Kept rows keep their IDs and so their order by ID; new ones are put in.
    std::vector<int> byId;
    byId.reserve(m_ids.size());
    for (const int r : m_byId)
        if (!removed[size_t(r)])
            byId.push_back(renumbered[size_t(r)]);
    const int kept = int(std::count(removed.begin(), removed.end(), 0));
    for (int r = kept; r < int(m_ids.size()); ++r) {
        const auto at = std::lower_bound(byId.begin(), byId.end(), m_ids[size_t(r)],
                                         [this](int row, int id) { return m_ids[size_t(row)] < id; });
        byId.insert(at, r);
    }
    m_byId.swap(byId);

    if (m_orderStale || toPlace.size() > 256) {
        sort();
        return changed;
    }
    // A few rows find their places among the others, which keep their order.
    m_order.swap(order);
    for (const int row : toPlace)
        placeInOrder(row);
    return changed;
}

void DirectoryRows::takeFromOrder(int row)
{
    const auto at = std::find(m_order.begin(), m_order.end(), row);
    if (at != m_order.end())
        m_order.erase(at);
}

void DirectoryRows::placeInOrder(int row)
{
    QByteArray placedKey, otherKey;
    SqlFunctions::appendSortKey(value(row, NameField), placedKey);
    const auto at = std::upper_bound(m_order.begin(), m_order.end(), row, [&](int placed, int other) {
        otherKey.clear();
        SqlFunctions::appendSortKey(value(other, NameField), otherKey);
        return before(placed, placedKey, other, otherKey);
    });
    m_order.insert(at, row);
}

void DirectoryRows::replaceInPlace(int row, const Batch &fetched, int from)
{
    const bool nameMoves = (fetched.nulls[size_t(from)] & 1u) != (m_nulls[size_t(row)] & 1u)
                           || fetched.value(from, NameField) != value(row, NameField);
    if (nameMoves)
        takeFromOrder(row);
    // The new values lie beside the buffer until the next selection folds them in.
    for (int f = 0; f < Columns; ++f) {
        const size_t i = size_t(row) * Columns + size_t(f);
        const quint16 bit = quint16(1u << f);
        if (fetched.nulls[size_t(from)] & bit) {
            m_patched.erase(i);
            m_nulls[size_t(row)] |= bit;
        } else {
            const QByteArrayView v = fetched.value(from, f);
            if (!(m_nulls[size_t(row)] & bit) && value(row, f) == v)
                continue;
            QByteArray patch("");
            patch.append(v);
            m_patched[i] = patch;
            m_nulls[size_t(row)] &= quint16(~bit);
        }
    }
    if (nameMoves)
        placeInOrder(row);
}

void DirectoryRows::appendInPlace(const Batch &fetched, int from)
{
    // A row of empty slices at the end of the buffer, its values patched in.
    const int row = rowCount();
    std::vector<quint32> &offsets = offsetsToWrite();
    const quint32 end = offsets.back();
    offsets.insert(offsets.end(), Columns, end);
    m_nulls.push_back(quint16((1u << Columns) - 1));
    m_ids.push_back(fetched.ids[size_t(from)]);
    const auto at = std::lower_bound(m_byId.begin(), m_byId.end(), m_ids.back(),
                                     [this](int r, int id) { return m_ids[size_t(r)] < id; });
    m_byId.insert(at, row);
    // Not yet in the order: replacing its values takes nothing out of it.
    m_order.push_back(row);
    replaceInPlace(row, fetched, from);
    takeFromOrder(row);
    placeInOrder(row);
}

void DirectoryRows::removeInPlace(int row)
{
    const auto byId = [this](int r, int id) { return m_ids[size_t(r)] < id; };
    m_byId.erase(std::lower_bound(m_byId.begin(), m_byId.end(), m_ids[size_t(row)], byId));
    takeFromOrder(row);
    const int last = rowCount() - 1;
    if (row != last) {
        // The last row moves into the free place, its values as patches: no
        // other row changes its number.
        for (int f = 0; f < Columns; ++f) {
            const size_t i = size_t(row) * Columns + size_t(f);
            if (m_nulls[size_t(last)] & (1u << f)) {
                m_patched.erase(i);
            } else {
                // A patch is never a null array: that would read as NULL.
                QByteArray v("");
                v.append(value(last, f));
                m_patched[i] = v;
            }
            m_patched.erase(size_t(last) * Columns + size_t(f));
        }
        m_nulls[size_t(row)] = m_nulls[size_t(last)];
        m_ids[size_t(row)] = m_ids[size_t(last)];
        *std::lower_bound(m_byId.begin(), m_byId.end(), m_ids[size_t(row)], byId) = row;
        *std::find(m_order.begin(), m_order.end(), last) = row;
    } else {
        for (int f = 0; f < Columns; ++f)
            m_patched.erase(size_t(last) * Columns + size_t(f));
    }
    std::vector<quint32> &offsets = offsetsToWrite();
    offsets.resize(offsets.size() - Columns);
    m_nulls.pop_back();
    m_ids.pop_back();
}

bool DirectoryRows::matches(int row, const DirectoryQuery &query) const
{
    for (const DirectoryQuery::Condition &c : query.conditions) {
        if (m_nulls[size_t(row)] & (1u << c.field))
            return false;
        if (!SqlFunctions::like(c.pattern.toUtf8(), value(row, c.field)))
            return false;
    }
    return true;
}

bool DirectoryRows::nameBefore(QByteArrayView ka, QByteArrayView na, int idA, QByteArrayView kb, QByteArrayView nb,
                               int idB)
{
    int c = std::memcmp(ka.data(), kb.data(), size_t(std::min(ka.size(), kb.size())));
    if (c == 0 && ka.size() != kb.size())
        c = ka.size() < kb.size() ? -1 : 1;
    if (c == 0) {
        c = std::memcmp(na.data(), nb.data(), size_t(std::min(na.size(), nb.size())));
        if (c == 0 && na.size() != nb.size())
            c = na.size() < nb.size() ? -1 : 1;
    }
    return c ? c < 0 : idA < idB;
}

QByteArrayView DirectoryRows::value(int row, int field) const
{
    if (!m_patched.empty()) {
        const auto it = m_patched.find(size_t(row) * Columns + size_t(field));
        if (it != m_patched.end())
            return it->second;
    }
    const qint32 n = length(row, field);
    return n < 0 ? QByteArrayView() : QByteArrayView(m_bytes.constData() + offset(row, field), n);
}

int DirectoryRows::rowOfId(int id) const
{
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), id,
                                     [this](int row, int wanted) { return m_ids[size_t(row)] < wanted; });
    return it != m_byId.end() && m_ids[size_t(*it)] == id ? *it : -1;
}

void DirectoryRows::fieldWritten(int id, int field, QByteArrayView value)
{
    if (!m_current || field < 0 || field >= Columns)
        return;
    const int row = rowOfId(id);
    if (row < 0 || field == IdField) {
        // Not a row of the copy: it no longer says what the table holds.
        drop();
        return;
    }
    // Stored as written: a NULL never comes back from a write.
    m_patched[size_t(row) * Columns + size_t(field)] = value.isNull() ? QByteArray("") : value.toByteArray();
    if (field == NameField)
        m_orderStale = true;
}

std::vector<quint32> &DirectoryRows::offsetsToWrite()
{
    if (m_offsets.use_count() > 1)
        m_offsets = std::make_shared<std::vector<quint32>>(*m_offsets);
    return *m_offsets;
}

void DirectoryRows::applyPatches()
{
    // The grid may still refer to the old buffer; the new one is made beside it.
    QByteArray bytes;
    qsizetype more = 0;
    for (const auto &p : m_patched)
        more += p.second.size();
    bytes.reserve(m_bytes.size() + more);
    const int rows = rowCount();
    std::vector<quint32> offsets;
    offsets.reserve(m_offsets->size());
    for (int r = 0; r < rows; ++r) {
        for (int f = 0; f < Columns; ++f) {
            const size_t i = size_t(r) * Columns + size_t(f);
            const auto it = m_patched.find(i);
            QByteArrayView v = value(r, f);
            if (it != m_patched.end())
                m_nulls[size_t(r)] &= quint16(~(1u << f)); // a written value is never NULL
            offsets.push_back(quint32(bytes.size()));
            bytes.append(v.data(), v.size());
        }
    }
    offsets.push_back(quint32(bytes.size()));
    m_offsets = std::make_shared<std::vector<quint32>>(std::move(offsets));
    m_patched.clear();
    m_bytes = bytes;
}

bool DirectoryRows::matches(int row, std::vector<Matcher> &matchers, std::vector<char> &scratch) const
{
    for (Matcher &m : matchers) {
        if (length(row, m.field) < 0)
            return false; // NULL LIKE anything is not true
        const QByteArrayView v = value(row, m.field);
        // Faculties, departments, posts and degrees repeat on thousands of rows:
        // each different value is tested once.
        const auto known = m.seen.constFind(v);
        if (known != m.seen.constEnd()) {
            if (!*known)
                return false;
            continue;
        }
        bool ok;
        if (m.contains) {
            if (scratch.size() < size_t(v.size()) * 4)
                scratch.resize(size_t(v.size()) * 4);
            const char *end = writeFolded(v, scratch.data());
            ok = memmem(scratch.data(), size_t(end - scratch.data()), m.needle.constData(), size_t(m.needle.size()))
                 != nullptr;
        } else {
            ok = SqlFunctions::like(m.pattern, v);
        }
        if (m.seen.size() < MaxSeenValues)
            m.seen.insert(v, ok);
        if (!ok)
            return false;
    }
    return true;
}

std::vector<int> DirectoryRows::select(const DirectoryQuery &query)
{
    if (!m_patched.empty())
        applyPatches();
    if (m_orderStale)
        sort();
    if (query.isWholeTable())
        return m_order;

    std::vector<QByteArray> patterns;
    std::vector<Matcher> matchers;
    // A plain name prefix is tested by its own folded characters; the other
    // conditions as before.
    int prefixAt = -1;
    std::vector<char32_t> needle;
    for (const DirectoryQuery::Condition &c : query.conditions) {
        patterns.push_back(c.pattern.toUtf8());
        if (prefixAt < 0 && c.field == NameField && isPlainPrefix(patterns.back())) {
            prefixAt = int(patterns.size()) - 1;
            needle = foldedCharacters(QByteArrayView(patterns.back()).chopped(1));
            continue;
        }
        Matcher m;
        m.field = c.field;
        m.pattern = patterns.back();
        m.contains = isPlainContains(m.pattern);
        if (m.contains)
            m.needle = folded(QByteArrayView(m.pattern).sliced(1, m.pattern.size() - 2));
        matchers.push_back(m);
    }

    std::vector<int> out;
    auto first = m_order.begin(), last = m_order.end();
    // A name prefix: only the rows whose keys begin with the prefix's key can
    // match, and they stand together in the order.
    if (prefixAt >= 0) {
        QByteArray prefix;
        SqlFunctions::appendSortKey(QByteArrayView(patterns[size_t(prefixAt)]).chopped(1), prefix);
        // Every character has one weight, and weights are written in a prefix
        // code: the key of a name's first characters, as many as the prefix has,
        // stands to the prefix's key as the whole key does.
        const qsizetype characters = qsizetype(needle.size());
        QByteArray key;
        auto side = [&](int row) {
            if (length(row, NameField) < 0)
                return -1;
            const QByteArrayView name = value(row, NameField);
            const auto *p = reinterpret_cast<const unsigned char *>(name.data());
            const auto *e = p + name.size();
            for (qsizetype i = 0; i < characters && p < e; ++i)
                Utf8::next(p, e);
            key.clear();
            SqlFunctions::appendSortKey(name.first(reinterpret_cast<const char *>(p) - name.data()), key);
            return comparePrefix(key, prefix);
        };
        first = std::partition_point(m_order.begin(), m_order.end(), [&](int row) { return side(row) < 0; });
        last = std::partition_point(first, m_order.end(), [&](int row) { return side(row) == 0; });
    }
    std::vector<char> scratch(1024);
    for (auto it = first; it != last; ++it) {
        // NULL LIKE anything is not true (a NULL name is never in the range anyway).
        if (prefixAt >= 0 && (length(*it, NameField) < 0 || !beginsWith(value(*it, NameField), needle)))
            continue;
        if (matchers.empty() || matches(*it, matchers, scratch))
            out.push_back(*it);
    }
    return out;
}

size_t DirectoryRows::memoryBytes() const
{
    return size_t(m_bytes.capacity()) + m_offsets->capacity() * sizeof(quint32) + m_nulls.capacity() * sizeof(quint16)
           + (m_ids.capacity() + m_byId.capacity() + m_order.capacity()) * sizeof(int);
}
