#pragma once

#include <QDialog>
#include <QTimer>

class ProgramSession;
class QLabel;
class QProgressBar;
class QPushButton;

// The download dialog: fetches the program page (unless the user has already
// agreed to a download), asks, fetches the archive and installs the new database.
// A 150 ms timer drives it; each transfer runs on a thread of its own and reports
// through the flags of transferShared(). The dialog always ends with the cancel
// result; it closes itself once the transfer at hand has stopped.
class CUprocess : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 150, TimerId = 107, TimerPeriodMs = 150 };
    enum Control { CancelButton = 2, ProgressBar = 1026, StatusLabel = 1017 };

    explicit CUprocess(ProgramSession &session, QWidget *owner = nullptr);
    ~CUprocess() override;

    // 1 when the user has already agreed to download the archive.
    int confirmed = 0;

    // Cancel: the button, Esc and the close box. Ignored while replacing.
    void reject() override;

    // The timer period of the dialogs made from now on (TimerPeriodMs unless
    // set): tests that are not about the period make it short.
    static void setTimerPeriod(int ms) { s_timerPeriodMs = ms; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnTimer();
    void OnCancel();
    void RunReplacement();
    void RunServerReplacement();
    void recordUpdateDate();
    void showAllAgain(bool reconnect);
    void replacementFailed(bool showOldAgain);
    // "Replace what is in use with this file?", for the file or the server.
    QString replaceQuestion() const;
    void finish();
    QWidget *mainView() const;

    static inline int s_timerPeriodMs = TimerPeriodMs;

    ProgramSession &m_session;
    QTimer m_timer;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
};
