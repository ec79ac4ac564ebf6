/*
 * Holds the wording shown around edits as shared constants: being inline, each string is one
 * object for the whole program, however many sources include it. Texts with %1 are templates that
 * need arg() before they are shown; the others are complete. The wording states facts, such as the
 * limit of blank rows and that a deletion cannot be undone, so it has to change together with the
 * behaviour it describes.
 */
#pragma once

#include <QString>

// The texts of the editing commands: committing cells, blank rows, deletion, undo
// and redo.
namespace EditTexts {
inline const QString RecordUpdated = QStringLiteral("Запись в БД обновлена");
inline const QString RecordAdded = QStringLiteral("Запись добавлена в БД");
inline const QString RecordGoneCaption = QStringLiteral("произошла ошибка");
inline const QString RecordGoneQuestion =
    QStringLiteral("Возможно, эта запись была удалена из базы данных.\nЗаписать её в БД по-новой?");
inline const QString NotStoredCaption = QStringLiteral("Изменение не записано");
// %1 takes the reason for the failure; the blank line after it sets the reason apart from the
// fixed sentence about the cell.
inline const QString NotStored = QStringLiteral("Изменение не записано в базу данных:\n%1\n\n"
                                                "В ячейке снова показан текст, который хранится в БД.");

// The 100 is plain wording, not a placeholder: a different limit means editing both strings.
inline const QString BlankLimitOne = QStringLiteral("Достигнут предел числа пустых строк (100).");
inline const QString BlankLimitMany = QStringLiteral("Достигнут предел числа пустых строк (100)");
inline const QString BlankRowAdded = QStringLiteral("Пустая строка добавлена. Введите в неё данные для записи в БД");
inline const QString BlankRowsAdded =
    QStringLiteral("добавлено пустых строк: %1, введите в них данные для записи в БД");

inline const QString DeleteCaption = QStringLiteral("Подтверждение удаления строк");
// Here %1 is a count that leaves blank rows out; in the question for a single row it is the row's
// number.
inline const QString DeleteRowsQuestion =
    QStringLiteral("Удалить следующее число непустых строк: %1?\n(Отменить эту операцию будет невозможно)");
inline const QString DeleteRowQuestion =
    QStringLiteral("Удалить строку номер %1?\n(Отменить эту операцию будет невозможно)");
inline const QString RowsDeleted = QStringLiteral("Удалено строк: %1");
inline const QString RowDeleted = QStringLiteral("Строка удалена");
inline const QString AlreadyDeleted = QStringLiteral("Произошла ошибка. Возможно, запись уже была удалена.");

inline const QString Undoing = QStringLiteral("Отмена последнего изменения...");
inline const QString UndoSkipped = QStringLiteral("Не отменено изменений: %1 (их записей больше нет в БД)");
inline const QString RedoSkipped = QStringLiteral("Не возвращено изменений: %1 (их записей больше нет в БД)");
inline const QString RowsDialogCaption = QStringLiteral("добавление пустых строк");
inline const QString RowsDialogLabel = QStringLiteral("Число новых строк");
inline const QString RowsDialogAdd = QStringLiteral("добавить");

} // namespace EditTexts
