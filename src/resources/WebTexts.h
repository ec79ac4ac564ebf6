/*
 * Defines inline QString constants with the Russian wording of messages, two titles and column
 * captions. Because the variables are inline, any number of sources can include the header and the
 * program still holds one object per text; QStringLiteral lays the characters out at compile time.
 * A text with %1 is a pattern and has to be completed with QString::arg before it is shown.
 */
#pragma once

#include <QString>

// The web page's own texts: its errors, and the fields' names as the page shows
// them (the desktop grid's headers).
namespace WebTexts {

inline const QString PageNotFound = QStringLiteral("Страница не найдена.");
inline const QString RecordNotFound = QStringLiteral("Запись не найдена.");
inline const QString ReadOnlyMethods =
    QStringLiteral("Справочник открыт только для чтения: поддерживаются лишь запросы GET и HEAD.");
inline const QString BadRequest = QStringLiteral("Неверный запрос.");
inline const QString RequestTooLong = QStringLiteral("Слишком длинный запрос.");
// The limit is filled in by the caller: with 100 the text reads "Введите не более 100 символов."
inline const QString QueryTooLong = QStringLiteral("Введите не более %1 символов.");
inline const QString BadOffset = QStringLiteral("Параметр offset должен быть целым числом не меньше 0.");
// Only the upper bound is a parameter. The lower bound 1 is part of the wording, so a different
// minimum means rewording the text.
inline const QString BadLimit = QStringLiteral("Параметр limit должен быть числом от 1 до %1.");
inline const QString NotReady = QStringLiteral("Справочник пока недоступен. Повторите попытку позже.");
inline const QString Busy = QStringLiteral("Сервер занят. Повторите попытку позже.");
inline const QString NotFoundTitle = QStringLiteral("Не найдено");
inline const QString ErrorTitle = QStringLiteral("Ошибка");
inline const QString ColumnName = QStringLiteral("Фамилия Имя Отчество");
inline const QString ColumnFaculty = QStringLiteral("Факультет");
inline const QString ColumnSubjects = QStringLiteral("Дисциплины");
inline const QString ColumnDepartment = QStringLiteral("Кафедра");
inline const QString ColumnPost = QStringLiteral("Должность");
inline const QString ColumnDegree = QStringLiteral("Степень");
inline const QString ColumnEducation = QStringLiteral("Образование");
inline const QString ColumnBirthDate = QStringLiteral("Дата рождения");
inline const QString ColumnPhone = QStringLiteral("Телефон");
inline const QString ColumnSite = QStringLiteral("Web-сайт");
inline const QString ColumnComment = QStringLiteral("Комментарий");

} // namespace WebTexts
