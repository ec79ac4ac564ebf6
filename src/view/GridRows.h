#pragma once

#include "components/GridModel.h"
#include "data/DirectoryRows.h"
#include "data/DirectoryStore.h"

#include <iterator>
#include <memory>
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

// The directory in memory as a table of the grid's columns: column 0 shows no
// field, column 1 the ID, then the fields in the grid's order.
inline GridTable TableOf(const QByteArray &bytes, std::shared_ptr<const std::vector<quint32>> starts)
{
    GridTable t;
    t.bytes = bytes;
    t.starts = std::move(starts);
    t.fields = DirectoryRows::Columns;
    t.fieldOfColumn.assign(std::begin(FieldOf), std::end(FieldOf));
    t.fieldOfColumn[0] = -1;
    return t;
}

// Selected rows of the directory in memory; a row of -1 is a blank row, whose
// cells stay empty.
class SelectedRows : public GridRowSource
{
public:
    SelectedRows(const DirectoryRows &rows, const std::vector<int> &selected) : m_rows(rows), m_selected(selected) {}
    int rowCount() const override { return int(m_selected.size()); }
    GridTable table() const override { return TableOf(m_rows.bytes(), m_rows.sharedOffsets()); }
    int tableRow(int index) const override { return m_selected[size_t(index)]; }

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
    // The grid keeps the starts beyond the batch's life: a copy of them.
    GridTable table() const override
    {
        return TableOf(m_batch.bytes, std::make_shared<const std::vector<quint32>>(m_batch.offset));
    }
    int tableRow(int index) const override { return index; }

private:
    const DirectoryRows::Batch &m_batch;
};

} // namespace GridRows
