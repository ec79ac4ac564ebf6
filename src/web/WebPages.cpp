/*
 * Builds complete HTML pages as strings from a snapshot of the directory. Each page method calls
 * appendHead, which leaves the main element open, adds its own content and closes the document
 * with appendTail. The search and record pages share appendCard, which sends field values through
 * appendValue, where phones, mail addresses and sites become links if a target can be made from
 * them. The methods are const and append to a string the caller owns; the object holds just the
 * base path, the asset tag and the column keys.
 */
#include "WebPages.h"

#include "WebSnapshot.h"
#include "WebText.h"
#include "data/DirectoryStore.h"
#include "resources/WebTexts.h"

#include <array>
#include <cctype>

using WebText::appendHtml;

namespace {

const char ProgramTitle[] = "vantor ZARNE";
// The caption of the desktop's quick-search box (its tip), on one line.
const char SearchLabel[] = "Строка сортировки записей по первым буквам поля \"Фамилия Имя отчество\"";

// What a card shows besides the name, in this order: who the person is first,
// then how to reach them.
constexpr std::array<int, 8> CardFields = {DirectoryStore::WORK,  DirectoryStore::ZVANIE,  DirectoryStore::KAFEDRA,
                                           DirectoryStore::FAK,   DirectoryStore::PREDMET, DirectoryStore::TELEPHONE,
                                           DirectoryStore::EMAIL, DirectoryStore::URL};

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    // The cast matters for UTF-8 text: where char is signed, bytes above 127 are negative, and
    // passing those to tolower is undefined.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// A site address as a link target: http and https only; an address without a
// scheme that looks like a host name is taken as http. Anything else is no link.
std::string siteTarget(std::string_view v)
{
    // With a scheme given, the address is kept as written, or refused whole if it holds a blank, a
    // quote or an angle bracket.
    if (startsWithNoCase(v, "http://") || startsWithNoCase(v, "https://"))
        return v.find_first_of(" \t\"'<>") == std::string_view::npos ? std::string(v) : std::string();
    const size_t slash = v.find('/');
    const std::string_view host = v.substr(0, slash);
    if (host.empty() || host.find('.') == std::string_view::npos)
        return {};
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return {};
    if (v.find_first_of(" \t\"'<>") != std::string_view::npos)
        return {};
    return "http://" + std::string(v);
}

std::string phoneTarget(std::string_view v)
{
    // "+7 (12) 345-67, 89" gives "tel:+71234567": blanks, brackets and dashes are skipped, and a
    // plus counts only before the first digit. Fewer than three kept characters, the plus
    // included, make no link.
    std::string digits;
    for (const char c : v) {
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '+' && digits.empty()))
            digits += c;
        else if (c == ',' || c == ';')
            break; // the first of several numbers
    }
    return digits.size() >= 3 ? "tel:" + digits : std::string();
}

std::string mailTarget(std::string_view v)
{
    // The "@" must have something on both sides. "?" and "&" are refused because in a mailto link
    // they would begin and separate header fields, and "," or ";" because they suggest several
    // addresses.
    const size_t at = v.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 >= v.size()
        || v.find_first_of(" \t\"'<>,;?&") != std::string_view::npos)
        return {};
    return "mailto:" + std::string(v);
}

void appendQString(std::string &out, const QString &s)
{
    // toStdString gives UTF-8, the charset that appendHead declares.
    appendHtml(out, s.toStdString());
}

} // namespace

WebPages::WebPages(std::string basePath, std::string assetTag, std::string columnKeys)
    : m_base(std::move(basePath))
    , m_tag(std::move(assetTag))
    , m_columns(std::move(columnKeys))
{
}

