#pragma once

#include <QString>
#include <string>

class WebSnapshot;

// The server's HTML: the search page (the same list the script draws, so that the
// page works without it), a record's own page and the short error page. Every
// text from the directory or the request is escaped on its way in; nothing is
// inline but markup, so the content-security policy needs no exception.
class WebPages
{
public:
    // Cards on one page of results without the script (and the script's step).
    static constexpr int PageSize = 20;

    // basePath: "" or "/prefix"; assetTag: a version tag for the page's own files.
    WebPages(std::string basePath, std::string assetTag, std::string columnKeys);

    // The search page for text (already cleaned and checked), or with a message
    // instead of results when message is not empty. snapshot may be null (no
    // directory yet).
    std::string searchPage(const WebSnapshot *snapshot, const QString &text, int offset, const QString &message) const;
    std::string recordPage(const WebSnapshot &snapshot, int row) const;
    std::string errorPage(const QString &title, const QString &message) const;

    // The card of one record as the list shows it.
    void appendCard(std::string &out, const WebSnapshot &snapshot, int row, bool ownPage) const;

private:
    void appendHead(std::string &out, std::string_view title, quint64 version, bool heading) const;
    void appendTail(std::string &out) const;
    void appendValue(std::string &out, int field, std::string_view value) const;

    std::string m_base;
    std::string m_tag;
    std::string m_columns;
};
