/*
 * Pairs the texts of the filter with the directory's fields by position: text i is searched for in
 * the field that row i of the table names, and the texts that are filled in become the conditions
 * of one query.
 */
#include "RecordFilter.h"

#include "data/DirectoryStore.h"

const std::array<FilterField, FilterFieldCount> FilterFieldTable = {{
    {1009, "Ф. И. О.", DirectoryStore::NAME, "строка поиска по фамилии, имени и отчеству преподавателя"},
    {1010, "Кафедра", DirectoryStore::KAFEDRA, "Кафедра, на которой работает преподаватель"},
    {1012, "Факультет", DirectoryStore::FAK, "Факультет, на котором ведёт занятия и/или работает преподаватель"},
    {1013, "Образование", DirectoryStore::ADUCATION, "ВУЗ, который окончил преподаватель"},
    {1015, "Степень", DirectoryStore::ZVANIE, "Учёная степень преподавателя"},
    {1014, "Должность", DirectoryStore::WORK, "Должность преподавателя на кафедре"},
    {1046, "Комментарий", DirectoryStore::COMMENT, "Комментарий"},
    {1054, "Дисциплина", DirectoryStore::PREDMET, "Учебные дисциплины, которым обучает преподаватель"},
}};

// With "Ив" in the first place and "физ" in the second, the query gets NAME with "%Ив%" and then
// KAFEDRA with "%физ%". If every text is empty it carries no condition at all.
DirectoryQuery FilterQuery(const FilterFields &fields)
{
    DirectoryQuery query;
    for (int i = 0; i < FilterFieldCount; ++i) {
        if (fields[size_t(i)].isEmpty())
            continue;
        const int field = FilterFieldTable[size_t(i)].field;
        // The text stays a value whatever it holds; '%' and '_' in it keep their meaning.
        query.conditions.push_back({field, QLatin1Char('%') + fields[size_t(i)] + QLatin1Char('%')});
    }
    return query;
}
