/*
 * Turns typed text such as "Ив" into one NAME condition on "Ив%".
 */
#include "NamePrefix.h"

#include "DirectoryStore.h"

namespace NamePrefix {

DirectoryQuery query(const QString &text)
{
    DirectoryQuery q;
    if (!text.isEmpty())
        q.conditions.push_back({DirectoryStore::NAME, text + QLatin1Char('%')});
    return q;
}

} // namespace NamePrefix
