#pragma once

#include <QString>
#include <vector>

// The fields of a record the web server makes public, in the order they are
// shown: by default the columns the desktop grid shows, in its order, without
// the internal ID (a record's ID still names its own page). Each has the key it
// goes by in the JSON and on the command line (the column's name in lower case)
// and the caption of its grid column.
class WebColumns
{
public:
    struct Column
    {
        int field;       // a column of ZARNE by its position
        const char *key; // "name", "fak", …
        QString caption; // "Фамилия Имя Отчество", "Факультет", …
    };

    WebColumns();
    // A comma-separated list of keys; false (and error set) for an unknown key,
    // an empty list or a list without "name".
    bool parse(const QString &list, QString *error);

    const std::vector<Column> &columns() const { return m_columns; }
    bool has(int field) const;
    // Every key that --columns takes, in the grid's order.
    static QString allKeys();

private:
    std::vector<Column> m_columns;
};
