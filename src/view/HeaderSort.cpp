#include "HeaderSort.h"

#include "components/CGridCtrl.h"
#include "data/SqlFunctions.h"
#include "platform/Cp1251.h"
#include "platform/Utf8.h"

#include <algorithm>

QByteArray HeaderSort::SortKey(QByteArrayView utf8)
{
    qsizetype end = utf8.size();
    while (end > 0 && utf8[end - 1] == ' ')
        --end;
    QByteArray key;
    key.reserve(end);
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + end;
    while (p < e) {
        const int b = Cp1251::encodeChar(char16_t(SqlFunctions::fold(Utf8::next(p, e))));
        key.append(char(b < 0 ? '?' : b));
    }
    return key;
}

QByteArray HeaderSort::SortKey(const QString &text)
{
    return SortKey(QByteArrayView(text.toUtf8()));
}

int HeaderSort::CompareSortKeys(const QByteArray &ka, const QByteArray &kb)
{
    if (ka == kb)
        return 0;
    if (ka.isEmpty())
        return -1;
    if (kb.isEmpty())
        return 1;
    // Bytes compared as signed values, so the code page's letters (0x80 and up)
    // come before digits and Latin letters. A text that begins another comes
    // first, which keeps the order strict.
    const qsizetype n = qMin(ka.size(), kb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<signed char>(ka[i]);
        const auto y = static_cast<signed char>(kb[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return ka.size() < kb.size() ? -1 : 1;
}

int HeaderSort::CompareTexts(const QString &a, const QString &b)
{
    return CompareSortKeys(SortKey(a), SortKey(b));
}

void HeaderSort::begin(const CGridCtrl &grid, int col)
{
    // Every row's key is made before the comparisons, the rows in their order:
    // reading the cells one after another lets the memory's answers overlap,
    // where keys made as the comparisons ask for them would wait for each in turn.
    const int rows = grid.RowCount();
    m_keys.assign(size_t(std::max(rows, 0)), QByteArray());
    for (int r = 1; r < rows; ++r)
        m_keys[size_t(r)] = SortKey(grid.CellUtf8(r, col));
    m_column = col;
}

int HeaderSort::compare(const CGridCtrl &grid, int col, int a, int b, const std::function<bool(int)> &isBlank)
{
    const bool blankA = isBlank(a);
    const bool blankB = isBlank(b);
    // Blank rows stay below the records, whichever way the column is sorted.
    if (blankA || blankB) {
        if (blankA == blankB)
            return 0;
        const int below = grid.SortAscending() ? 1 : -1;
        return blankA ? below : -below;
    }
    if (col != m_column || size_t(qMax(a, b)) >= m_keys.size())
        return CompareTexts(grid.CellText(a, col), grid.CellText(b, col));
    return CompareSortKeys(m_keys[size_t(a)], m_keys[size_t(b)]);
}
