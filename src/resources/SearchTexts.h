#pragma once

#include <QString>

// The quick search's and the find's own texts.
namespace SearchTexts {

inline const QString TooLong = QStringLiteral("Введите не более %1 символов.");
inline const QString NoNames = QStringLiteral("Нет фамилий, начинающихся с «%1»");
inline const QString NothingFound = QStringLiteral("К сожалению, по Вашему запросу ничего не найдено.");

} // namespace SearchTexts
