/*
 * Cleans user text in a single pass, building a copy in which each run of unwanted characters has
 * shrunk to one space or to nothing.
 */
#include "CleaningRule.h"

#include <algorithm>

namespace {
inline bool isCleaned(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}
} // namespace

bool ApplyCleaningRule(QString &text)
{
    if (text.isEmpty())
        return false;
    // Most texts hold none of them: such a text stays as it is, uncopied.
    if (std::none_of(text.cbegin(), text.cend(), isCleaned))
        return true;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isCleaned(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype run = 0;
        while (i < n && isCleaned(text[i])) {
            ++i;
            ++run;
        }
        // Nothing kept so far means a leading run; a text of such characters alone ends up empty,
        // and the call still returns true.
        const bool atStart = out.isEmpty();
        const bool atEnd = i == n;
        if (atStart)
            continue;
        // "abc\n" has a run of 1 and gives "abc"; "abc\r\n" has a run of 2 and gives "abc ".
        if (atEnd && run == 1)
            continue;
        out += QLatin1Char(' ');
    }
    text = out;
    return true;
}
