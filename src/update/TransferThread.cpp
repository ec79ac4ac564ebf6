/*
 * Downloads the update page or the archive into the temporary file on a thread of its own and
 * tells the dialog how it goes through one shared object. StartTransferThread() notes the current
 * run, TransferThread() picks page or archive from the request flags, and TempFileSink writes the
 * blocks and steps the progress. Flags and status text set by the thread are dropped once reset()
 * has begun another run. Progress values are atomics that a queued call copies to the bar on the
 * GUI thread.
 */
#include "TransferThread.h"

#include "GuiThread.h"
#include "HttpDownload.h"
#include "UpdatePage.h"
#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "resources/UpdateTexts.h"

#include <QFile>
#include <QProgressBar>
#include <QThread>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr int BlockSize = 1000;
std::atomic<int> runningThreads{0};
// The dialog run the current transfer thread belongs to.
thread_local int threadRun = 0;

QString describeWriteError(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return UpdateTexts::DiskFull.arg(QStringLiteral("1.tmp"));
    return UpdateTexts::FileWriteError.arg(QStringLiteral("1.tmp")) + QLatin1Char('\n')
           + UpdateTexts::writeErrorReason(err) + QLatin1Char('.');
}

class TempFileSink : public DownloadSink
{
public:
    explicit TempFileSink(int run) : m_run(run), m_file(UpdateTempFile()) {}

    bool cancelled() const override { return transferShared().cancelRequested; }

    bool begin(qint64 totalLength, QString *error) override
    {
        auto &s = transferShared();
        s.setStatusTextFor(m_run, UpdateTexts::ReceivingInfo);
        if (s.cancelRequested)
            return false;
        if (totalLength >= 0) {
            // One step per block plus one for a partial last block: 2500 bytes give 2 + 1, a range
            // of 0 to 3, reached by blocks of 1000, 1000 and 500. The cap at INT_MAX - 1 keeps the
            // added 1 from overflowing.
            const qint64 blocks = qMin<qint64>(totalLength / BlockSize, INT_MAX - 1);
            s.setProgressRange(0, int(blocks) + 1);
        } else {
            // No length from the server: a busy bar until the transfer ends.
            s.setProgressRange(0, 0);
        }
        m_busy = totalLength < 0;
        s.setProgressValue(0);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *error =
                UpdateTexts::FileWriteError.arg(QStringLiteral("1.tmp")) + QLatin1Char('\n') + m_file.errorString();
            return false;
        }
        if (s.fileRequested)
            s.setStatusTextFor(m_run, UpdateTexts::LoadingFile);
        return true;
    }

    bool write(QByteArrayView block, QString *error) override
    {
        // Straight to the file, so that a failure is seen at once with its cause.
        for (qsizetype done = 0; done < block.size();) {
            // A write may take only part of the block, so the loop goes on from what was taken; a
            // call interrupted by a signal is simply repeated.
            const ssize_t n = ::write(m_file.handle(), block.data() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno and would loop forever, so it is reported as a full
            // disk.
            if (n <= 0) {
                *error = describeWriteError(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += n;
        }
        transferShared().stepProgress();
        return true;
    }

    // Called after every transfer, even one that never reached begin(); m_busy is then still false
    // and the bar is left alone. A busy bar gets the range 0 to 1 and the value 1, which shows it
    // as full.
    void finish()
    {
        m_file.close();
        if (m_busy) {
            transferShared().setProgressRange(0, 1);
            transferShared().setProgressValue(1);
        }
    }

private:
    int m_run;
    QFile m_file;
    bool m_busy = false;
};

} // namespace

TransferShared &transferShared()
{
    static TransferShared shared;
    return shared;
}

void TransferShared::reset()
{
    // The run number and the flags change under the mutex that setFor() takes, so an old thread
    // sets its flag either before they are cleared or not at all.
    QMutexLocker lock(&m_mutex);
    ++m_run;
    for (auto *flag : {&transferStarted, &infoRequested, &fileRequested, &infoReceived, &fileReceived, &replacing,
                       &transferFailed, &cancelRequested})
        *flag = 0;
    // A queued update is dropped if its bar is destroyed first; m_posted would then stay true and
    // block all updates of the next run.
    m_posted = false;
}

int TransferShared::run() const
{
    QMutexLocker lock(&m_mutex);
    return m_run;
}

void TransferShared::setFor(int run, std::atomic<int> &flag)
{
    QMutexLocker lock(&m_mutex);
    if (run == m_run)
        flag = 1;
}

QString TransferShared::statusText() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusText;
}

