#include "GridRowEncoder.h"

#include "GridStore.h"
#include "platform/Cp1251.h"
#include "platform/Cp1251Blocks.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bytes up to `readable` (past the value, in its buffer) may be read.
bool needsQuotes(QByteArrayView value, const char *readable, QByteArrayView separator)
{
    const char sep = separator.size() == 1 ? separator[0] : '"';
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, the last block read whole where the buffer allows:
    // most values hold none of the four.
    const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  separatorByte = _mm_set1_epi8(sep);
    for (; i < value.size(); i += 16) {
        const qsizetype left = value.size() - i;
        if (left < 16 && readable - (value.data() + i) < 16)
            break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(value.data() + i));
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, separatorByte)));
        const int in = left >= 16 ? 0xFFFF : (1 << left) - 1;
        if (_mm_movemask_epi8(any) & in)
            return true;
    }
#else
    Q_UNUSED(readable);
#endif
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"' || c == '\r' || c == '\n' || c == sep)
            return true;
    }
    return separator.size() > 1 && value.indexOf(separator) >= 0;
}

// Writes the cp1251 text of a value as CSV has it, in quotes when `quoted`; out has
// room for the value, or for twice the value and two quotes when quoted, and 16
// bytes more (the encoder reads and writes in blocks up to `readable`, the end of
// the value's buffer). The code page never takes more bytes than UTF-8.
char *copyText(char *out, QByteArrayView utf8, const char *readable, bool keepUtf8, int *unencodable)
{
    if (!keepUtf8)
        return Cp1251::encodeUtf8(out, utf8, unencodable, readable);
    std::memcpy(out, utf8.data(), size_t(utf8.size()));
    return out + utf8.size();
}

char *writeValue(char *out, QByteArrayView value, const char *readable, bool quoted, bool utf8, int *unencodable)
{
    if (!quoted)
        return copyText(out, value, readable, utf8, unencodable);
    *out++ = '"';
    qsizetype from = 0;
    for (qsizetype q; (q = value.indexOf('"', from)) >= 0; from = q + 1) {
        out = copyText(out, value.sliced(from, q - from), readable, utf8, unencodable);
        *out++ = '"';
        *out++ = '"';
    }
    out = copyText(out, value.sliced(from), readable, utf8, unencodable);
    *out++ = '"';
    return out;
}

void encodeRows(const GridStore &grid, int from, int to, const QByteArray &sep, const QByteArray &sepUtf8, bool utf8,
                GridRowEncoder::Text &part)
{
    const int columns = grid.columnCount();
    // Room for every value unquoted; a value in quotes asks for more when it comes.
    qsizetype size = 64 + 16;
    for (int r = from; r < to; ++r)
        size += 2 + qsizetype(columns) * sep.size() + grid.rowBytes(r);
    QByteArray &out = part.bytes;
    out = QByteArray(size, Qt::Uninitialized);
    qsizetype used = 0;
    for (int r = from; r < to; ++r) {
        for (int c = 2; c < columns; ++c) {
            const QByteArrayView value = grid.utf8(r, c);
            const char *readable = grid.bufferEnd(r, c);
            const bool quoted = needsQuotes(value, readable, sepUtf8);
            // The encoder may write sixteen bytes past the text's end.
            const qsizetype room = sep.size() + (quoted ? 2 * value.size() + 2 : value.size()) + 2 + 16;
            if (out.size() - used < room)
                out.resize(std::max(out.size() + out.size() / 2, used + room));
            char *p = out.data() + used;
            if (c > 2) {
                if (sep.size() == 1) {
                    *p++ = sep[0];
                } else {
                    std::memcpy(p, sep.constData(), size_t(sep.size()));
                    p += sep.size();
                }
            }
            p = writeValue(p, value, readable, quoted, utf8, &part.unencodable);
            used = p - out.constData();
        }
        if (out.size() - used < 2)
            out.resize(used + 64);
        if (!utf8)
            out[used++] = '\r';
        out[used++] = '\n';
    }
    out.truncate(used);
}

