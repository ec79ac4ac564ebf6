#pragma once

#include <QString>

// The help viewer's own texts: its window title and its buttons.
namespace HelpTexts {

inline const QString HelpBack = QStringLiteral("Назад");
inline const QString HelpForward = QStringLiteral("Вперёд");
inline const QString HelpContents = QStringLiteral("Содержание");
inline const QString HelpTitle = QStringLiteral("Справка vantor ZARNE");
inline const QString HelpTopicTitle = QStringLiteral("Справка vantor ZARNE — %1");

} // namespace HelpTexts
