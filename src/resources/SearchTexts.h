/*
 * Holds the wording for searching and filtering as shared constants. Each is an inline QString, so
 * the program has one object of it however many sources include the header. Templates carry %1 for
 * QString::arg; the others are complete as they stand.
 */
#pragma once

#include <QString>

// The quick search's, the find's and the filter's own texts.
namespace SearchTexts {

inline const QString TooLong = QStringLiteral("Введите не более %1 символов.");
// The quotation marks belong to the text, so the argument goes in bare: "Ив" gives «Ив».
inline const QString NoNames = QStringLiteral("Нет фамилий, начинающихся с «%1»");
inline const QString NothingFound = QStringLiteral("К сожалению, по Вашему запросу ничего не найдено.");

// --- the find and filter dialogs ---
inline const QString FindCaption = QStringLiteral("поиск в таблице");
inline const QString FindButton = QStringLiteral("искать");
inline const QString Direction = QStringLiteral("направление");
inline const QString Forward = QStringLiteral("вперёд");
inline const QString Backward = QStringLiteral("назад");
inline const QString WholeWord = QStringLiteral("слово целиком");
inline const QString MatchCase = QStringLiteral("с учётом регистра");
inline const QString FilterCaption = QStringLiteral("отбор записей при помощи фильтра");
inline const QString FilterGroup = QStringLiteral("Данные для выборки");
inline const QString FilterShow = QStringLiteral("Показать");
inline const QString FilterClear = QStringLiteral("очистить");

} // namespace SearchTexts
