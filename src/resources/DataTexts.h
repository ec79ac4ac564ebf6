#pragma once

#include <QString>

// The data layer's own texts: what went wrong with the database file, and why a
// database file was refused as a directory (the update's check, the publishing
// tool). The server engine's texts are in ServerTexts.h.
namespace DataTexts {

// --- the database file ---
inline const QString FileMoved =
    QStringLiteral("Файл базы данных был удалён, перемещён или заменён во время работы программы: изменения не могут "
                   "быть записаны. Выберите \"Показать все записи\", чтобы подключиться к базе данных заново.");
inline const QString Busy = QStringLiteral("База данных занята: файл открыт другой программой.");
inline const QString ReadOnly =
    QStringLiteral("База данных открыта только для чтения: изменения не могут быть записаны.");
inline const QString Corrupt = QStringLiteral("Файл базы данных повреждён или не является базой данных.");
inline const QString CannotOpen = QStringLiteral("Не удаётся открыть файл базы данных.");
inline const QString DiskFull = QStringLiteral("Недостаточно места на диске для записи в базу данных.");
inline const QString InputOutput = QStringLiteral("Ошибка чтения или записи файла базы данных.");
inline const QString NoAccess = QStringLiteral("Нет прав доступа к файлу базы данных.");
inline const QString Failed = QStringLiteral("Ошибка базы данных.");
inline const QString NotConnected = QStringLiteral("Нет соединения с базой данных.");
inline const QString ChangeNotStored = QStringLiteral("Изменение не записано.");
inline const QString NoCurrentRecord = QStringLiteral("Нет текущей записи.");
inline const QString ColumnNotFound = QStringLiteral("Столбец %1 не найден.");
inline const QString TextTooLong = QStringLiteral("Текст длиннее %1 символов не может быть записан в базу данных.");
inline const QString ColumnNotChangeable = QStringLiteral("Столбец не может быть изменён.");
inline const QString RecordNotDeleted = QStringLiteral("Запись не удалена.");
inline const QString OptionsNoRow = QStringLiteral("В таблице OPTIONS нет строки с версией базы данных.");
// The options of the file could not be read: the label says there is no link to
// the database, and nothing is written to it meanwhile.
inline const QString ReadOnlyNoOptions = QStringLiteral(
    "Справочник открыт только для чтения: таблица OPTIONS не прочитана, изменения в файл не записываются.");

// --- why a database file is refused: the reason its check gives ---
inline const QString CheckNoFile = QStringLiteral("файл не найден");
inline const QString CheckUnreadable = QStringLiteral("файл не удаётся прочитать");
inline const QString CheckNotADatabase = QStringLiteral("файл не является базой данных");
inline const QString CheckCannotOpen = QStringLiteral("файл базы данных не открывается");
inline const QString CheckCorrupt = QStringLiteral("файл базы данных повреждён");
inline const QString CheckNoZarne = QStringLiteral("нет таблицы ZARNE");
inline const QString CheckZarneIsView =
    QStringLiteral("ZARNE не таблица, а представление: записи в нём нельзя изменять");
inline const QString CheckZarneColumnCount = QStringLiteral("в таблице ZARNE %1 столбцов вместо %2");
inline const QString CheckZarneColumnNames =
    QStringLiteral("столбцы таблицы ZARNE названы или расположены не так, как нужно программе");
inline const QString CheckIdNotKey =
    QStringLiteral("столбец ID таблицы ZARNE не является ключом, который назначает база данных");
inline const QString CheckZarneUnreadable = QStringLiteral("таблица ZARNE не читается");
inline const QString CheckNoOptions = QStringLiteral("нет таблицы OPTIONS");
inline const QString CheckOptionsIsView = QStringLiteral("OPTIONS не таблица, а представление");
inline const QString CheckOptionsColumns =
    QStringLiteral("таблица OPTIONS должна состоять из столбцов VERSION и THANKS");
inline const QString CheckOptionsEmpty = QStringLiteral("таблица OPTIONS пуста");
inline const QString CheckOptionsRows = QStringLiteral("в таблице OPTIONS больше одной строки");
inline const QString CheckNoVersion = QStringLiteral("в таблице OPTIONS не указана версия базы данных");
inline const QString CheckOverLimit =
    QStringLiteral("в таблице ZARNE не менее %1 записей, программа показывает не более %2");

} // namespace DataTexts
