#pragma once

#include "data/DirectoryRows.h"

#include <QString>
#include <QVariantList>
#include <array>

// The eight fields of the record filter, in the order in which their conditions
// are written and the clear button treats them.
struct FilterField
{
    int control;        // control id in the filter dialog
    const char *label;  // its label
    const char *column; // the column of ZARNE it selects on
    const char *tip;
};

inline constexpr int FilterFieldCount = 8;
extern const std::array<FilterField, FilterFieldCount> FilterFieldTable;

// The texts of the fields, in the table's order.
using FilterFields = std::array<QString, FilterFieldCount>;

// "SELECT * FROM ZARNE" with " WHERE" before the first and " AND" before every
// further condition "<column> LIKE ?", one for each field that is not empty (a
// space counts); params receives "%text%" for each, in the same order.
QString FilterStatement(const FilterFields &fields, QVariantList *params);
// The same selection as a query of the directory.
DirectoryQuery FilterQuery(const FilterFields &fields);
