#pragma once

#include <QString>

// Texts of the program that more than one place uses.
namespace Texts {
inline const QString AppTitle = QStringLiteral("vantor ZARNE");
inline const QString Ready = QStringLiteral("к работе готов");
inline const QString MutexName = QStringLiteral("vantor ZARNE-5D3A90E4-1B6C-4f27-8E5D-C0A47B21F963");
inline const QString AreYouMe = QStringLiteral("UWM_ARE_YOU_ME");
inline const QString SettingsNotSaved = QStringLiteral("Не удалось сохранить установки");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
// What a value label shows when the value cannot be known.
inline const QString Unknown = QStringLiteral("неизвестно");
inline const QString CloseButton = QStringLiteral("закрыть");
inline const QString CancelButton = QStringLiteral("отмена");

// The main view's counts and strip.
inline const QString RecordsShown = QStringLiteral("Показано записей: %1  (из %2)");
inline const QString NoDatabaseLink = QStringLiteral("Нет связи с базой данных");
inline const QString NoConnection = QStringLiteral("Не удалось подключиться к БД!");
// Said before the file-choice dialog opens: why it opens and what choosing does.
inline const QString DatabaseFileMissing =
    QStringLiteral("Файл базы данных \"%1\" не найден в папке программы (%2).\n\n"
                   "Выберите файл справочника в следующем окне: программа откроет его и предложит сделать его "
                   "базой данных по умолчанию. Если выбор отменить, программа откроется без справочника.");
inline const QString DatabaseFileUnusable =
    QStringLiteral("Файл \"%1\" не является базой данных справочника.\n\n"
                   "Выберите файл справочника в следующем окне. Если выбор отменить, программа откроется без "
                   "справочника.");
inline const QString RecordLimitReached = QStringLiteral("Достигнут предел числа записей!");
inline const QString SelectRowItem = QStringLiteral("Выделить строку");
inline const QString BlankCounterTip = QStringLiteral("Число не внесённых в базу данных строк");
// %1: the author's site address.
inline const QString BannerTip = QStringLiteral("Посетить web-сайт автора программы\n(%1)");
inline const QString ChooseDatabaseCaption = QStringLiteral("Выбор базы данных");
inline const QString DatabaseFileFilter = QStringLiteral("Базы данных (*.mdb);;Все файлы (*)");

} // namespace Texts

// The program's own version, shown everywhere as "%.2f".
inline constexpr double ProgramVersion = 1.0;
