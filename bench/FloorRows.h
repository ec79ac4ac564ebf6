#pragma once

// The floors' reading of the directory: the table in its own (rowid) order, one
// copy of its bytes, then row indices sorted on keys made once, in the order of
// the program's comparison (NULL names first, then the collation's key, then the
// name's bytes, then the table's order). Plain SQLite C API and the standard
// library; nothing of the program but the key of its comparison.

#include "data/SqlFunctions.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <vector>

struct FloorRows
{
    static constexpr int Columns = 13;
    std::string bytes;
    std::vector<uint32_t> start; // rows x Columns + 1
    std::vector<char> nullName;  // per row
    std::vector<int> order;      // rows in the loading's order

    int rowCount() const { return int(nullName.size()); }
    const char *text(int row, int col) const { return bytes.data() + start[size_t(row) * Columns + size_t(col)]; }
    int length(int row, int col) const
    {
        const size_t i = size_t(row) * Columns + size_t(col);
        return int(start[i + 1] - start[i]);
    }

    void read(sqlite3 *db)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM ZARNE", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            nullName.push_back(sqlite3_column_type(st, 0) == SQLITE_NULL);
            for (int c = 0; c < Columns; ++c) {
                start.push_back(uint32_t(bytes.size()));
                const unsigned char *t = sqlite3_column_text(st, c);
                if (t)
                    bytes.append(reinterpret_cast<const char *>(t), size_t(sqlite3_column_bytes(st, c)));
            }
        }
        start.push_back(uint32_t(bytes.size()));
        sqlite3_finalize(st);
    }

    void sort()
    {
        const int rows = rowCount();
        QByteArray keys;
        std::vector<uint32_t> keyAt(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            keyAt[size_t(r)] = uint32_t(keys.size());
            SqlFunctions::appendSortKey(QByteArrayView(text(r, 0), length(r, 0)), keys);
        }
        keyAt[size_t(rows)] = uint32_t(keys.size());
        order.resize(size_t(rows));
        std::iota(order.begin(), order.end(), 0);
        auto compare = [](const char *a, size_t na, const char *b, size_t nb) {
            const int c = std::memcmp(a, b, std::min(na, nb));
            return c ? c : (na == nb ? 0 : (na < nb ? -1 : 1));
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (nullName[size_t(a)] != nullName[size_t(b)])
                return nullName[size_t(a)] > nullName[size_t(b)];
            int c = compare(keys.constData() + keyAt[size_t(a)], keyAt[size_t(a) + 1] - keyAt[size_t(a)],
                            keys.constData() + keyAt[size_t(b)], keyAt[size_t(b) + 1] - keyAt[size_t(b)]);
            if (!c)
                c = compare(text(a, 0), size_t(length(a, 0)), text(b, 0), size_t(length(b, 0)));
            return c ? c < 0 : a < b;
        });
    }
};
