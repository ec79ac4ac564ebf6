/*
 * Holds the Russian reasons for a failed copy as inline constants. Numbered placeholders are meant
 * for QString::arg, which fills the lowest number first, so the order of the arguments is part of
 * each text's contract. The texts start in lower case and have no final full stop, which lets them
 * follow other words in a longer message.
 */
#pragma once

#include <QString>

// Why a copy of the directory between a file and a server did not happen (the copy
// tool, the server's update).
namespace CopyTexts {

inline const QString RecordWithoutId = QStringLiteral("в таблице ZARNE есть запись без допустимого ID (%1)");
// Takes the ID, the field, its length and the limit, in that order: 12, F, 300 and 255 report
// field F of record 12 as 300 characters long where 255 are allowed.
inline const QString FieldTooLong =
    QStringLiteral("в записи с ID %1 поле %2 длиной %3 символов, допустимо не более %4");
inline const QString FileNotOpened = QStringLiteral("файл %1 не открывается");
inline const QString TableUnreadable = QStringLiteral("таблица %1 не читается");
inline const QString FileMissing = QStringLiteral("файл %1 не найден");
inline const QString FileNotDatabase = QStringLiteral("файл %1 не является базой данных");
inline const QString FileUnreadable = QStringLiteral("файл %1 не читается");
// The variant for when there is no file name to give; it takes no argument.
inline const QString FileUnreadableUnnamed = QStringLiteral("файл не читается");
inline const QString OneTableOnly = QStringLiteral("в файле есть только одна из таблиц ZARNE и OPTIONS");
inline const QString OldRecordsStay = QStringLiteral("прежние записи не удаляются");
inline const QString ZarneNotWritable = QStringLiteral("в таблицу ZARNE нельзя записать");
inline const QString RecordNotWritten = QStringLiteral("запись с ID %1 не записывается");
inline const QString OptionsNotWritable = QStringLiteral("в таблицу OPTIONS нельзя записать");
inline const QString FolderMissing = QStringLiteral("папка %1 не найдена");
inline const QString FileBusy = QStringLiteral("файл %1 занят или защищён от записи");
inline const QString NotSavedInFile = QStringLiteral("записи не сохранены в файле %1");
inline const QString FileNotCreated = QStringLiteral("не удаётся создать файл %1");
inline const QString ServerUnreachable = QStringLiteral("не удаётся подключиться к серверу %1: %2");
inline const QString NoUtf8 = QStringLiteral("сервер %1 не принимает текст в UTF-8: %2");
inline const QString ServerRefused = QStringLiteral("сервер отказал: %1");
// Same wording as TableUnreadable, with a second argument for the detail after the colon.
inline const QString ServerTableUnreadable = QStringLiteral("таблица %1 не читается: %2");
inline const QString ServerNoTables = QStringLiteral("на сервере %1 нет таблиц справочника zarne и options");
inline const QString TablesNotCreated = QStringLiteral("таблицы справочника не созданы: %1");
// The role comes first, then the detail; EditNotGranted keeps the same order.
inline const QString ReadNotGranted = QStringLiteral("роли %1 не дано право чтения: %2");
inline const QString EditNotGranted = QStringLiteral("роли %1 не дано право изменения: %2");
inline const QString ServerAddressPlaceholder = QStringLiteral("(адрес сервера)");
// Has no placeholder, so the message does not repeat the address and the password in it.
inline const QString PasswordInAddress =
    QStringLiteral("адрес сервера содержит пароль; пароль указывают в файле паролей libpq (~/.pgpass) или в файле "
                   "служб (~/.pg_service.conf), а не в адресе");
inline const QString RightsOnServerOnly = QStringLiteral("права ролям даются только на сервере, а не в файле");

} // namespace CopyTexts
