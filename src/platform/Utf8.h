#pragma once

// Walking UTF-8 one code point at a time, without building strings.
namespace Utf8 {

// Decodes the sequence at p and moves p past it. A malformed byte is taken alone
// as itself, and `valid` says so.
inline char32_t next(const unsigned char *&p, const unsigned char *end, bool &valid)
{
    valid = true;
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    valid = false;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    if (end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    valid = true;
    return cp;
}

inline char32_t next(const unsigned char *&p, const unsigned char *end)
{
    bool valid;
    return next(p, end, valid);
}

} // namespace Utf8
