/*
 * Answers searches and record lookups from one fixed reading of the directory, and compares two
 * readings to find what changed. The constructor sorts an index of IDs, which rowOfId() searches
 * and differenceFrom() walks. A search goes from the text to a list of rows, and searchJson() cuts
 * a page from that list and writes its records. Row lists and finished answers share one cache and
 * one byte count under m_cacheLock, while m_selectLock lets one selection run at a time.
 */
#include "WebSnapshot.h"

#include "WebText.h"
#include "data/DirectoryStore.h"
#include "data/NamePrefix.h"

#include <algorithm>

namespace {
// A bound on what the answers kept may take; past it they are forgotten at once
// (a snapshot lives until the next change anyway).
constexpr size_t MaxCachedBytes = size_t(2) << 20;
// Counts found lists and answers together.
constexpr size_t MaxCachedEntries = 2048;
} // namespace

WebSnapshot::WebSnapshot(DirectoryRows rows, quint64 version, const WebColumns &columns)
    : m_rows(std::move(rows))
    , m_version(version)
    , m_columns(columns)
{
    // The first selection folds in whatever was written since the reading, so
    // that from here on the rows are only read.
    m_rows.select(DirectoryQuery());
    const int n = m_rows.rowCount();
    m_byId.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        m_byId.emplace_back(m_rows.id(r), r);
    std::sort(m_byId.begin(), m_byId.end());
}

std::string_view WebSnapshot::value(int row, int field) const
{
    return WebText::view(m_rows.value(row, field));
}

int WebSnapshot::rowOfId(int id) const
{
    // The row -1 sorts before any real row of the same ID. With (5,2) and (9,0), looking for 9
    // lands on (9,0) and gives row 0; looking for 7 lands there too, but the ID differs, so -1.
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(id, -1));
    return it != m_byId.end() && it->first == id ? it->second : -1;
}

// The caller has to hold m_cacheLock exclusively. Clearing drops only the cache's own references:
// a list or answer still in use elsewhere lives on through its shared pointer.
void WebSnapshot::makeRoom(size_t adding) const
{
    if (m_cachedBytes + adding > MaxCachedBytes || m_found.size() + m_answers.size() >= MaxCachedEntries) {
        m_found.clear();
        m_answers.clear();
        m_cachedBytes = 0;
    }
    m_cachedBytes += adding;
}

std::shared_ptr<const std::string> WebSnapshot::answer(std::string_view key) const
{
    std::shared_lock lock(m_cacheLock);
    const auto it = m_answers.find(key);
    return it == m_answers.end() ? nullptr : it->second;
}

std::shared_ptr<const std::string> WebSnapshot::keep(std::string_view key, std::string answer) const
{
    auto kept = std::make_shared<const std::string>(std::move(answer));
    std::unique_lock lock(m_cacheLock);
    makeRoom(kept->size() + key.size());
    // If another thread kept an answer for this key first, emplace leaves that one in place and it
    // is returned.
    return m_answers.emplace(std::string(key), kept).first->second;
}

std::shared_ptr<const std::vector<int>> WebSnapshot::search(const QString &text) const
{
    const std::string key = text.toStdString();
    {
        std::shared_lock lock(m_cacheLock);
        const auto it = m_found.find(key);
        if (it != m_found.end())
            return it->second;
    }
    std::shared_ptr<const std::vector<int>> found;
    {
        // m_cacheLock is not held during the selection, so cached searches go on meanwhile. Two
        // threads may miss on the same text and both select; the first list stored is the one both
        // return.
        std::lock_guard lock(m_selectLock);
        found = std::make_shared<const std::vector<int>>(m_rows.select(NamePrefix::query(text)));
    }
    std::unique_lock lock(m_cacheLock);
    makeRoom(found->size() * sizeof(int) + key.size());
    return m_found.emplace(key, found).first->second;
}

void WebSnapshot::appendRecordJson(std::string &out, int row) const
{
    out += "{\"id\":";
    out += std::to_string(m_rows.id(row));
    for (const WebColumns::Column &c : m_columns.columns()) {
        // Already written above as a number; the other fields go out as strings.
        if (c.field == DirectoryStore::ID)
            continue;
        out += ",\"";
        out += c.key;
        out += "\":\"";
        WebText::appendJson(out, value(row, c.field));
        out += '"';
    }
    out += '}';
}

std::string WebSnapshot::searchJson(const QString &text, int offset, int limit) const
{
    const auto found = search(text);
    std::string body;
    body.reserve(256 + size_t(std::min<size_t>(found->size(), size_t(limit))) * 320);
    body += "{\"total\":";
    body += std::to_string(total());
    body += ",\"found\":";
    body += std::to_string(found->size());
    body += ",\"offset\":";
    body += std::to_string(offset);
    body += ",\"limit\":";
    body += std::to_string(limit);
    body += ",\"rows\":[";
    // With 120 found, offset 100 and limit 50, end is 120 and rows 100 to 119 are written. An
    // offset past the end gives an empty list. The sum is made in size_t, so it can't overflow an
    // int.
    const size_t end = std::min(found->size(), size_t(offset) + size_t(limit));
    for (size_t i = size_t(offset); i < end; ++i) {
        if (i > size_t(offset))
            body += ',';
        appendRecordJson(body, (*found)[i]);
    }
    body += "]}";
    return body;
}

bool WebSnapshot::sameRecord(int row, const WebSnapshot &other, int otherRow) const
{
    for (int f = 0; f < DirectoryRows::Columns; ++f) {
        const QByteArrayView a = m_rows.value(row, f), b = other.m_rows.value(otherRow, f);
        // Comparing content alone takes a null and an empty value as equal, so the null state is
        // compared as well.
        if (a.isNull() != b.isNull() || a != b)
            return false;
    }
    return true;
}

// Walks both ID lists side by side, which needs both sorted by ID. Older IDs 1, 2, 4 against 2, 3,
// 4 give 1 as removed and the row of 3 as changed; 2 and 4 are compared field by field. Added
// records thus count as changed.
WebSnapshot::Difference WebSnapshot::differenceFrom(const WebSnapshot &older) const
{
    Difference d;
    auto a = older.m_byId.begin(), b = m_byId.begin();
    while (a != older.m_byId.end() || b != m_byId.end()) {
        if (b == m_byId.end() || (a != older.m_byId.end() && a->first < b->first)) {
            d.removedIds.push_back(a->first);
            ++a;
        } else if (a == older.m_byId.end() || b->first < a->first) {
            d.changedRows.push_back(b->second);
            ++b;
        } else {
            if (!sameRecord(b->second, older, a->second))
                d.changedRows.push_back(b->second);
            ++a;
            ++b;
        }
    }
    return d;
}
