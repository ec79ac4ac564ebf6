/*
 * Holds the Russian wording of the about box as inline constants, several of them fragments that
 * carry their own CRLF line breaks.
 */
#pragma once

#include <QString>

// The about box's own texts.
namespace AboutTexts {

inline const QString Caption = QStringLiteral("о программе vantor ZARNE");
inline const QString University = QStringLiteral("Верхневолжского государственного,\r\nполитехнического института");
inline const QString SpecialThanks = QStringLiteral("Соколовой Ирине Владимировне");
inline const QString VersionLabel = QStringLiteral("версия программы:");
inline const QString RecordsLabel = QStringLiteral("записей в БД:");
inline const QString AuthorLabel = QStringLiteral("Автор программы:");
inline const QString Copyright = QStringLiteral("© 2007, все права защищены");
inline const QString TitleStart = QStringLiteral("Справочник по преподавателям");
inline const QString TitleEnd = QStringLiteral("\r\n(технического университета)");
// The two leading breaks leave an empty line after whatever text precedes this one.
inline const QString NoWarranty =
    QStringLiteral("\r\n\r\nДостоверность любой предоставленной\r\nданной программой информации\r\nне гарантируется!");
// Ends in a space after the colon, so that a name can follow on the same line.
inline const QString ThanksIntro =
    QStringLiteral("\r\n\r\nАвтор программы выражает благодарность:\r\nотдельное спасибо: ");
inline const QString ContributorsIntro = QStringLiteral("\r\n\r\nспасибо за помощь в пополнении базы данных:");

} // namespace AboutTexts
