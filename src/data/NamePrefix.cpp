#include "NamePrefix.h"

#include "CvantorZARNESet.h"

namespace NamePrefix {

DirectoryQuery query(const QString &text)
{
    DirectoryQuery q;
    if (!text.isEmpty())
        q.conditions.push_back({CvantorZARNESet::NAME, text + QLatin1Char('%')});
    return q;
}

} // namespace NamePrefix
