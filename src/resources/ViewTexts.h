/*
 * Provides the wording around the main table: names and tips of its controls, menu items, start-up
 * messages, file dialogs, printing and the status line. Many texts put a number after a colon,
 * which spares the noun from agreeing with it. Where a count stands directly before a noun, the
 * noun is a separate constant to be chosen by the count.
 */
#pragma once

#include <QString>

// The main view's own texts: its controls' names and tips, the status line of the
// selection and the loading, the context menu, and the boxes of the start-up.
namespace ViewTexts {

inline const QString QuickSearchName = QStringLiteral("Быстрый поиск по первым буквам фамилии");
inline const QString BannerName = QStringLiteral("Баннер: ссылка на web-сайт автора программы");
inline const QString DeleteRowItem = QStringLiteral("Удалить строку");
inline const QString ShowAllItem = QStringLiteral("Показать все записи");
inline const QString GridName = QStringLiteral("Таблица преподавателей");
inline const QString SelectionStarted = QStringLiteral("Выделение начато со строки %1");
inline const QString CountTip = QStringLiteral("Число показанных записей\nи общее число записей в базе данных");
inline const QString QuickSearchTip =
    QStringLiteral("Строка сортировки записей\nпо первым буквам поля \"Фамилия Имя отчество\"");
inline const QString FileNotSaved = QStringLiteral("Не удалось сохранить файл!");
inline const QString PreparingData = QStringLiteral("Идёт подготовка данных");
inline const QString NotConnectedTitle = QStringLiteral("Связь с базой данных не установлена");
inline const QString NoData = QStringLiteral("Не удалось получить данные");
inline const QString NoRecords = QStringLiteral("База данных не содержит записей");
inline const QString BlankRows = QStringLiteral("пустых строк: %1");
inline const QString RemoveFromSelection = QStringLiteral("Отнять от выделения");
inline const QString AddToSelection = QStringLiteral("Добавить строку к выделению");
inline const QString DeselectRowItem = QStringLiteral("Cнять выделение строки");
inline const QString RowAndColumn = QStringLiteral("Строка: %1 Колонка: %2");
// The column is fixed at 0 for the header, so only the row is passed: row 5 gives "Строка: 5
// Колонка: 0".
inline const QString RowAndHeader = QStringLiteral("Строка: %1 Колонка: 0");
// Ends with an empty line so that the cause can be appended as a paragraph of its own.
inline const QString ConnectFailed = QStringLiteral("Не удалось установить соединение с базой данных.\n\n");
// Names the consequence before the user agrees: an existing vzdb.mdb is overwritten by the chosen
// file.
inline const QString MakeDefaultQuestion =
    QStringLiteral("Выбранный файл не является базой данных по умолчанию (vzdb.mdb). Сделать его таковым?\nВНИМАНИЕ: "
                   "если файл vzdb.mdb уже существует, он будет перезаписан.");

// --- opening, export and printing ---
inline const QString OpenCaption = QStringLiteral("Открыть");
inline const QString OpenFilter = QStringLiteral("База данных Microsoft Access (*.mdb)");
inline const QString SaveAsCaption = QStringLiteral("Сохранить как");
// The trailing ";;" is Qt's separator between filters, so another filter can be appended directly.
// Qt takes the pattern from the last brackets, which lets the description have brackets of its
// own.
inline const QString ExportTextFilter = QStringLiteral("Текст (разделители - запятые) (*.txt);;");
// %1 counts the characters replaced; the "?" in the file does not tell which character stood
// there.
inline const QString Unencodable =
    QStringLiteral("Символов, которых нет в кодировке Windows-1251: %1.\nВ файле они заменены знаком \"?\".");
inline const QString NothingToPrint = QStringLiteral("Нет строк для печати!");
inline const QString PreviewCaption = QStringLiteral("Предварительный просмотр");

// --- the selection on the status line ---
inline const QString SelectionCleared = QStringLiteral("Выделение снято");
inline const QString RowSelected = QStringLiteral("Выделена строка номер %1");
// For a selection within one row: %2 is that row's number, whereas in CellsInRows %2 is how many
// rows are touched.
inline const QString CellsInRow = QStringLiteral("Выделено ячеек: %1 (в строке номер %2)");
// %3 takes RowSingular or RowPlural to suit %2: 12 cells in 3 rows give "Выделено ячеек: 12 (в 3
// строках)".
inline const QString CellsInRows = QStringLiteral("Выделено ячеек: %1 (в %2 %3)");
// Russian uses this form after counts ending in 1 except those ending in 11: "в 21 строке", but "в
// 11 строках".
inline const QString RowSingular = QStringLiteral("строке");
inline const QString RowPlural = QStringLiteral("строках");

} // namespace ViewTexts
