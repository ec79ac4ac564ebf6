#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

// What a loading asks for: the records of ZARNE whose columns match every LIKE
// pattern (the program's LIKE: case folded, '%' and '_' as wildcards), in the
// order of NAME under the program's collation. No condition: the whole table.
struct DirectoryQuery
{
    struct Condition
    {
        int field;       // a column of ZARNE by its position (CvantorZARNESet::Field)
        QString pattern; // the LIKE pattern as bound
    };
    std::vector<Condition> conditions;

    bool isWholeTable() const { return conditions.empty(); }
    // The same query as a statement: "SELECT * FROM ZARNE", then " WHERE" before the
    // first and " AND" before every further "<column> LIKE ?"; params get the patterns.
    QString statement(QVariantList *params) const;
};

// The whole table ZARNE held in memory, so that show all, the quick search and the
// filter answer without reading the file again. It is read in the table's own
// order, one copy of its bytes, and sorted once per reading on keys made once;
// the order is the one "ORDER BY NAME" gives under the program's collation, rows
// of byte-identical names in the table's order.
//
// The copy is only as good as its owner keeps it: the recordset holds it while
// its exclusive connection is open, patches it for every field it writes and
// drops it for anything else that changes the table. On a server, where others
// write too, it also brings the records other users changed up to date.
class DirectoryRows
{
public:
    static constexpr int Columns = 13;

    bool isCurrent() const { return m_current; }
    void drop();

    // Reads every row of a prepared "SELECT * FROM ZARNE" (13 columns) and sorts
    // them (the expected counts only size the buffers); `progress` is told the rows read so far now and then. Returns
    // the SQLite result code that ended the reading (SQLITE_DONE when complete); on any other code the copy stays
    // dropped.
    int read(sqlite3_stmt *statement, int expectedRows, qint64 expectedBytes, const std::function<void(int)> &progress);

    // Rows as a server sends them, gathered in the layout of the copy itself so
    // that taking them over copies nothing: one buffer of their bytes, the start
    // of every field (rows x Columns, and the end once finish() ran), a bit per
    // NULL field and the ID of every row.
    struct Batch
    {
        QByteArray bytes;
        std::vector<quint32> offset;
        std::vector<quint16> nulls;
        std::vector<int> ids;
        int rowCount() const { return int(ids.size()); }
        void reserve(int rows, qint64 bytesPerRow);
        // Appends one data row of COPY's text format (fields split by tabs, \N
        // for NULL, backslash escapes; the final line feed may be there); false,
        // and nothing appended, when it is not a row of 13 fields with an ID.
        bool appendCopyRow(QByteArrayView line);
        // Appends a row of 13 values (an empty view that isNull() is a NULL).
        void appendRow(const QByteArrayView *values);
        void finish() { offset.push_back(quint32(bytes.size())); }
        // A field's bytes, once finished (a NULL's are empty: see nulls).
        QByteArrayView value(int row, int field) const
        {
            const size_t i = size_t(row) * Columns + size_t(field);
            return QByteArrayView(bytes.constData() + offset[i], offset[i + 1] - offset[i]);
        }
    };
    // Takes `batch` (finished) as the whole table and sorts it. A server keeps
    // no order of its own, so rows of byte-identical names follow their IDs.
    void adopt(Batch &&batch);
    // Brings the records `ids` up to date with what the server holds now:
    // `fetched` (finished) has those still there. Changed records are replaced,
    // new ones take their place in the order, the others leave; the order is
    // then the one a fresh reading gives. Returns the number of records whose
    // copy changed.
    //
    // A few records are patched where they lie: the rows of the others keep
    // their numbers, the buffer the grid may share is never written, and a
    // record whose name changed is taken out of the order and put back where a
    // binary search finds its place. Many at once are read over as a whole.
    int recordsChanged(const std::vector<int> &ids, const Batch &fetched);
    // The row of the record `id`, or -1.
    int rowOf(int id) const { return rowOfId(id); }
    // Whether the row answers the query (every condition's LIKE, NULL never).
    bool matches(int row, const DirectoryQuery &query) const;
    // The loading's order on a name as shown (NULL as empty) and an ID: whether
    // the first comes before the second, keys made by SqlFunctions::appendSortKey.
    static bool nameBefore(QByteArrayView keyA, QByteArrayView nameA, int idA, QByteArrayView keyB,
                           QByteArrayView nameB, int idB);

