#pragma once

#include <QString>

// Texts of the windows that a screen reader reads aloud, of the export's and the
// printing's messages, and of the empty window without a directory.
namespace WindowTexts {
// --- names and descriptions for assistive technology ---
inline const QString FindTextName = QStringLiteral("Текст для поиска");
inline const QString FilterHeading = QStringLiteral("Отбор записей");
inline const QString FilterInstructions =
    QStringLiteral("Заполните нужные поля и нажмите «Показать»: в таблице останутся записи, содержащие все тексты.");

// --- the export ---
inline const QString Exported = QStringLiteral("Записей выгружено: %1 — «%2»");

// --- printing ---
// The title line of every printed page: the directory, the date, and what it shows.
inline const QString PrintTitle = QStringLiteral("Справочник «%1», %2");
inline const QString PrintQuickSearch = QStringLiteral("фамилия начинается с «%1»");
inline const QString PrintFilter = QStringLiteral("фильтр: %1");
inline const QString PrintProgressCaption = QStringLiteral("Печать");
inline const QString PrintProgress = QStringLiteral("Подготовка страницы %1 из %2…");
inline const QString PrintCancel = QStringLiteral("отмена");

// --- the window without a directory ---
inline const QString NoDirectoryTitle = QStringLiteral("Справочник не открыт");
inline const QString NoDirectoryHint =
    QStringLiteral("Файл справочника vzdb.mdb не найден в папке программы, не был выбран или не открывается.\n"
                   "Чтобы открыть справочник, выберите «файл → Открыть базу данных» (Ctrl+O)\n"
                   "и укажите файл базы данных (*.mdb).");
inline const QString NoDirectoryOpen = QStringLiteral("Открыть базу данных…");
} // namespace WindowTexts

// Kinds of file in the program's file dialogs.
namespace FileDialogTexts {
inline const QString Folder = QStringLiteral("Папка");
inline const QString File = QStringLiteral("Файл");
inline const QString FileOfKind = QStringLiteral("Файл %1");
inline const QString Drive = QStringLiteral("Диск");
} // namespace FileDialogTexts
