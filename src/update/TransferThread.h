#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>

class QProgressBar;

// What the download dialog shares with its transfer thread: eight flags, each
// written by one side and read by the other, the status text, which both write and
// which is always accessed under a lock, and the progress bar the transfer drives.
//
// Each showing of the dialog starts a new run; a transfer thread only ever writes
// into the run that started it, so a thread that outlives its dialog cannot
// disturb the next one.
class TransferShared
{
public:
    std::atomic<int> transferStarted{0};
    std::atomic<int> infoRequested{0};
    std::atomic<int> fileRequested{0};
    std::atomic<int> infoReceived{0};
    std::atomic<int> fileReceived{0};
    std::atomic<int> replacing{0};
    std::atomic<int> transferFailed{0};
    std::atomic<int> cancelRequested{0};

    // A new run: the eight flags back to 0.
    void reset();
    int run() const;
    // Sets a flag to 1, unless the run has changed since the thread started.
    void setFor(int run, std::atomic<int> &flag);

    QString statusText() const;
    void setStatusText(const QString &text);
    void setStatusTextFor(int run, const QString &text);

    // The dialog's progress bar (GUI thread); the transfer changes it from its own
    // thread through queued updates.
    void setProgressBar(QProgressBar *bar);
    void setProgressRange(int minimum, int maximum);
    void setProgressValue(int value);
    void stepProgress();
    // Shows the latest range and value on the bar now (GUI thread), without waiting
    // for the queued update: the dialog does so before it acts on a finished
    // transfer, so the bar never closes short of what was received.
    void applyProgress();

private:
    void postProgress();

    mutable QMutex m_mutex;
    int m_run = 0;
    QString m_statusText;
    QProgressBar *m_bar = nullptr;
    std::atomic<int> m_minimum{0};
    std::atomic<int> m_maximum{100};
    std::atomic<int> m_value{0};
    std::atomic<bool> m_posted{false};
};

TransferShared &transferShared();

// One transfer per dialog phase: the program page when infoRequested, the archive
// at remoteFileUrl when fileRequested. Exit code 0.
int TransferThread(const QPointer<QWidget> &boxOwner = {});
// Fetches an address into "1.tmp" in blocks of 1000 bytes, driving the progress
// bar; reports an error in a box owned by boxOwner (not after a cancel) and sets
// transferFailed.
void DownloadToTempFile(const QString &address, const QPointer<QWidget> &boxOwner = {});
// Starts TransferThread on a thread of its own, never waited for.
void StartTransferThread(QWidget *boxOwner);
// Transfer threads not yet ended and deleted.
int TransferThreadsRunning();