#ifdef VZ_CP1251_BLOCKS
constexpr int PrefetchRows = 4;

// The same text of rows [from, to) in the code page with a one-byte separator, each
// value encoded in blocks that also look for what would put it in quotes; a value
// that needs quotes, or holds a character the blocks do not take, goes the general
// way from where the blocks stopped.
VZ_CP1251_BLOCK_TARGET void encodeRowsInBlocks(const GridStore &grid, int from, int to, char sep,
                                               GridRowEncoder::Text &part)
{
    const int columns = grid.columnCount();
    const QByteArrayView separator(&sep, 1);
    qsizetype size = 64 + 16;
    for (int r = from; r < to; ++r)
        size += 2 + qsizetype(columns) + grid.rowBytes(r);
    QByteArray &out = part.bytes;
    out = QByteArray(size, Qt::Uninitialized);
    char *p = out.data();
    char *limit = p + out.size();
    for (int r = from; r < to; ++r) {
        // Rows come in the grid's order, their texts lie in the order they were
        // read: a later row's texts are asked for now, so that fetching them from
        // memory overlaps this row's work instead of stalling it.
        if (r + PrefetchRows < to)
            for (int c = 2; c < columns; ++c)
                __builtin_prefetch(grid.utf8(r + PrefetchRows, c).data());
        // The cells' own records of the row after that, so that finding those
        // texts' places does not wait for memory either.
        if (r + 2 * PrefetchRows < to)
            grid.prefetch(r + 2 * PrefetchRows);
        for (int c = 2; c < columns; ++c) {
            const QByteArrayView value = grid.utf8(r, c);
            const char *readable = grid.bufferEnd(r, c);
            // The encoder may write sixteen bytes past the text's end.
            const qsizetype room = 2 * value.size() + 2 + 1 + 2 + 16;
            if (limit - p < room) {
                const qsizetype used = p - out.constData();
                out.resize(std::max(out.size() + out.size() / 2, used + room));
                p = out.data() + used;
                limit = out.data() + out.size();
            }
            if (c > 2)
                *p++ = sep;
            char *const start = p;
            const auto *s = reinterpret_cast<const unsigned char *>(value.data());
            const auto *e = s + value.size();
            const auto *end = reinterpret_cast<const unsigned char *>(readable);
            while (s < e) {
                const qsizetype left = e - s;
                const int taken = left >= 16 || end - s >= 16
                                      ? Cp1251::Blocks::encode<true>(s, left >= 16 ? 16 : int(left), p, sep)
                                      : 0;
                if (taken > 0) {
                    s += taken;
                    continue;
                }
                const QByteArrayView rest(reinterpret_cast<const char *>(s), e - s);
                if (taken < 0 || needsQuotes(rest, readable, separator))
                    p = writeValue(start, value, readable, true, false, &part.unencodable);
                else
                    p = Cp1251::encodeUtf8(p, rest, &part.unencodable, readable);
                break;
            }
        }
        if (limit - p < 2) {
            const qsizetype used = p - out.constData();
            out.resize(used + 64);
            p = out.data() + used;
            limit = out.data() + out.size();
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.constData());
}
#endif

} // namespace

GridRowEncoder::GridRowEncoder(const GridStore &store, const QByteArray &separator, const QByteArray &separatorUtf8,
                               bool utf8)
    : m_store(&store)
    , m_separator(separator)
    , m_separatorUtf8(separatorUtf8)
    , m_utf8(utf8)
{
#ifdef VZ_CP1251_BLOCKS
    m_inBlocks = !utf8 && separator.size() == 1 && separatorUtf8.size() == 1 && Cp1251::blocksAvailable();
#else
    m_inBlocks = false;
#endif
}

void GridRowEncoder::encode(int from, int to, Text &out) const
{
#ifdef VZ_CP1251_BLOCKS
    if (m_inBlocks) {
        encodeRowsInBlocks(*m_store, from, to, m_separator[0], out);
        return;
    }
#endif
    encodeRows(*m_store, from, to, m_separator, m_separatorUtf8, m_utf8, out);
}
