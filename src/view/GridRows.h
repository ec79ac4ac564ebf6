#pragma once

#include "components/GridModel.h"
#include "data/DirectoryRows.h"
#include "data/DirectoryStore.h"

#include <vector>

// The directory's rows as the grid shows them: column 0 the row marker, column 1
// the ID, then the fields in the grid's order.
namespace GridRows {

inline constexpr int ColumnCount = 14;

// The field shown in each grid column from 2 on.
inline constexpr DirectoryStore::Field FieldOf[ColumnCount] = {
    DirectoryStore::ID,        DirectoryStore::ID,        DirectoryStore::NAME,      DirectoryStore::FAK,
    DirectoryStore::PREDMET,   DirectoryStore::KAFEDRA,   DirectoryStore::WORK,      DirectoryStore::ZVANIE,
    DirectoryStore::ADUCATION, DirectoryStore::DATA_BORN, DirectoryStore::TELEPHONE, DirectoryStore::EMAIL,
    DirectoryStore::URL,       DirectoryStore::COMMENT};

// Selected rows of the directory in memory; a row of -1 is a blank row, whose
// cells stay empty.
class SelectedRows : public GridRowSource
{
public:
    SelectedRows(const DirectoryRows &rows, const std::vector<int> &selected) : m_rows(rows), m_selected(selected) {}
    int rowCount() const override { return int(m_selected.size()); }
    QByteArray bytes() const override { return m_rows.bytes(); }
    void row(int index, GridSlice *cells, int columns) const override
    {
        const int r = m_selected[size_t(index)];
        if (r < 0)
            return;
        for (int c = 1; c < columns && c < ColumnCount; ++c)
            cells[c - 1] = {m_rows.offset(r, FieldOf[c]), m_rows.length(r, FieldOf[c])};
    }

private:
    const DirectoryRows &m_rows;
    const std::vector<int> &m_selected;
};

// Rows read for one answer, in their order.
class BatchRows : public GridRowSource
{
public:
    explicit BatchRows(const DirectoryRows::Batch &batch) : m_batch(batch) {}
    int rowCount() const override { return m_batch.rowCount(); }
    QByteArray bytes() const override { return m_batch.bytes; }
    void row(int index, GridSlice *cells, int columns) const override
    {
        const size_t first = size_t(index) * DirectoryRows::Columns;
        for (int c = 1; c < columns && c < ColumnCount; ++c) {
            const int f = FieldOf[c];
            const quint32 begin = m_batch.offset[first + size_t(f)];
            const bool null = m_batch.nulls[size_t(index)] & (1u << f);
            cells[c - 1] = {begin, null ? -1 : qint32(m_batch.offset[first + size_t(f) + 1] - begin)};
        }
    }

private:
    const DirectoryRows::Batch &m_batch;
};

} // namespace GridRows
