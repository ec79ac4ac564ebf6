#pragma once

#include <QString>

class GridStore;

// The grid's rows written to a text file (see GridRowEncoder for the text). The
// file is made first, so that one that cannot be made costs no encoding; a large
// grid is then encoded in pieces by this thread and pool threads side by side, and
// each piece is written as soon as it and those before it are done, so the disk
// works while the rest is encoded. The file replaces an old one only when it was
// written whole. Shows nothing: the caller tells the user what went wrong.
class GridTextExport
{
public:
    struct Result
    {
        enum Outcome { Written, NotCreated, NotWritten };
        Outcome outcome = Written;
        // NotCreated: why, in words the user can act on.
        QString reason;
        // Characters the code page could not hold, written as '?' (0 when the
        // file could not be made).
        int unencodable = 0;
    };

    explicit GridTextExport(const GridStore &store);

    Result write(const QString &path, const QString &separator, bool utf8) const;

private:
    const GridStore &m_store;
};
