#include "MessageBoxes.h"

#include "resources/Texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QMutex>
#include <QQueue>
#include <QThread>

namespace MessageBoxes {
namespace {

struct AnswerState
{
    QMutex mutex;
    bool on = false;
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> fileNames;
    QList<Shown> shown;
    QStringList fileDialogs;
};

AnswerState &answers()
{
    static AnswerState s;
    return s;
}

QMessageBox::StandardButton defaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton)
{
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Cancel})
        if (buttons & b)
            return b;
    return QMessageBox::NoButton;
}

} // namespace

QMessageBox::StandardButton box(QWidget *parent, const QString &caption, const QString &text,
                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    auto &s = answers();
    {
        QMutexLocker lock(&s.mutex);
        if (s.on) {
            Shown shown{caption, text, icon, buttons};
            shown.answer = s.answers.isEmpty() ? defaultAnswer(buttons, defaultButton) : s.answers.dequeue();
            s.shown.append(shown);
            return shown.answer;
        }
    }
    QMessageBox mb(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(mb.exec());
}

void appBox(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    box(parent, Texts::AppTitle, text, icon, QMessageBox::Ok);
}

void errorBox(QWidget *parent, const QString &caption, const QString &text)
{
    box(parent, caption, text, QMessageBox::Critical, QMessageBox::Ok);
}

bool question(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon)
{
    return box(parent, caption, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

static QString answeredFileName(const QString &caption, bool *answered)
{
    auto &s = answers();
    QMutexLocker lock(&s.mutex);
    *answered = s.on;
    if (!s.on)
        return {};
    s.fileDialogs.append(caption);
    return s.fileNames.isEmpty() ? QString() : s.fileNames.dequeue();
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    bool answered = false;
    const QString name = answeredFileName(caption, &answered);
    if (answered)
        return name;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     const QString &defaultSuffix, const QString &fileName)
{
    bool answered = false;
    const QString name = answeredFileName(caption, &answered);
    if (answered)
        return name;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool printDialog(QWidget *parent, QPrinter *printer)
{
    {
        auto &s = answers();
        QMutexLocker lock(&s.mutex);
        if (s.on) {
            s.fileDialogs.append(QStringLiteral("print"));
            const auto a = s.answers.isEmpty() ? QMessageBox::Ok : s.answers.dequeue();
            return a == QMessageBox::Ok || a == QMessageBox::Yes;
        }
    }
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void setAnswerMode(bool on)
{
    QMutexLocker lock(&answers().mutex);
    answers().on = on;
}

bool answerMode()
{
    QMutexLocker lock(&answers().mutex);
    return answers().on;
}

void pushAnswer(QMessageBox::StandardButton answer)
{
    QMutexLocker lock(&answers().mutex);
    answers().answers.enqueue(answer);
}

void pushFileName(const QString &path)
{
    QMutexLocker lock(&answers().mutex);
    answers().fileNames.enqueue(path);
}

QList<Shown> takeShown()
{
    QMutexLocker lock(&answers().mutex);
    return std::exchange(answers().shown, {});
}

QStringList takeFileDialogs()
{
    QMutexLocker lock(&answers().mutex);
    return std::exchange(answers().fileDialogs, {});
}

void clear()
{
    QMutexLocker lock(&answers().mutex);
    auto &s = answers();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.fileDialogs.clear();
}

} // namespace MessageBoxes
