#pragma once

// The floors' table on screen: rows already read and sorted (FloorRows) copied
// into a flat store, cells as offsets into one copy of the bytes, shown by a
// QTableView with the grid's columns, headers and widths. Plain Qt; nothing of
// the program but the grid's order of the table's columns.

#include "FloorRows.h"

#include "data/CvantorZARNESet.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <cstring>
#include <utility>
#include <vector>

namespace FloorTable {

inline const char *const Headers[14] = {
    "",        "ID",          "Фамилия Имя Отчество", "Факультет", "Дисциплины", "Кафедра",  "Должность",
    "Степень", "Образование", "Дата рождения",        "Телефон",   "e-mail",     "Web-сайт", "Комментарий"};
inline constexpr int Widths[14] = {20, 0, 255, 93, 113, 113, 67, 62, 84, 84, 95, 120, 120, 200};

// The grid's column -> the table's column.
inline int fieldOf(int gridColumn)
{
    return gridColumn == 1 ? int(CvantorZARNESet::ID) : CvantorZARNESet::fieldForGridColumn(gridColumn);
}

struct Model : QAbstractTableModel
{
    std::vector<char> bytes;
    std::vector<std::pair<uint32_t, int>> cells; // rows x 13
    int rows = 0;
    int rowCount(const QModelIndex &) const override { return rows; }
    int columnCount(const QModelIndex &) const override { return 13; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const auto &c = cells[size_t(i.row()) * 13 + size_t(i.column())];
        return QString::fromUtf8(bytes.data() + c.first, c.second);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return o == Qt::Horizontal ? QString::fromUtf8(Headers[section + 1]) : QVariant(section + 1);
    }
    // One copy of the bytes, one cell per column of every row in the loading's order.
    void fill(const FloorRows &source)
    {
        beginResetModel();
        bytes.resize(source.bytes.size());
        std::memcpy(bytes.data(), source.bytes.data(), source.bytes.size());
        rows = int(source.order.size());
        cells.resize(size_t(rows) * 13);
        for (int r = 0; r < rows; ++r) {
            const int row = source.order[size_t(r)];
            for (int c = 1; c < 14; ++c)
                cells[size_t(r) * 13 + size_t(c - 1)] = {
                    source.start[size_t(row) * FloorRows::Columns + size_t(fieldOf(c))],
                    source.length(row, fieldOf(c))};
        }
        endResetModel();
    }
};

// A 1280 x 800 table view on the model, shown.
inline void setUp(QTableView &table, Model &model)
{
    table.setModel(&model);
    table.resize(1280, 800);
    for (int c = 0; c < 13; ++c)
        table.setColumnWidth(c, Widths[c + 1]);
    table.show();
}

} // namespace FloorTable
