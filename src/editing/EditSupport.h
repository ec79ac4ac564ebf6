#pragma once

// Small pieces shared by the editing commands: the texts they show and the
// scoped helpers that make sure the wait cursor, the progress bar and the
// recordset are given back on every way out.

#include "data/CvantorZARNESet.h"
#include "view/CvantorZARNEView.h"
#include "core/ProgramSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace EditTexts {
inline const QString RecordUpdated = QStringLiteral("Запись в БД обновлена");
inline const QString RecordAdded = QStringLiteral("Запись добавлена в БД");
inline const QString RecordGoneCaption = QStringLiteral("произошла ошибка");
inline const QString RecordGoneQuestion =
    QStringLiteral("Возможно, эта запись была удалена из базы данных.\nЗаписать её в БД по-новой?");
inline const QString NotStoredCaption = QStringLiteral("Изменение не записано");
inline const QString NotStored = QStringLiteral("Изменение не записано в базу данных:\n%1\n\n"
                                                "В ячейке снова показан текст, который хранится в БД.");
inline const QString NoConnection = QStringLiteral("Не удалось подключиться к БД!");

inline const QString BlankLimitOne = QStringLiteral("Достигнут предел числа пустых строк (100).");
inline const QString BlankLimitMany = QStringLiteral("Достигнут предел числа пустых строк (100)");
inline const QString BlankRowAdded = QStringLiteral("Пустая строка добавлена. Введите в неё данные для записи в БД");
inline const QString BlankCounterTip = QStringLiteral("Число не внесённых в базу данных строк");
inline const QString BlankRowsAdded = QStringLiteral("добавлено пустых строк: %1, введите в них данные для записи в БД");

inline const QString DeleteCaption = QStringLiteral("Подтверждение удаления строк");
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
} // namespace EditTexts

namespace EditSupport {

inline constexpr int BlankRowLimit = 100;

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The progress bar stands in the blank-row counter's place while a long command
// runs; the counter comes back when the command ends, however it ends.
class ProgressStrip
{
public:
    ProgressStrip(CvantorZARNEView *view, int range) : m_view(view)
    {
        if (m_view->session().blankRowCount > 0)
            m_view->blankCounter()->hide();
        QProgressBar *bar = m_view->progressBar();
        bar->setRange(0, range);
        bar->setValue(0);
        bar->show();
        bar->repaint();
        m_sincePaint.start();
    }
    ~ProgressStrip()
    {
        m_view->progressBar()->hide();
        if (m_view->session().blankRowCount > 0)
            m_view->blankCounter()->show();
    }
    // Painting the bar for every step would cost more than many of the steps; it
    // moves as often as an eye can follow.
    void step()
    {
        QProgressBar *bar = m_view->progressBar();
        ++m_value;
        if (m_value >= bar->maximum() || m_sincePaint.elapsed() >= 20) {
            bar->setValue(m_value);
            m_sincePaint.restart();
        }
    }
    ProgressStrip(const ProgressStrip &) = delete;
    ProgressStrip &operator=(const ProgressStrip &) = delete;

private:
    CvantorZARNEView *m_view;
    int m_value = 0;
    QElapsedTimer m_sincePaint;
};

// Between commands no cursor is held: whatever a command opened is closed, and
// its filter cleared, when the command ends.
class RecordsetUse
{
public:
    explicit RecordsetUse(CvantorZARNESet &set) : m_set(set) { m_set.Close(); }
    ~RecordsetUse()
    {
        m_set.filter.clear();
        m_set.Close();
    }
    RecordsetUse(const RecordsetUse &) = delete;
    RecordsetUse &operator=(const RecordsetUse &) = delete;

private:
    CvantorZARNESet &m_set;
};

} // namespace EditSupport
