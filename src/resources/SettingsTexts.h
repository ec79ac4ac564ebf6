/*
 * Collects the captions, check-box labels and tips of the settings dialog, together with the few
 * texts of the reminder. All are fixed strings without place markers, so they need no arguments.
 * Line breaks inside the tips are set by hand, which keeps the boxes narrow; a longer wording
 * needs its breaks placed anew.
 */
#pragma once

#include <QString>

// The settings dialog's pages and the reminder's own texts.
namespace SettingsTexts {

inline const QString InstallGroup = QStringLiteral("Сведения об установке");
inline const QString AutoCheck = QStringLiteral("Автоматическая проверка обновлений");
inline const QString CheckProgram = QStringLiteral("Проверять новые версии программы");
inline const QString ArchiveOld = QStringLiteral("Сохранить текущую БД в архив");
inline const QString CheckNow = QStringLiteral("проверить обновления");
// The closing remark in brackets points to the box labelled by CheckProgram as the one below, so
// it holds only while that box stands under this one.
inline const QString AutoCheckTip =
    QStringLiteral("Программа будет проверять выход обновлений:\nновой версии базы данных\nи новой версии самой "
                   "программы (если установлен флажок ниже)");
inline const QString CheckProgramTip =
    QStringLiteral("В ходе проверки и обновления БД будет производиться\nпроверка выхода новых версий программы");
// States the order the user can count on: the new database is loaded first, and only then does the
// current one go to the archive folder.
inline const QString ArchiveOldTip =
    QStringLiteral("Если флажок установлен, после загрузки новой базы данных\nтекущая будет сохранена в папку archive");
inline const QString RecordCountTip = QStringLiteral("Число записей в БД на данный момент");
// Explains a label with two values: the version, and in square brackets the original number of
// records, as opposed to the present number that RecordCountTip describes.
inline const QString BaseVersionTip =
    QStringLiteral("Версия базы данных, в квадратных скобках указано изначальное число записей");
inline const QString MainGroup = QStringLiteral("настройки программы");
inline const QString HideReminder = QStringLiteral("не показывать напоминание");
inline const QString WhatIsThis = QStringLiteral("что это");
inline const QString HideBanner = QStringLiteral("не отображать баннер");
inline const QString DefaultColumns = QStringLiteral("столбцы по умолчанию");
inline const QString DefaultColumnsTip = QStringLiteral("Возврат стандартной ширины каждого столбца");
inline const QString HideBannerTip =
    QStringLiteral("Если Вы не хотите видеть баннер моего сайта,\nто можете его скрыть, установив флажок :-(");
inline const QString Caption = QStringLiteral("Настройки программы");
inline const QString MainPage = QStringLiteral("основные");
inline const QString UpdatePage = QStringLiteral("обновление через Интернет");
// The compiler joins the adjacent literals without adding anything, so each piece but the last
// must end with a space or \n, or two words would run together.
inline const QString Disclaimer =
    QStringLiteral("Автор программы не несёт ответственности\nза базу данных, информацию, которая\nв ней представлена "
                   "и любые последствия\nеё использования, за изменение информации\nв базе данных, а также за "
                   "достоверность любой предоставленной данной программой информации");
inline const QString ReminderCaption = QStringLiteral("напоминание");
inline const QString DontShowAgain = QStringLiteral("больше не показывать");

} // namespace SettingsTexts
