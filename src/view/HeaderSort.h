#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

class CGridCtrl;

// The order a header click sorts a text column in: lower case as the Windows-1251
// code page has it, trailing spaces gone, compared as the code page's bytes
// (signed, so its letters come before digits and Latin letters), a text that
// begins another first; blank rows stay below the records either way. Keys are
// made once per sort and per row, not once per comparison.
class HeaderSort
{
public:
    static QByteArray SortKey(QByteArrayView utf8);
    static QByteArray SortKey(const QString &text);
    static int CompareSortKeys(const QByteArray &a, const QByteArray &b);
    static int CompareTexts(const QString &a, const QString &b);

    // A sort of the grid's column `col` begins: the keys of its rows are made,
    // those of the last sort go.
    void begin(const CGridCtrl &grid, int col);
    // The grid's comparison of rows a and b in column col; `isBlank` tells blank rows.
    int compare(const CGridCtrl &grid, int col, int a, int b, const std::function<bool(int)> &isBlank);

private:
    std::vector<QByteArray> m_keys;
    int m_column = -1;
};
