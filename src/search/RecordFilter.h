#pragma once

#include "data/DirectoryRows.h"

#include <QString>
#include <QVariantList>
#include <array>

// The eight fields of the record filter, in the order in which their conditions
// are written and the clear button treats them.
struct FilterField
{
    int control;       // control id in the filter dialog
    const char *label; // its label
    int field;         // the directory's field it selects on (DirectoryStore::Field)
    const char *tip;
};

inline constexpr int FilterFieldCount = 8;
extern const std::array<FilterField, FilterFieldCount> FilterFieldTable;

// The texts of the fields, in the table's order.
using FilterFields = std::array<QString, FilterFieldCount>;

// The records whose fields hold every text that is not empty (a space counts),
// wherever in the field, as a query of the directory.
DirectoryQuery FilterQuery(const FilterFields &fields);
