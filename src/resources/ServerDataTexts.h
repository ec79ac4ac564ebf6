/*
 * Supplies the messages about a directory held in a server database, as constants of three forms.
 * Whole sentences stand alone; fragments in lower case without a full stop serve as reasons inside
 * a longer sentence; and the connection test's parts begin with a space, so they can be appended
 * to another sentence. The form of a text is therefore part of its contract: changing its first
 * letter, leading space or final stop affects the message it ends up in.
 */
#pragma once

#include <QString>

// The server engine's own texts: connecting, rights, the tables' shape, writes
// that could not be stored, and what the settings' connection test says. No text
// here ever holds a password.
namespace ServerDataTexts {

inline const QString NotStored = QStringLiteral("Изменение не записано.");
// %1 is the list of columns. The phrase itself has the form of WrongShape's %1: "Справочник на
// сервере другого вида: в таблице zarne нет столбцов: a, b. Справочник не открыт…".
inline const QString ShapeMissingColumns = QStringLiteral("в таблице zarne нет столбцов: %1");
inline const QString ShapeExtraColumns = QStringLiteral("в таблице zarne лишние столбцы: %1");
// Names both columns and takes no argument, so it reads the same whether one of them is absent or
// both.
inline const QString ShapeOptionsColumns = QStringLiteral("в таблице options нет столбцов version и thanks");
inline const QString ShapeOptionsRow = QStringLiteral("в таблице options нет строки с версией справочника");
// The full stop after %1 is already here, so a reason that ended with its own would give two.
inline const QString WrongShape =
    QStringLiteral("Справочник на сервере другого вида: %1. Справочник не открыт, в него ничего не записывается.");
// %1 is the limit in characters; with 255 the result is word for word ServerTextTooLong.
inline const QString TextTooLong = QStringLiteral("Текст длиннее %1 символов не может быть записан в базу данных.");
inline const QString ColumnNotChangeable = QStringLiteral("Столбец не может быть изменён.");
inline const QString NoAddress = QStringLiteral("Адрес сервера базы данных не задан.");
// Ends as a finished sentence, so one of the Test… texts can follow directly, its leading space
// parting the two.
inline const QString Connected = QStringLiteral("Соединение установлено: %1.");
inline const QString TestNoDirectory =
    QStringLiteral(" На сервере нет справочника: таблицы zarne и options не найдены.");
inline const QString TestNoReadRight = QStringLiteral(" Нет прав на чтение справочника.");
// The three rights texts go from widest to narrowest, and each names the full set of rights, so
// one of them is enough for a result.
inline const QString TestRightsOwner = QStringLiteral(" Права: чтение, изменение и обновление справочника.");
inline const QString TestRightsEdit = QStringLiteral(" Права: чтение и изменение.");
inline const QString TestRightsRead = QStringLiteral(" Права: только чтение.");
// The sentence of TestNoDirectory without the leading space, for use on its own; a change of
// wording concerns both.
inline const QString NoDirectory = QStringLiteral("На сервере нет справочника: таблицы zarne и options не найдены.");
inline const QString TableWrongShape = QStringLiteral("Таблица справочника на сервере имеет неверный вид.");
inline const QString NoCurrentRecord = QStringLiteral("Нет текущей записи.");
inline const QString ChangesNotStored = QStringLiteral("Изменения не записаны.");
// The outcome is known here: the server confirmed that nothing was stored, so making the change
// again cannot apply it twice. CommitLostUnknown is the opposite case.
inline const QString CommitLostNotStored =
    QStringLiteral("Связь с сервером прервалась во время записи; сервер подтвердил, что изменения не записаны.");
// A connection lost during a commit leaves open whether the commit took effect. The text therefore
// claims neither result and asks the user to check the records before repeating anything.
inline const QString CommitLostUnknown =
    QStringLiteral("Связь с сервером прервалась во время записи, и узнать у сервера, записаны ли изменения, пока "
                   "нельзя. Проверьте эти записи, когда связь восстановится.");
// Speaks for the group as a whole: no change of it is kept, including those that had succeeded
// before the rollback.
inline const QString GroupRolledBack =
    QStringLiteral("Сервер отменил группу изменений целиком: изменения не записаны.");
inline const QString NoNewRecord = QStringLiteral("Сервер не вернул новую запись.");
inline const QString RecordNotDeleted = QStringLiteral("Запись не удалена.");
inline const QString NoReadRight = QStringLiteral("Нет прав на чтение справочника на сервере.");
// The limit is part of the wording, so a different limit means editing this text, while
// TextTooLong takes it as an argument.
inline const QString ServerTextTooLong =
    QStringLiteral("Текст длиннее 255 символов не может быть записан в базу данных.");
inline const QString NoDirectoryOrShape = QStringLiteral("На сервере нет справочника или его таблицы другого вида.");
inline const QString RuleBroken =
    QStringLiteral("Сервер отказался записать изменение: оно нарушает правила базы данных.");
inline const QString ReadTimedOut = QStringLiteral("Сервер базы данных не ответил вовремя: справочник не прочитан.");
// Promises that nothing was written, so it fits only a write whose failure is certain; for an open
// outcome there is CommitLostUnknown.
inline const QString WriteTimedOut = QStringLiteral("Сервер базы данных не ответил вовремя: ничего не записано.");
inline const QString BusyRetry =
    QStringLiteral("База данных занята другим пользователем: изменение не записано, повторите его.");
inline const QString GroupAborted = QStringLiteral("Предыдущее изменение группы не записано: группа отменена целиком.");
inline const QString ServerFailed = QStringLiteral("Ошибка базы данных на сервере.");
inline const QString ConnectionLost = QStringLiteral(
    "Соединение с сервером базы данных потеряно: изменения не могут быть записаны, пока оно не будет восстановлено.");
// A statement of this program was asked for while another still waits for its answer.
inline const QString StillAnswering =
    QStringLiteral("Сервер ещё не ответил на предыдущую команду. Ничего не записано; повторите позже.");
inline const QString RecordLocked = QStringLiteral(
    "Запись занята: другой пользователь изменяет её и ещё не закончил. Ничего не записано; повторите изменение позже.");
inline const QString NoEditRight =
    QStringLiteral("Нет прав на изменение справочника: сервер разрешает этому пользователю только чтение.");
inline const QString CannotConnect = QStringLiteral("Не удаётся подключиться к серверу базы данных.");
// A reason rather than a sentence, in lower case and without a full stop, so that it can follow a
// colon.
inline const QString AddressMalformed = QStringLiteral("адрес сервера записан неверно: %1");
// libpq5 is the package's name in Debian and its relatives; other systems may call it differently.
inline const QString NoLibPq =
    QStringLiteral("Не найдена библиотека клиента PostgreSQL (%1): установите пакет libpq5.");
inline const QString BadRoleName = QStringLiteral("Недопустимое имя роли: \"%1\"");

} // namespace ServerDataTexts
