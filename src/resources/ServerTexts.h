#pragma once

#include <QString>

// The texts of a directory kept on a server and shared with other users: their
// changes arriving, a change of theirs meeting one of ours, the rights of this
// user, and the connection going and coming back.
namespace ServerTexts {
inline const QString OthersChanged = QStringLiteral("Другие пользователи изменили записей: %1");
inline const QString OthersReplaced = QStringLiteral("Справочник на сервере заменён целиком: записи загружены заново");

inline const QString ReadOnly = QStringLiteral("Справочник открыт только для чтения: изменять записи вам не разрешено");

inline const QString ChangedMeanwhile =
    QStringLiteral("Другой пользователь изменил эту запись, пока вы её правили.\n"
                   "Ваше изменение не записано; в ячейке показан текст, который хранится в БД сейчас.");
inline const QString DeletedMeanwhile =
    QStringLiteral("Другой пользователь удалил эту запись, пока вы её правили.\nВаше изменение не записано.");
inline const QString GroupChangedMeanwhile =
    QStringLiteral("другой пользователь изменил или удалил одну из записей, пока вы их правили.");
inline const QString HistoryChangedMeanwhile =
    QStringLiteral("Другие пользователи изменили или удалили записи (%1), пока вы работали.\n"
                   "Эти изменения не %2; в их ячейках показан текст, который хранится в БД сейчас.");
inline const QString NotUndone = QStringLiteral("отменены");
inline const QString NotRedone = QStringLiteral("возвращены");
inline const QString EditedRecordDeleted =
    QStringLiteral("Другой пользователь удалил запись, которую вы правили.\nВведённый текст не записан.");

inline const QString ConnectionLost =
    QStringLiteral("Связь с сервером БД потеряна. Новая попытка соединения через %1 с; показанные записи могут "
                   "быть устаревшими, изменять их нельзя до восстановления связи");
inline const QString ShownWhileAway =
    QStringLiteral("Нет связи с сервером БД: показаны записи, прочитанные до её потери, они могут быть устаревшими; "
                   "изменять записи можно будет после восстановления связи");
// A statement has waited a moment for the server, most often for a record another
// user's unfinished change holds.
inline const QString WaitingForServer =
    QStringLiteral("Сервер не отвечает сразу: возможно, эту запись сейчас изменяет другой пользователь. Ожидание...");
inline const QString Reconnected = QStringLiteral("Связь с сервером БД восстановлена, записи загружены заново");
} // namespace ServerTexts
