#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QFileDialog;
class QPrinter;
class QWidget;

// Every message box and file dialog of the program goes through this module, so
// that the kinds of box stay few and fixed (application box, error box, Yes/No
// question) and so that tests can answer them and read what was shown.
//
// In answer mode (tests) nothing is shown: each box is recorded and answered from
// the queue of prepared answers, or with its default answer when the queue is empty.
namespace MessageBoxes {

struct Shown
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

// Application box: the program title as caption, an OK button.
void appBox(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::NoIcon);
// Error box: a fixed caption, the stop icon, an OK button.
void errorBox(QWidget *parent, const QString &caption, const QString &text);
// Yes/No question; true for Yes.
bool question(QWidget *parent, const QString &caption, const QString &text,
              QMessageBox::Icon icon = QMessageBox::Question);
// Any other box: returns the button pressed.
QMessageBox::StandardButton box(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Standard file dialogs; an empty result means cancel.
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// With several filters (";;"), `selectedFilter` receives the one chosen, and the
// default suffix follows the chosen filter's pattern; a filter it holds on entry
// is the one offered first.
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     const QString &defaultSuffix, const QString &fileName, QString *selectedFilter = nullptr);

// What every file dialog of the program gets: Russian names for the kinds of
// file, columns wide enough for whole dates and sizes, a size that fits the screen.
void prepareFileDialog(QFileDialog *dialog);

// The standard print dialog; true when the user chose to print. In answer mode the
// next queued answer decides (Ok when none).
bool printDialog(QWidget *parent, QPrinter *printer);

// Keeps `dialog` centred over the window of `owner` each time it is shown, or
// over the main window when it has none; over the middle of the screen while
// that window is not shown yet (as at start-up, before the maximised main
// window appears there).
void placeOverOwner(QWidget *dialog, QWidget *owner);

// The folder the program's file dialogs start in: the user's documents folder,
// or the home folder when there is none.
QString userFilesFolder();

// --- answer mode, for tests ---
void setAnswerMode(bool on);
bool answerMode();
void pushAnswer(QMessageBox::StandardButton answer);
void pushFileName(const QString &path); // "" answers cancel
QList<Shown> takeShown();               // boxes shown since the last call
QStringList takeFileDialogs();          // captions of the file dialogs shown since the last call
QStringList takeFileDialogFolders();    // the folders they started in, in the same order
QStringList takeFileDialogFilters();    // the kinds of file they offered first, in the same order
void clear();

} // namespace MessageBoxes
