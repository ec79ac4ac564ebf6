#pragma once

#include "DirectoryRows.h"

#include <QString>

// The quick search's rule: the records whose name begins with the typed text,
// compared as the program's LIKE compares (case folded for Cyrillic as for Latin,
// 'ё' as the rows' matching has it), in the order of names. The text stays a value
// whatever it holds; '%' and '_' in it keep their meaning. An empty text asks for
// the whole table. The desktop's box and the web page both ask through this, so
// the same letters find the same people.
namespace NamePrefix {
DirectoryQuery query(const QString &text);
}
