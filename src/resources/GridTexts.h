/*
 * Holds the wording for failed exports, unavailable printing and page numbers as shared constants,
 * some of them templates to be filled with arg().
 */
#pragma once

#include <QString>

// The grid's own texts: why an export could not be written.
namespace GridTexts {

// Fill both places in one call, arg(name, reason): with chained calls a "%2" inside the file name
// would be taken for the placeholder.
inline const QString ExportNotCreated = QStringLiteral("Не удалось создать файл «%1».\n%2");
inline const QString ExportFolderIsFile = QStringLiteral("«%1» - файл, а не папка.");
inline const QString ExportNameIsFolder = QStringLiteral("Под этим именем уже есть папка.");
inline const QString ExportNoFolder = QStringLiteral("Папка «%1» не существует.");
inline const QString ExportFileReadOnly = QStringLiteral("Файл защищён от записи.");
inline const QString ExportNoWriteRight = QStringLiteral("Нет прав на запись в папку «%1».");
inline const QString ExportSystemError = QStringLiteral("Ошибка системы: %1.");
inline const QString PrintUnavailable = QStringLiteral("Печать недоступна.\n");
inline const QString PageOfPages = QStringLiteral("Страница %1 из %2");

} // namespace GridTexts