    int rowCount() const { return int(m_ids.size()); }
    // The rows matching the query, in the loading's order (indices for value()).
    std::vector<int> select(const DirectoryQuery &query);

    // A value as stored; a NULL is an empty view with isNull() true.
    QByteArrayView value(int row, int field) const;
    // The buffer the values are slices of; valid values satisfy
    // value(row, f).data() == bytes().constData() + offset(row, f).
    const QByteArray &bytes() const { return m_bytes; }
    quint32 offset(int row, int field) const { return (*m_offsets)[size_t(row) * Columns + size_t(field)]; }
    // -1 for a NULL.
    qint32 length(int row, int field) const
    {
        if (m_nulls[size_t(row)] & (1u << field))
            return -1;
        const size_t i = size_t(row) * Columns + size_t(field);
        const std::vector<quint32> &o = *m_offsets;
        return qint32(o[i + 1] - o[i]);
    }
    int id(int row) const { return m_ids[size_t(row)]; }
    // The starts of the values, offset() of every field of every row and the end
    // of the last: a view that the copy never writes, to be held as long as wanted.
    std::shared_ptr<const std::vector<quint32>> sharedOffsets() const { return m_offsets; }

    // Keeps the copy exact after the recordset stored `value` in one field of the
    // record `id`.
    void fieldWritten(int id, int field, QByteArrayView value);

    size_t memoryBytes() const;

private:
    // Rows by ID and in the loading's order, once every row is in: the copy is current.
    void indexRows();
    void sort();
    // Orders two rows as sort() does.
    bool before(int a, QByteArrayView keyA, int b, QByteArrayView keyB) const;
    bool sameRow(int row, const Batch &batch, int other) const;
    void applyPatches();
    // The starts to change in place: a copy of them when others hold them too.
    std::vector<quint32> &offsetsToWrite();
    int rowOfId(int id) const;
    // The two ways of recordsChanged: a few records where they lie, or the
    // whole copy made again with the changed ones.
    void patchInPlace(const std::vector<int> &wanted, const Batch &fetched,
                      const std::unordered_map<int, int> &fetchedRow);
    int rebuildWith(const std::vector<int> &wanted, const Batch &fetched,
                    const std::unordered_map<int, int> &fetchedRow);
    // The in-place parts of recordsChanged.
    void replaceInPlace(int row, const Batch &fetched, int from);
    void appendInPlace(const Batch &fetched, int from);
    void removeInPlace(int row);
    void placeInOrder(int row);
    void takeFromOrder(int row);
    struct Matcher
    {
        int field = 0;
        QByteArray pattern;
        bool contains = false; // "%text%": a search for the folded needle
        QByteArray needle;
        QHash<QByteArrayView, bool> seen; // values tested so far, slices of the buffer
    };
    static constexpr qsizetype MaxSeenValues = 4096;
    bool matches(int row, std::vector<Matcher> &matchers, std::vector<char> &scratch) const;

    bool m_current = false;
    bool m_orderStale = false;
    bool m_tieById = false; // rows of identical names: by ID (a server's rows), or in the table's order
    QByteArray m_bytes;
    // rows x Columns + 1: a value ends where the next begins. Shared with the grid,
    // which shows rows of it: written only while nobody else holds it, else copied.
    std::shared_ptr<std::vector<quint32>> m_offsets = std::make_shared<std::vector<quint32>>();
    std::vector<quint16> m_nulls; // per row, a bit for each NULL field
    std::vector<int> m_ids;       // per row, the value of ID
    std::vector<int> m_byId;      // rows in ascending ID
    std::vector<int> m_order;     // rows in the loading's order
    // Values written since the reading, by row * Columns + field; folded into the
    // buffer at the next selection.
    std::unordered_map<size_t, QByteArray> m_patched;
};
