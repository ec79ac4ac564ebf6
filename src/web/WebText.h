#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>

// The escaping every text of the web server goes through on its way out, and the
// decoding of what comes in. Nothing from the directory or from a request reaches
// a page, an attribute or a JSON string without passing here.
namespace WebText {

// Text as HTML content or a quoted attribute value: & < > " ' escaped.
void appendHtml(std::string &out, std::string_view utf8);
// Text as the inside of a JSON string: quotes, backslashes and control
// characters escaped, and < > & as \u escapes so that no reader takes it for markup.
void appendJson(std::string &out, std::string_view utf8);
// Percent-encoding of a query value (for links that carry the search text).
void appendUrlComponent(std::string &out, std::string_view utf8);

// Percent-decoding of a query component ('+' is a space); false for a broken escape.
bool decodeComponent(std::string_view in, std::string &out);
// The first value of `name` in a query string ("a=1&b=2"); false when absent.
bool queryValue(std::string_view query, std::string_view name, std::string &value);
// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

inline std::string_view view(QByteArrayView v)
{
    return std::string_view(v.data(), size_t(v.size()));
}

} // namespace WebText
