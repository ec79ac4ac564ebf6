/*
 * Keeps the list of record fields that are shown, chosen from one fixed table of columns. A new
 * object starts with the table minus the ID, and parse can replace that list with one in the
 * caller's order. Parsing, the defaults and the list of known keys read the same table, so a
 * column added there is accepted, shown by default and named in the error text.
 */
#include "WebColumns.h"

#include "data/DirectoryStore.h"
#include "resources/WebTexts.h"

#include <QStringList>

namespace {

// The grid's columns 1 to 13, in its order: the hidden ID first.
const std::vector<WebColumns::Column> &gridColumns()
{
    using S = DirectoryStore;
    static const std::vector<WebColumns::Column> all = {
        {S::ID, "id", QStringLiteral("ID")},
        {S::NAME, "name", WebTexts::ColumnName},
        {S::FAK, "fak", WebTexts::ColumnFaculty},
        {S::PREDMET, "predmet", WebTexts::ColumnSubjects},
        {S::KAFEDRA, "kafedra", WebTexts::ColumnDepartment},
        {S::WORK, "work", WebTexts::ColumnPost},
        {S::ZVANIE, "zvanie", WebTexts::ColumnDegree},
        {S::ADUCATION, "aducation", WebTexts::ColumnEducation},
        {S::DATA_BORN, "data_born", WebTexts::ColumnBirthDate},
        {S::TELEPHONE, "telephone", WebTexts::ColumnPhone},
        {S::EMAIL, "email", QStringLiteral("e-mail")},
        {S::URL, "url", WebTexts::ColumnSite},
        {S::COMMENT, "comment", WebTexts::ColumnComment},
    };
    return all;
}

} // namespace

WebColumns::WebColumns()
{
    // The ID is left out only by default: parse accepts the key "id" like the others.
    for (const Column &c : gridColumns())
        if (c.field != DirectoryStore::ID)
            m_columns.push_back(c);
}

bool WebColumns::parse(const QString &list, QString *error)
{
    // Built apart from m_columns, so a failed parse leaves the earlier choice in force.
    std::vector<Column> chosen;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // " Name,FAK" gives "name" and "fak". "name,,fak" passes because empty parts are skipped,
        // but a part of blanks alone becomes an empty key and is refused.
        const QString key = part.trimmed().toLower();
        const Column *found = nullptr;
        for (const Column &c : gridColumns())
            if (key == QLatin1String(c.key))
                found = &c;
        if (!found) {
            *error = QStringLiteral("unknown column \"%1\" (known: %2)").arg(key, allKeys());
            return false;
        }
        bool twice = false;
        for (const Column &c : chosen)
            twice = twice || c.field == found->field;
        // A repeated key keeps its first place: "name,fak,name" gives name, fak.
        if (!twice)
            chosen.push_back(*found);
    }
    // An empty list reaches this check with nothing chosen and fails here.
    bool hasName = false;
    for (const Column &c : chosen)
        hasName = hasName || c.field == DirectoryStore::NAME;
    if (!hasName) {
        *error = QStringLiteral("the columns must include \"name\": the search is by name");
        return false;
    }
    m_columns = std::move(chosen);
    return true;
}

bool WebColumns::has(int field) const
{
    for (const Column &c : m_columns)
        if (c.field == field)
            return true;
    return false;
}

QString WebColumns::allKeys()
{
    QStringList keys;
    for (const Column &c : gridColumns())
        keys << QLatin1String(c.key);
    return keys.join(QLatin1Char(','));
}