void TransferShared::setStatusText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_statusText = text;
}

void TransferShared::setStatusTextFor(int run, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (run == m_run)
        m_statusText = text;
}

void TransferShared::setProgressBar(QProgressBar *bar)
{
    QMutexLocker lock(&m_mutex);
    m_bar = bar;
}

void TransferShared::setProgressRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    postProgress();
}

void TransferShared::setProgressValue(int value)
{
    m_value = value;
    postProgress();
}

void TransferShared::stepProgress()
{
    ++m_value;
    postProgress();
}

void TransferShared::postProgress()
{
    // At most one update waits in the GUI thread's queue; it shows the latest values.
    if (m_posted.exchange(true))
        return;
    // Keeps the bar from being exchanged by setProgressBar() between the check and the queued
    // call.
    QMutexLocker lock(&m_mutex);
    if (!m_bar) {
        // Nothing was queued, so the mark is taken back; otherwise a bar set later would get no
        // updates.
        m_posted = false;
        return;
    }
    QMetaObject::invokeMethod(
        m_bar, [this] { applyProgress(); }, Qt::QueuedConnection);
}

void TransferShared::applyProgress()
{
    // Cleared before the values are read: a change made from here on queues another update instead
    // of being lost.
    m_posted = false;
    QMutexLocker lock(&m_mutex);
    if (!m_bar)
        return;
    m_bar->setRange(m_minimum, m_maximum);
    // QProgressBar ignores a value above its maximum, so surplus steps are cut to the maximum.
    m_bar->setValue(qMin<int>(m_value, m_maximum));
}

void DownloadToTempFile(const QString &address, const QPointer<QWidget> &boxOwner)
{
    auto &s = transferShared();
    const int run = threadRun;
    TempFileSink sink(run);
    QString error;
    const DownloadLimits limits = s.fileRequested ? UpdateLimits::archive() : UpdateLimits::page();
    const DownloadResult result = HttpDownload(address, BlockSize, limits, sink, &error);
    sink.finish();
    // The cut-off file is removed, and the error is then reported as for Failed; the other results
    // return here.
    if (result == DownloadResult::OverLimit)
        QFile::remove(UpdateTempFile());
    else if (result != DownloadResult::Failed)
        return;
    if (!s.cancelRequested) {
        // Blocks this thread until the box call returns, so transferFailed is set only after that.
        GuiThread::call([&] { MessageBoxes::appBox(boxOwner, error, QMessageBox::Warning); });
    }
    s.setFor(run, s.transferFailed);
}

int TransferThread(const QPointer<QWidget> &boxOwner)
{
    auto &s = transferShared();
    // Still 0 when the function is called directly and not through StartTransferThread(); the call
    // then joins the current run.
    if (threadRun == 0)
        threadRun = s.run();
    if (!s.transferStarted)
        return 0;
    if (s.infoRequested && !s.fileRequested) {
        DownloadToTempFile(Profile::programPageAddress(), boxOwner);
        // Set whatever the result was. After a failure transferFailed is already set by now, so a
        // reader that sees this flag can tell the two cases apart.
        s.setFor(threadRun, s.infoReceived);
    } else if (s.fileRequested) {
        DownloadToTempFile(updateState().remoteFileUrl, boxOwner);
        s.setFor(threadRun, s.fileReceived);
    }
    return 0;
}

void StartTransferThread(QWidget *boxOwner)
{
    ++runningThreads;
    // Taken before the thread starts: read inside it, the number could already be that of a later
    // run.
    const int run = transferShared().run();
    // The QPointer becomes null if the owner widget is destroyed while the transfer runs.
    QThread *thread = QThread::create([run, owner = QPointer<QWidget>(boxOwner)] {
        GuiThread::WorkerScope worker;
        threadRun = run;
        TransferThread(owner);
    });
    // A thread counts until its object is gone, not only until its work is done.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QObject::destroyed, [] { --runningThreads; });
    thread->start();
}

int TransferThreadsRunning()
{
    return runningThreads;
}
