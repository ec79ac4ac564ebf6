#include "RecordFilter.h"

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

QString FilterStatement(const FilterFields &fields, QVariantList *params)
{
    QString sql = QStringLiteral("SELECT * FROM ZARNE");
    int conditions = 0;
    for (int i = 0; i < FilterFieldCount; ++i) {
        if (fields[size_t(i)].isEmpty())
            continue;
        sql += conditions == 0 ? QStringLiteral(" WHERE") : QStringLiteral(" AND");
        sql += QLatin1Char(' ') + QLatin1String(FilterFieldTable[size_t(i)].column) + QStringLiteral(" LIKE ?");
        // The text stays a value whatever it holds; '%' and '_' in it keep their meaning.
        params->append(QLatin1Char('%') + fields[size_t(i)] + QLatin1Char('%'));
        ++conditions;
    }
    return sql;
}
