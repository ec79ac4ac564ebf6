#pragma once

#include "data/CvantorZARNESet.h"

#include <QtGlobal>

// The file engine behind a window's store, for tests that look at the file the
// program holds (its name, its connection).
inline CvantorZARNESet &fileStore(DirectoryStore &store)
{
    auto *set = qobject_cast<CvantorZARNESet *>(&store);
    Q_ASSERT(set);
    return *set;
}
