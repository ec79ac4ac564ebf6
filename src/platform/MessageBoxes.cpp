/*
 * Shows the program's message, file and print dialogs, or in answer mode answers them from queues
 * and records them for later reading. Both ways share one AnswerState behind a mutex, which the
 * dialog functions consult first. With the mode off they build the Qt dialog, hand it to
 * placeOverOwner, which centres it through an event filter, and run it modally. The lock is given
 * up before a dialog runs.
 */
#include "MessageBoxes.h"

#include "DialogUnits.h"
#include "Printing.h"

#include "resources/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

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
    QStringList fileDialogFolders;
};

AnswerState &answers()
{
    static AnswerState s;
    return s;
}

QMessageBox::StandardButton defaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton)
{
    // A named default wins; otherwise the first of Ok, Yes and Cancel that is offered, so Yes |
    // Cancel gives Yes and a box with only No gives NoButton.
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Cancel})
        if (buttons & b)
            return b;
    return QMessageBox::NoButton;
}

// The program's main window, for boxes raised without an owner.
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

// Event filter that moves a dialog as it shows. It is the dialog's child, so it goes with the
// dialog and m_dialog stays valid.
class OwnerPlacement : public QObject
{
public:
    OwnerPlacement(QWidget *dialog, QWidget *owner) : QObject(dialog), m_dialog(dialog), m_owner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog)
            return false;
        // Before the window is mapped; a box still sizes itself to its text as it
        // shows, and is placed again for its final size.
        if (event->type() == QEvent::Show) {
            m_showing = true;
            place();
            // The flag lasts until the event loop runs again, so resizes that belong to the
            // showing recentre the box, while a later resize by the user leaves it where it is.
            QTimer::singleShot(0, this, [this] { m_showing = false; });
        } else if (event->type() == QEvent::Resize && m_showing) {
            place();
        }
        return false;
    }

private:
    void place()
    {
        // A child widget stands for its whole window. Without an owner, or once it is destroyed,
        // the main window is used; a dialog found to be its own owner goes by the screen.
        QWidget *owner = m_owner ? m_owner->window() : mainWindow();
        if (owner == m_dialog)
            owner = nullptr;
        const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect desk = screen->availableGeometry();
        const QPoint centre =
            owner && owner->isVisible() && !owner->isMinimized() ? owner->frameGeometry().center() : desk.center();
        QRect r(QPoint(), m_dialog->frameGeometry().size());
        r.moveCenter(centre);
        // Never off the screen.
        r.moveLeft(qBound(desk.left(), r.left(), qMax(desk.left(), desk.right() - r.width() + 1)));
        // bottom() is the last row inside the rectangle, hence the + 1: on a desk of rows 0 to
        // 1079 a box 300 high may start at 780 at most. For one 1200 high that limit would be
        // -120, so qMax raises it to 0, which keeps qBound's range in order.
        r.moveTop(qBound(desk.top(), r.top(), qMax(desk.top(), desk.bottom() - r.height() + 1)));
        m_dialog->move(r.topLeft());
    }

    QWidget *m_dialog;
    QPointer<QWidget> m_owner;
    bool m_showing = false;
};

