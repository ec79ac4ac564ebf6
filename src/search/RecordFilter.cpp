#include "RecordFilter.h"

#include "data/DirectoryStore.h"

#include <cstring>

const std::array<FilterField, FilterFieldCount> FilterFieldTable = {{
    {1009, "Ф. И. О.", "NAME", "строка поиска по фамилии, имени и отчеству преподавателя"},
    {1010, "Кафедра", "KAFEDRA", "Кафедра, на которой работает преподаватель"},
    {1012, "Факультет", "FAK", "Факультет, на котором ведёт занятия и/или работает преподаватель"},
    {1013, "Образование", "ADUCATION", "ВУЗ, который окончил преподаватель"},
    {1015, "Степень", "ZVANIE", "Учёная степень преподавателя"},
    {1014, "Должность", "WORK", "Должность преподавателя на кафедре"},
    {1046, "Комментарий", "COMMENT", "Комментарий"},
    {1054, "Дисциплина", "PREDMET", "Учебные дисциплины, которым обучает преподаватель"},
}};

DirectoryQuery FilterQuery(const FilterFields &fields)
{
    DirectoryQuery query;
    for (int i = 0; i < FilterFieldCount; ++i) {
        if (fields[size_t(i)].isEmpty())
            continue;
        int field = 0;
        while (std::strcmp(DirectoryStore::columnName(DirectoryStore::Field(field)),
                           FilterFieldTable[size_t(i)].column) != 0)
            ++field;
        // The text stays a value whatever it holds; '%' and '_' in it keep their meaning.
        query.conditions.push_back({field, QLatin1Char('%') + fields[size_t(i)] + QLatin1Char('%')});
    }
    return query;
}

QString FilterStatement(const FilterFields &fields, QVariantList *params)
{
    return FilterQuery(fields).statement(params);
}
