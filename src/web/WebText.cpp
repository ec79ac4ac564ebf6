/*
 * Escapes text for HTML, JSON and URLs, and takes query strings apart again. The three append
 * functions add to the end of the caller's string and never clear it, so a page can be built up in
 * one buffer. On the way in, queryValue cuts out one raw value and passes it to decodeComponent,
 * which may yield bytes of every kind; isUtf8 is the separate test for those. Nothing here keeps
 * state between calls.
 */
#include "WebText.h"

namespace WebText {

void appendHtml(std::string &out, std::string_view utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

void appendJson(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative, pass
        // the c < 0x20 test and index hex out of range.
        const auto c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&':
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80
                       && (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
                // U+2028 and U+2029 end a line in older script parsers.
                out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // Skips two of the three bytes; the loop's own step skips the third.
                i += 2;
            } else {
                out += char(c);
            }
        }
    }
}

// Works byte by byte, so a two-byte letter C3 A9 becomes %C3%A9. A space becomes %20, not '+'.
void appendUrlComponent(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool decodeComponent(std::string_view in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the input: "%41" has size 3 and passes, "%4" has size 2
            // and fails.
            if (i + 2 >= in.size())
                return false;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// The key is compared as it stands, without decoding. A key with no '=' counts as present with an
// empty value, and so does one whose value has a broken escape. When the name is absent, value is
// left untouched.
bool queryValue(std::string_view query, std::string_view name, std::string &value)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        if (key != name)
            continue;
        const std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (!decodeComponent(raw, value))
            value.clear();
        return true;
    }
    return false;
}

bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is refused before its missing bytes are read.
        if (i + size_t(more) >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + size_t(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point for each count of following bytes, which refuses overlong forms:
        // C0 AF decodes to 0x2F, below 0x80. Surrogates and values above 0x10FFFF fail too.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

} // namespace WebText
