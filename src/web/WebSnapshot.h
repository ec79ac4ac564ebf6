#pragma once

#include "WebColumns.h"
#include "data/DirectoryRows.h"

#include <QString>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One version of the directory as the web server answers from it: the rows, never
// changed once published (a change of the directory makes a new snapshot), with
// the answers already given kept for the next request for the same thing. Many
// request threads read one snapshot at once.
class WebSnapshot
{
public:
    WebSnapshot(DirectoryRows rows, quint64 version, const WebColumns &columns);

    quint64 version() const { return m_version; }
    int total() const { return m_rows.rowCount(); }
    const WebColumns &columns() const { return m_columns; }

    // The rows whose name begins with text, in the desktop's order (the quick
    // search's own rule and matching).
    std::shared_ptr<const std::vector<int>> search(const QString &text) const;
    // The row of the record `id`, -1 when there is none.
    int rowOfId(int id) const;
    int id(int row) const { return m_rows.id(row); }
    std::string_view value(int row, int field) const;

    // {"id":…,"name":"…",…} with the public fields.
    void appendRecordJson(std::string &out, int row) const;
    // The body of /api/search: {"total":M,"found":N,"offset":…,"limit":…,"rows":[…]}.
    std::string searchJson(const QString &text, int offset, int limit) const;

    // Answers already given from this snapshot, by a key of the caller's (the
    // request as it came): the same request is answered again without any work.
    std::shared_ptr<const std::string> answer(std::string_view key) const;
    std::shared_ptr<const std::string> keep(std::string_view key, std::string answer) const;

    // Records of `older` that this snapshot has changed, added or no longer has.
    struct Difference
    {
        std::vector<int> changedRows; // rows of this snapshot
        std::vector<int> removedIds;
    };
    Difference differenceFrom(const WebSnapshot &older) const;

private:
    bool sameRecord(int row, const WebSnapshot &other, int otherRow) const;
    // Forgets every answer kept once they take too much.
    void makeRoom(size_t adding) const;
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>()(k); }
    };

    mutable DirectoryRows m_rows; // select() is not const; m_selectLock guards it
    quint64 m_version;
    WebColumns m_columns;
    std::vector<std::pair<int, int>> m_byId; // (ID, row) by ID

    mutable std::mutex m_selectLock;
    mutable std::shared_mutex m_cacheLock;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::vector<int>>> m_found;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::string>, KeyHash, std::equal_to<>> m_answers;
    mutable size_t m_cachedBytes = 0;
};
