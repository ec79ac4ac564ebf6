#include "DirectoryRows.h"

#include "SqlFunctions.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string.h>
#include <numeric>
#include <sqlite3.h>

namespace {

constexpr const char *ColumnNames[DirectoryRows::Columns] = {
    "NAME", "KAFEDRA", "FAK", "WORK", "ZVANIE", "DATA_BORN", "ADUCATION",
    "TELEPHONE", "ID", "EMAIL", "URL", "COMMENT", "PREDMET"};
constexpr int NameField = 0;
constexpr int IdField = 8;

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
    m_bytes = QByteArray();
    std::vector<quint32>().swap(m_offset);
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
    m_offset.reserve(expected * Columns + 1);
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
            m_offset.push_back(quint32(bytes.size()));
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
    m_offset.push_back(quint32(bytes.size()));
    m_byId.resize(m_ids.size());
    std::iota(m_byId.begin(), m_byId.end(), 0);
    if (!std::is_sorted(m_ids.begin(), m_ids.end()))
        std::sort(m_byId.begin(), m_byId.end(), [this](int a, int b) { return m_ids[size_t(a)] < m_ids[size_t(b)]; });
    sort();
    m_current = true;
    return rc;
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
    std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        // NULL first, as SQLite orders it; then the collation; then the table's order.
        const bool nullA = length(a, NameField) < 0, nullB = length(b, NameField) < 0;
        if (nullA != nullB)
            return nullA;
        if (!nullA) {
            const QByteArrayView ka = keyOf(a), kb = keyOf(b);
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
        return a < b;
    });
    m_orderStale = false;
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
    offsets.reserve(m_offset.size());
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
    m_offset.swap(offsets);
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
    for (const DirectoryQuery::Condition &c : query.conditions) {
        patterns.push_back(c.pattern.toUtf8());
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
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (query.conditions[i].field != NameField || !isPlainPrefix(patterns[i]))
            continue;
        QByteArray prefix;
        SqlFunctions::appendSortKey(QByteArrayView(patterns[i]).chopped(1), prefix);
        QByteArray key;
        auto side = [&](int row) {
            if (length(row, NameField) < 0)
                return -1;
            key.clear();
            SqlFunctions::appendSortKey(value(row, NameField), key);
            return comparePrefix(key, prefix);
        };
        first = std::partition_point(m_order.begin(), m_order.end(), [&](int row) { return side(row) < 0; });
        last = std::partition_point(first, m_order.end(), [&](int row) { return side(row) == 0; });
        break;
    }
    std::vector<char> scratch(1024);
    for (auto it = first; it != last; ++it)
        if (matches(*it, matchers, scratch))
            out.push_back(*it);
    return out;
}

size_t DirectoryRows::memoryBytes() const
{
    return size_t(m_bytes.capacity()) + m_offset.capacity() * sizeof(quint32) + m_nulls.capacity() * sizeof(quint16)
        + (m_ids.capacity() + m_byId.capacity() + m_order.capacity()) * sizeof(int);
}