// The window manager writes the caption across the top of the box: the box is
// made wide enough that it is not cut short there.
void fitCaption(QMessageBox &mb, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(mb.layout());
    if (!grid)
        return;
    const int width = DialogUnits::captionWidth(&mb, caption);
    // An empty row below the others, as wide as the caption and without height, spans every
    // column, so it sets a least width for the whole box. The grid owns the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

void placeOverOwner(QWidget *dialog, QWidget *owner)
{
    if (dialog)
        dialog->installEventFilter(new OwnerPlacement(dialog, owner));
}

QString userFilesFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

QMessageBox::StandardButton box(QWidget *parent, const QString &caption, const QString &text,
                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    auto &s = answers();
    {
        // This block ends the lock before exec(): the mutex is not recursive, and a box raised
        // from the nested event loop would wait for it forever.
        QMutexLocker lock(&s.mutex);
        if (s.on) {
            Shown shown{caption, text, icon, buttons};
            // A queued answer is returned as it is, without a look at whether the box offers that
            // button.
            shown.answer = s.answers.isEmpty() ? defaultAnswer(buttons, defaultButton) : s.answers.dequeue();
            s.shown.append(shown);
            return shown.answer;
        }
    }
    QMessageBox mb(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(defaultButton);
    fitCaption(mb, caption);
    placeOverOwner(&mb, parent);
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
    // Anything but Yes counts as no. In answer mode with an empty queue the default button makes
    // the result true.
    return box(parent, caption, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// *answered tells an empty name that means cancel from answer mode being off, when the caller must
// open a real dialog. A call takes one name from the queue, so a dialog must ask just once.
static QString answeredFileName(const QString &caption, const QString &dir, bool *answered)
{
    auto &s = answers();
    QMutexLocker lock(&s.mutex);
    *answered = s.on;
    if (!s.on)
        return {};
    s.fileDialogs.append(caption);
    s.fileDialogFolders.append(dir);
    return s.fileNames.isEmpty() ? QString() : s.fileNames.dequeue();
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    bool answered = false;
    const QString name = answeredFileName(caption, dir, &answered);
    if (answered)
        return name;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    placeOverOwner(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// "Name (*.txt)" gives "txt".
static QString suffixOfFilter(const QString &filter)
{
    // In "Name (*.txt)" star is 5 and end is 11, so mid(8, 3) is taken. A pattern without a dot,
    // as in "All (*)", has no "(*." and gives an empty suffix.
    const qsizetype star = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
    return star < 0 || end < 0 ? QString() : filter.mid(star + 3, end - star - 3);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     const QString &defaultSuffix, const QString &fileName, QString *selectedFilter)
{
    const QStringList filters = filter.split(QStringLiteral(";;"));
    bool answered = false;
    const QString name = answeredFileName(caption, dir, &answered);
    if (answered) {
        // The answer's suffix names the filter it was saved under.
        if (selectedFilter) {
            *selectedFilter = filters.constFirst();
            // With "Text (*.txt)" and "Table (*.csv)" the answer "a.CSV" selects the second, as
            // case is ignored. When nothing matches, or the answer is cancel, the first filter
            // stays.
            for (const QString &f : filters)
                if (!name.isEmpty() && QFileInfo(name).suffix().compare(suffixOfFilter(f), Qt::CaseInsensitive) == 0)
                    *selectedFilter = f;
        }
        return name;
    }
    QFileDialog dialog(parent, caption, dir, filter);
    placeOverOwner(&dialog, parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (filters.size() > 1) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
            const QString suffix = suffixOfFilter(chosen);
            if (suffix.isEmpty())
                return;
            dialog.setDefaultSuffix(suffix);
            // The name typed so far takes the chosen kind's extension.
            const QStringList picked = dialog.selectedFiles();
            // Only the last suffix is replaced: "report.v2.txt" becomes "report.v2.csv" for csv. A
            // directory is skipped, since selectedFiles() may give the current folder while no
            // name is typed.
            if (!picked.isEmpty() && !QFileInfo(picked.constFirst()).isDir())
                dialog.selectFile(QFileInfo(picked.constFirst()).completeBaseName() + QLatin1Char('.') + suffix);
        });
    }
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Reached only on acceptance, so a cancelled dialog leaves *selectedFilter as it was; answer
    // mode writes it even for cancel.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

bool printDialog(QWidget *parent, QPrinter *printer)
{
    {
        auto &s = answers();
        QMutexLocker lock(&s.mutex);
        if (s.on) {
            s.fileDialogs.append(QStringLiteral("print"));
            s.fileDialogFolders.append(userFilesFolder());
            // Takes from the same queue as box(), so a test pushes answers in the order the boxes
            // and print dialogs come up.
            const auto a = s.answers.isEmpty() ? QMessageBox::Ok : s.answers.dequeue();
            return a == QMessageBox::Ok || a == QMessageBox::Yes;
        }
    }
    // The dialog proposes its print-to-file target in the current folder, which is
    // the program's own (for an installed copy a hidden one): it looks in the
    // user's folder instead while it is open.
    const QString programFolder = QDir::currentPath();
    QDir::setCurrent(userFilesFolder());
    const bool accepted =
        Printing::printDialog(*printer, parent, [parent](QWidget *dialog) { placeOverOwner(dialog, parent); });
    QDir::setCurrent(programFolder);
    return accepted;
}

// Turning the mode off keeps queued answers and records; clear() drops them.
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
    // Hands over the list and leaves an empty one in a single locked step, so a box recorded
    // meanwhile is neither lost nor reported twice.
    return std::exchange(answers().shown, {});
}

QStringList takeFileDialogs()
{
    QMutexLocker lock(&answers().mutex);
    return std::exchange(answers().fileDialogs, {});
}

QStringList takeFileDialogFolders()
{
    QMutexLocker lock(&answers().mutex);
    return std::exchange(answers().fileDialogFolders, {});
}

void clear()
{
    QMutexLocker lock(&answers().mutex);
    auto &s = answers();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.fileDialogs.clear();
    s.fileDialogFolders.clear();
}

} // namespace MessageBoxes