void WebPages::appendHead(std::string &out, std::string_view title, quint64 version, bool heading) const
{
    out += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    appendHtml(out, title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"";
    appendHtml(out, m_base);
    // The tag in the query makes a new address whenever it changes, so a browser does not go on
    // using its cached copy of the old file.
    out += "/static/app.css?v=" + m_tag + "\">\n<link rel=\"icon\" type=\"image/svg+xml\" href=\"";
    appendHtml(out, m_base);
    out += "/static/icon.svg?v=" + m_tag + "\">\n<script src=\"";
    appendHtml(out, m_base);
    out += "/static/app.js?v=" + m_tag + "\" defer></script>\n</head>\n<body data-base=\"";
    appendHtml(out, m_base);
    // What the script needs: the version the page was made from and the public fields.
    out += "\" data-version=\"" + std::to_string(version) + "\" data-columns=\"";
    appendHtml(out, m_columns);
    // The search page's heading is the program's; a record's page and an error
    // page have their own.
    out += heading ? "\">\n<header class=\"top\"><h1>" : "\">\n<header class=\"top\"><div>";
    out += "<a class=\"home\" href=\"";
    appendHtml(out, m_base);
    out += "/\">";
    out += ProgramTitle;
    out += "</a> <span class=\"what\">справочник преподавателей</span>";
    out += heading ? "</h1></header>\n<main id=\"main\">\n" : "</div></header>\n<main id=\"main\">\n";
}

void WebPages::appendTail(std::string &out) const
{
    out += "</main>\n</body>\n</html>\n";
}

void WebPages::appendValue(std::string &out, int field, std::string_view value) const
{
    // An empty target means no link: the value is then still shown, as plain text.
    std::string target;
    if (field == DirectoryStore::TELEPHONE)
        target = phoneTarget(value);
    else if (field == DirectoryStore::EMAIL)
        target = mailTarget(value);
    else if (field == DirectoryStore::URL)
        target = siteTarget(value);
    if (target.empty()) {
        appendHtml(out, value);
        return;
    }
    out += "<a href=\"";
    appendHtml(out, target);
    out += "\">";
    appendHtml(out, value);
    out += "</a>";
}

void WebPages::appendCard(std::string &out, const WebSnapshot &s, int row, bool ownPage) const
{
    // A named string because add takes a string_view of it; a view of a temporary would dangle.
    const std::string id = std::to_string(s.id(row));
    out += ownPage ? "<article class=\"card own\">\n<h1>" : "<li class=\"card\">\n<h2><a href=\"";
    if (!ownPage) {
        appendHtml(out, m_base);
        out += "/record/" + id + "\">";
    }
    appendHtml(out, s.value(row, DirectoryStore::NAME));
    out += ownPage ? "</h1>\n" : "</a></h2>\n";
    // Gathered apart from out, so that a card whose fields are all empty gets no empty dl element.
    std::string fields;
    auto add = [&](const WebColumns::Column &c) {
        const std::string_view v = c.field == DirectoryStore::ID ? std::string_view(id) : s.value(row, c.field);
        if (v.empty())
            return;
        fields += "<div><dt>";
        appendQString(fields, c.caption);
        fields += "</dt><dd>";
        appendValue(fields, c.field, v);
        fields += "</dd></div>\n";
    };
    if (ownPage) {
        // The record's own page follows the order of the public columns and shows all that have a
        // value; the name already stands in the heading.
        for (const WebColumns::Column &c : s.columns().columns())
            if (c.field != DirectoryStore::NAME)
                add(c);
    } else {
        // The outer loop sets the order and the inner one lets through public columns only. With
        // the columns name, email, work a list card shows work before email, while the record's
        // own page shows email first.
        for (const int f : CardFields)
            for (const WebColumns::Column &c : s.columns().columns())
                if (c.field == f)
                    add(c);
    }
    if (!fields.empty())
        out += "<dl>\n" + fields + "</dl>\n";
    out += ownPage ? "</article>\n" : "</li>\n";
}

std::string WebPages::searchPage(const WebSnapshot *s, const QString &text, int offset, const QString &message) const
{
    std::string out;
    out.reserve(16384);
    // The title may be a temporary string: it lives until appendHead returns, and by then its text
    // has been copied into out.
    appendHead(out,
               text.isEmpty() ? std::string(ProgramTitle) + " — справочник преподавателей"
                              : text.toStdString() + " — " + ProgramTitle,
               s ? s->version() : 0, true);
    out += "<form class=\"search\" role=\"search\" method=\"get\" action=\"";
    appendHtml(out, m_base);
    out += "/\">\n<label for=\"q\">";
    out += [] {
        std::string l;
        appendHtml(l, SearchLabel);
        return l;
    }();
    out += "</label>\n<div class=\"line\"><input id=\"q\" name=\"q\" type=\"search\" maxlength=\"45\" "
           "autocomplete=\"off\" autocapitalize=\"words\" spellcheck=\"false\" enterkeyhint=\"search\" value=\"";
    appendQString(out, text);
    out += "\"><button type=\"submit\">Найти</button></div>\n</form>\n";
    // Past this branch s is not null. A message wins over results even when there is a snapshot;
    // the count and the list stay in the page, empty, under the same ids as below.
    if (!message.isEmpty() || !s) {
        out += "<p id=\"count\" class=\"count\" role=\"status\"></p>\n<p class=\"error\" role=\"alert\">";
        appendQString(out, message.isEmpty() ? WebTexts::NotReady : message);
        out += "</p>\n<ol id=\"results\" class=\"cards\"></ol>\n";
        appendTail(out);
        return out;
    }
    const auto found = s->search(text);
    const int n = int(found->size());
    out += "<p id=\"count\" class=\"count\" role=\"status\">Найдено: " + std::to_string(n) + " из "
           + std::to_string(s->total()) + "</p>\n<ol id=\"results\" class=\"cards\" start=\""
           + std::to_string(offset + 1) + "\">\n";
    // With 45 found, offset 20 shows the cards up to 40 and links to offset 40; offset 40 ends at
    // 45 without a link. An offset past the end gives an empty list and no link. The offset must
    // not be negative, as it indexes the found rows directly.
    const int end = std::min(n, offset + PageSize);
    for (int i = offset; i < end; ++i)
        appendCard(out, *s, (*found)[size_t(i)], false);
    out += "</ol>\n";
    if (end < n) {
        out += "<p class=\"more\"><a id=\"more\" href=\"";
        appendHtml(out, m_base);
        out += "/?q=";
        // Encoded as a URL component, since a "&" or "#" typed into the search would otherwise cut
        // the query short.
        WebText::appendUrlComponent(out, text.toStdString());
        out += "&amp;offset=" + std::to_string(end) + "\">Показать ещё</a></p>\n";
    }
    appendTail(out);
    return out;
}

// The row must exist in this snapshot. The head is asked for no heading, because the card with
// ownPage set puts the name in the page's h1.
std::string WebPages::recordPage(const WebSnapshot &s, int row) const
{
    std::string out;
    out.reserve(4096);
    appendHead(out, std::string(s.value(row, DirectoryStore::NAME)) + " — " + ProgramTitle, s.version(), false);
    out += "<p class=\"back\"><a href=\"";
    appendHtml(out, m_base);
    out += "/\">К поиску</a></p>\n";
    appendCard(out, s, row, true);
    appendTail(out);
    return out;
}

std::string WebPages::errorPage(const QString &title, const QString &message) const
{
    std::string out;
    // Version 0, as on a search page without a snapshot: no directory state stands behind this
    // page.
    appendHead(out, title.toStdString() + " — " + ProgramTitle, 0, false);
    out += "<h1>";
    appendQString(out, title);
    out += "</h1>\n<p class=\"error\">";
    appendQString(out, message);
    out += "</p>\n<p class=\"back\"><a href=\"";
    appendHtml(out, m_base);
    out += "/\">К поиску</a></p>\n";
    appendTail(out);
    return out;
}
