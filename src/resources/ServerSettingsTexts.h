/*
 * Words the choice between a directory on a PostgreSQL server and one in the local file vzdb.mdb,
 * from entering an address through testing and saving it to opening the directory. An empty
 * address stands for the local file throughout, so many messages come in pairs, one for each
 * source. The last texts concern replacing the server's directory by a downloaded file.
 */
#pragma once

#include <QString>

// The texts of the settings for a directory on a server and of the update in
// server mode.
namespace ServerSettingsTexts {
// the group on the general page
inline const QString GroupCaption = QStringLiteral("справочник на сервере");
inline const QString UriLabel = QStringLiteral("адрес сервера PostgreSQL (пусто — файл vzdb.mdb):");
// With sslmode=verify-full libpq checks the server's certificate and also that it was issued for
// the host in the address. The same example is repeated in UriTip, so the two change together.
inline const QString UriPlaceholder = QStringLiteral("postgresql://сервер/vzdb?sslmode=verify-full");
inline const QString TestButton = QStringLiteral("проверить соединение");
inline const QString SaveButton = QStringLiteral("сохранить");
inline const QString UriTip = QStringLiteral("Адрес справочника на сервере PostgreSQL, например\n"
                                             "postgresql://сервер/vzdb?sslmode=verify-full\n"
                                             "Пароль в адресе не указывается");
inline const QString TestTip = QStringLiteral("Подключиться к серверу по этому адресу\nи показать, что доступно");
inline const QString SaveTip = QStringLiteral("Запомнить адрес; пустой адрес — справочник в файле vzdb.mdb");

// what the group says
inline const QString BoxCaption = QStringLiteral("Справочник на сервере");
// Besides refusing, it says where the password can go: libpq reads both named files itself, so the
// address can stay free of it.
inline const QString PasswordRefused =
    QStringLiteral("Адрес содержит пароль, а пароли программа не хранит.\n"
                   "Уберите пароль из адреса и укажите его в файле паролей libpq (~/.pgpass)\n"
                   "или в файле служб (~/.pg_service.conf).");
inline const QString NotUnderstood = QStringLiteral("Адрес сервера не распознан.");
// The reason goes on a line of its own after the colon; NotUnderstood is the form for when there
// is none to give.
inline const QString NotUnderstoodBecause = QStringLiteral("Адрес сервера не распознан:\n%1");
inline const QString Testing = QStringLiteral("Проверка соединения...");
inline const QString NothingToTest = QStringLiteral("Адрес не указан: справочник хранится в файле vzdb.mdb.");
// This and SavedFile announce a switch at the next start; OpenedServer and OpenedFile report one
// that has already happened.
inline const QString SavedServer =
    QStringLiteral("Адрес сохранён. Справочник будет открыт с сервера при следующем запуске программы.");
inline const QString SavedFile =
    QStringLiteral("Адрес удалён. Справочник будет открыт из файла vzdb.mdb при следующем запуске программы.");

// Another directory than the one open: at once, or from the next start.
inline const QString OpenNowQuestion =
    QStringLiteral("Открыть справочник %1 сейчас?\n\n"
                   "Показанные записи, пустые строки и история отмены будут сброшены, "
                   "как при открытии другого файла.\n\n"
                   "«Нет» — адрес сохранится, и справочник будет открыт %1 при следующем запуске программы.");
// FromServer, once filled, and FromFile fit the %1 of OpenNowQuestion. It occurs there twice, and
// one call of arg replaces both: "Открыть справочник из файла vzdb.mdb сейчас?".
inline const QString FromServer = QStringLiteral("с сервера %1");
inline const QString FromFile = QStringLiteral("из файла vzdb.mdb");
inline const QString Opening = QStringLiteral("Открывается справочник...");
inline const QString OpenedServer = QStringLiteral("Адрес сохранён. Справочник открыт с сервера.");
inline const QString OpenedFile = QStringLiteral("Адрес удалён. Справочник открыт из файла vzdb.mdb.");
// Saving and opening are separate results: the address stays stored although the directory could
// not be opened.
inline const QString NotOpened = QStringLiteral("Адрес сохранён, но открыть справочник не удалось.");

inline const QString UnsavedQuestion = QStringLiteral("Адрес сервера изменён, но не сохранён:\n%1\n\nСохранить его?");

// the update in server mode
inline const QString ServerFileFoundText = QStringLiteral("Найден следующий файл:\nверсия: %1\nчисло записей: %2"
                                                          "\n\nЗаменить этим файлом\nсправочник на сервере %3?");
// %1 is the cause, put on its own line so that a long one stays readable.
inline const QString ServerUpdateFailed = QStringLiteral("Не удалось обновить справочник на сервере:\n%1");
} // namespace ServerSettingsTexts
