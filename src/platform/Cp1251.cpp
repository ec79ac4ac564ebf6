/*
 * Converts between Windows-1251 bytes and Unicode text, taking either UTF-16 or UTF-8 as input.
 * One table for the upper 128 bytes serves decoding, and a reverse table built from it on first
 * use serves encoding. UTF-8 is taken in blocks where the build and the processor allow it,
 * otherwise character by character. A character without a byte becomes '?' and adds one to the
 * caller's counter, which is optional and is not reset here.
 */
#include "Cp1251.h"

#include "Cp1251Blocks.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Cp1251 {
namespace {

// Indexed by byte minus 0x80; 0 marks the one byte without a character, 0x98.
constexpr char16_t High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Reverse map for the characters outside the contiguous Cyrillic block.
struct Reverse
{
    std::array<short, 0x500> cyr{}; // U+0000..U+04FF
    Reverse()
    {
        cyr.fill(-1);
        for (int i = 0; i < 0x80; ++i)
            cyr[i] = short(i);
        // The zero entry must be skipped: it would overwrite cyr[0], and U+0000 would encode as
        // 0x98.
        for (int i = 0; i < 128; ++i)
            if (High[i] && High[i] < 0x500)
                cyr[High[i]] = short(0x80 + i);
    }
};

const Reverse &reverse()
{
    static const Reverse r;
    return r;
}

} // namespace

// Returns the byte, or -1 when there is none. Below 0x500 one lookup answers; the few characters
// above are searched for, so U+2116 is found at index 57 and gives 0xB9.
int encodeChar(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c < 0x500)
        return reverse().cyr[c];
    for (int i = 0; i < 128; ++i)
        if (High[i] == c)
            return 0x80 + i;
    return -1;
}

char16_t decodeByte(unsigned char b)
{
    // Byte 0x98 decodes to U+FFFD, which encodes as '?', so it does not survive a round trip.
    return b < 0x80 ? char16_t(b) : (High[b - 0x80] ? High[b - 0x80] : char16_t(0xFFFD));
}

void appendEncoded(QByteArray &out, QStringView text, int *unencodable)
{
    const qsizetype start = out.size();
    // Room for one byte per UTF-16 unit is the worst case; a surrogate pair yields a single '?',
    // hence the trim at the end.
    out.resize(start + text.size());
    char *p = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = encodeChar(c);
        if (b < 0) {
            if (unencodable)
                ++*unencodable;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one character, one mark
            b = '?';
        }
        *p++ = char(b);
    }
    out.resize(p - out.data());
}

namespace {

// One character at s, which moves past it.
inline void encodeOne(const unsigned char *&s, const unsigned char *e, char *&out, int *unencodable)
{
    const unsigned b = *s;
    if (b < 0x80) {
        // Runs of ASCII (addresses, numbers) go eight bytes at a time.
        if (e - s >= 8) {
            quint64 w;
            std::memcpy(&w, s, 8);
            // The mask tests the top bit of all eight bytes. If one is set, only the first byte is
            // taken below, and the next call tries again.
            if (!(w & 0x8080808080808080ull)) {
                std::memcpy(out, s, 8);
                out += 8;
                s += 8;
                return;
            }
        }
        *out++ = char(b);
        ++s;
        return;
    }
    // А to п (D0 90..BF) and р to я (D1 80..8F), most of every directory text,
    // map by an offset.
    if ((b & 0xFE) == 0xD0 && e - s >= 2) {
        const unsigned odd = b & 1;
        // The subtraction is unsigned, so one range check covers both ends. D0 90 gives low 0 and
        // byte 0xC0; D1 80 gives low 0 and byte 0xF0; D0 81 wraps to a huge value and takes the
        // general path.
        const unsigned low = unsigned(s[1]) - (0x90 - (odd << 4));
        if (low < 0x30 - odd * 0x20) {
            *out++ = char(0xC0 + odd * 0x30 + low);
            s += 2;
            return;
        }
    }
    bool valid;
    const char32_t c = Utf8::next(s, e, valid);
    int encoded = -1;
    // Values from 0x10000 up are refused before the cast, which would cut U+10041 down to 'A'.
    if (valid)
        encoded = c < 0x500 ? reverse().cyr[c] : c < 0x10000 ? encodeChar(char16_t(c)) : -1;
    if (encoded < 0) {
        if (unencodable)
            ++*unencodable;
        encoded = '?';
    }
    *out++ = char(encoded);
}

#ifdef VZ_CP1251_BLOCKS
// Blocks while they can be taken; anything else (Ё, a dash, a byte that is not
// UTF-8) goes one character at a time. Bytes up to `readable` may be read.
VZ_CP1251_BLOCK_TARGET char *encodeBlocks(char *out, const unsigned char *s, const unsigned char *e,
                                          const unsigned char *readable, int *unencodable)
{
    while (s < e) {
        const qsizetype left = e - s;
        // A tail shorter than 16 bytes still goes as a block when memory behind it may be read;
        // only its real length is passed.
        if (left >= 16 || readable - s >= 16) {
            const int taken = Blocks::encode<false>(s, left >= 16 ? 16 : int(left), out);
            if (taken > 0) {
                s += taken;
                continue;
            }
        }
        encodeOne(s, e, out, unencodable);
    }
    return out;
}
#endif

} // namespace

#ifdef VZ_CP1251_BLOCKS
bool blocksAvailable()
{
    static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

// `out` needs room for utf8.size() bytes; the return value is the end of what was written. A null
// readableEnd means nothing past the text may be read.
char *encodeUtf8(char *out, QByteArrayView utf8, int *unencodable, const char *readableEnd)
{
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = s + utf8.size();
#ifdef VZ_CP1251_BLOCKS
    if (blocksAvailable()) {
        const auto *readable = readableEnd ? reinterpret_cast<const unsigned char *>(readableEnd) : e;
        return encodeBlocks(out, s, e, std::max(readable, e), unencodable);
    }
#endif
    while (s < e)
        encodeOne(s, e, out, unencodable);
    return out;
}

void appendEncodedUtf8(QByteArray &out, QByteArrayView utf8, int *unencodable)
{
    const qsizetype start = out.size();
    out.resize(start + utf8.size()); // never longer than its UTF-8
    // Without a readableEnd, a tail under 16 bytes is encoded one character at a time.
    char *end = encodeUtf8(out.data() + start, utf8, unencodable);
    out.resize(end - out.constData());
}

QByteArray encode(QStringView text, int *unencodable)
{
    QByteArray out;
    appendEncoded(out, text, unencodable);
    return out;
}

QString decode(QByteArrayView bytes)
{
    // Each byte gives exactly one QChar, so the loop fills the whole uninitialized string.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *d = s.data();
    for (char b : bytes)
        *d++ = QChar(decodeByte(static_cast<unsigned char>(b)));
    return s;
}

} // namespace Cp1251
