#pragma once

#include <QByteArray>

class GridStore;

// The export's text of grid rows: columns 2 to the last, joined by the separator,
// a value that holds the separator, a double quote, CR or LF quoted as CSV does;
// in the code page (cp1251) with CR LF line ends, or in UTF-8 with LF. Straight
// from the cells' UTF-8 into one buffer, no string made for any cell. The store
// is only read, so several threads may encode rows of one store at once.
class GridRowEncoder
{
public:
    // The text of some rows, and how many characters the code page could not
    // hold (written as '?').
    struct Text
    {
        QByteArray bytes;
        int unencodable = 0;
    };

    // separator: in the output's encoding; separatorUtf8: the same in UTF-8, as
    // the cells hold their texts.
    GridRowEncoder(const GridStore &store, const QByteArray &separator, const QByteArray &separatorUtf8, bool utf8);

    // Rows [from, to) into out.
    void encode(int from, int to, Text &out) const;

private:
    const GridStore *m_store;
    QByteArray m_separator;
    QByteArray m_separatorUtf8;
    bool m_utf8;
    bool m_inBlocks; // the code page's block encoder takes the rows
};
