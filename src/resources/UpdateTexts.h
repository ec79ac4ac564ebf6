/*
 * Words the online update from the check through the download to the replacement of the database,
 * and turns a system error code into a readable reason. Questions take the found version first and
 * then the value that goes with it. Errors are grouped by origin: the temporary file, the transfer
 * and the disk. writeErrorReason returns short phrases rather than sentences, meant to stand
 * inside a message that supplies its own punctuation.
 */
#pragma once

#include <QString>
#include <cerrno>

// The online update's own texts (its dialog's cancel button is Texts::CancelButton).
namespace UpdateTexts {
// the update check
inline const QString ProgramFoundCaption = QStringLiteral("Найдено обновление программы");
// %1 is the new version and %2 the running one; exchanging the arguments would still read well but
// tell the user the reverse.
inline const QString ProgramFoundText =
    QStringLiteral("Вышла новая версия программы vantor ZARNE: %1\nДанная версия: %2"
                   "\n\nПерейти на веб-страницу программы?");
inline const QString BaseFoundCaption = QStringLiteral("Найдено обновление базы данных");
// Asks only about downloading. Replacing the existing database is a separate question,
// FileFoundText, with the same two arguments in the same order.
inline const QString BaseFoundText = QStringLiteral("Найден новый файл базы данных:\nверсия: %1\nчисло записей: %2"
                                                    "\n\nЗагрузить этот файл?");
inline const QString AlreadyRunning = QStringLiteral("Проверка обновлений уже выполняется. Повторите попытку позже.");

// the download dialog
inline const QString DialogCaption = QStringLiteral("Загрузка файла базы данных");
inline const QString ProgressLabel = QStringLiteral("ход операции:");
inline const QString StatusTemplate = QStringLiteral("статус");
inline const QString Connecting = QStringLiteral("Попытка соединения");
inline const QString ConnectingServer = QStringLiteral("Подключение к серверу");
inline const QString ReceivingInfo = QStringLiteral("Получение информации");
inline const QString LoadingFile = QStringLiteral("Загрузка файла БД...");
inline const QString Cancelling = QStringLiteral("Отмена...");
inline const QString NotUpdated = QStringLiteral("Обновления базы данных не произведено.");
inline const QString UpdateCaption = QStringLiteral("Обновление БД");
inline const QString CancelledByUser = QStringLiteral("Операция прервана пользователем");
inline const QString NoFileInfo = QStringLiteral("Не удалось получить информацию о файле!");
inline const QString LoadCaption = QStringLiteral("Загрузка базы данных");
inline const QString FileFoundText = QStringLiteral("Найден следующий файл:\nверсия: %1\nчисло записей: %2"
                                                    "\n\nЗаменить этим файлом\nимеющуюся на компьютере БД?");
inline const QString UnpackFailed = QStringLiteral("Не удалось распаковать архив");
inline const QString UpdateFailed = QStringLiteral("Не удалось завершить обновление!");
// %1 is a reason without a full stop, the form writeErrorReason returns: for EACCES the first line
// ends "в папке archive: нет прав на запись.". The second line tells the user that the previous
// database is still in place.
inline const QString ArchiveCopyFailed =
    QStringLiteral("Не удалось сохранить копию прежней базы данных в папке archive: %1.\n"
                   "Обновление остановлено, прежняя база данных сохранена.");
// Has no place marker: the version is appended, and the space at the end keeps it apart from the
// last word.
inline const QString UpdatedTo = QStringLiteral("База данных была успешно обновлена до версии ");

// file errors of the temporary file
inline const QString FileNotFound = QStringLiteral("Файл %1 не найден.");
inline const QString FileAccessDenied = QStringLiteral("Нет доступа к файлу %1.");
inline const QString FileReadError = QStringLiteral("Ошибка при чтении файла %1.");
inline const QString FileWriteError = QStringLiteral("Ошибка при записи файла %1.");

// transfer errors
inline const QString NetHostNotFound = QStringLiteral("Не удается разрешить имя или адрес сервера.");
inline const QString NetRefused = QStringLiteral("Не удается установить соединение с сервером.");
inline const QString NetClosed = QStringLiteral("Соединение с сервером было прервано.");
inline const QString NetTimeout = QStringLiteral("Истекло время ожидания ответа сервера.");
inline const QString NetSecure = QStringLiteral("Не удается установить защищенное соединение с сервером.");
inline const QString NetProxy = QStringLiteral("Не удается установить соединение через прокси-сервер.");
inline const QString NetRedirect = QStringLiteral("Сервер перенаправил запрос по недопустимому адресу.");
// %1 and %2 touch, so the second argument must bring its own space: "404" and " Not Found" give
// "Сервер вернул ошибку 404 Not Found.". Without a description the sentence still closes neatly
// after the number.
inline const QString NetHttpStatus = QStringLiteral("Сервер вернул ошибку %1%2.");
inline const QString NetBadAddress = QStringLiteral("Недопустимый адрес для загрузки.");
// The unit is fixed in the text, so a limit kept in bytes has to be converted to megabytes first.
inline const QString NetTooLarge = QStringLiteral("Загружаемый файл больше допустимого размера (%1 МБ).");
// %1 is in seconds; a timer value in milliseconds must be divided by 1000 before it goes in.
inline const QString NetTooSlow = QStringLiteral("Загрузка не завершилась за отведённое время (%1 с).");
inline const QString DiskFull = QStringLiteral("Недостаточно места на диске: не удалось записать файл %1.");
inline const QString NetOther = QStringLiteral("Ошибка при обращении к серверу: %1");

// Why a file could not be written, from the system's error code.
inline QString writeErrorReason(int err)
{
    // err is an errno value. Later library calls may overwrite errno, so the caller has to save it
    // straight after the failed write.
    switch (err) {
    case ENOSPC:
    // EDQUOT means the user's quota is used up. The disk itself may still have room, but the
    // remedy is the same: free some space.
    case EDQUOT: return QStringLiteral("недостаточно места на диске");
    // A limit on the size of one file, set by the file system or for the process; it can be hit
    // with plenty of space left.
    case EFBIG: return QStringLiteral("превышен допустимый размер файла");
    case EACCES:
    case EPERM:
    // EROFS is a file system mounted read-only, grouped with the two permission errors because the
    // user cannot write there either way.
    case EROFS: return QStringLiteral("нет прав на запись");
    case EIO: return QStringLiteral("ошибка ввода-вывода диска");
    // Any other code keeps its number so that it can still be looked up; 0, for example, gives
    // "ошибка записи (код 0)".
    default: return QStringLiteral("ошибка записи (код %1)").arg(err);
    }
}
} // namespace UpdateTexts
