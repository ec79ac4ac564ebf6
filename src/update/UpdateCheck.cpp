/*
 * Runs the automatic update check on a worker thread and the manual update on the caller's thread,
 * with one busy flag keeping them apart, since both use the same temporary file. The automatic
 * check is started from a timer tick, fetches and parses the page, and then asks its questions
 * through GuiThread::call(), so the worker sleeps while a box or dialog is open. The manual run
 * opens the download dialog first and asks about a newer program afterwards.
 */
#include "UpdateCheck.h"

#include "CUprocess.h"
#include "GuiThread.h"
#include "HttpDownload.h"
#include "ServerUpdate.h"
#include "UpdatePage.h"
#include "core/ProgramSession.h"
#include "platform/Internet.h"
#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "platform/ShellOpen.h"
#include "resources/Texts.h"
#include "resources/UpdateTexts.h"

#include <QFile>
#include <QThread>
#include <atomic>

namespace {

constexpr int PageChunkSize = 256;

std::atomic<bool> busy{false};
std::atomic<bool> checkRunning{false};

bool takeBusy()
{
    bool expected = false;
    // Test and set in one atomic step: of two callers at the same moment only one gets true.
    return busy.compare_exchange_strong(expected, true);
}

class PageSink : public DownloadSink
{
public:
    PageSink() : m_file(UpdateTempFile()) {}
    bool cancelled() const override { return false; }
    bool begin(qint64, QString *error) override
    {
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        *error = m_file.errorString();
        return false;
    }
    bool write(QByteArrayView block, QString *error) override
    {
        if (m_file.write(block.data(), block.size()) == block.size())
            return true;
        *error = m_file.errorString();
        return false;
    }
    bool close()
    {
        // Flushing first brings out a write error still hidden in QFile's buffer, so a page not
        // fully written counts as not fetched.
        if (!m_file.isOpen() || !m_file.flush())
            return false;
        m_file.close();
        return true;
    }

private:
    QFile m_file;
};

// Returns whether the question was asked, not how it was answered.
bool askProgramUpdate(const ProgramSession &session, QWidget *owner)
{
    const auto &u = updateState();
    if (!session.settings.checkProgramVersion || !IsNewerProgram(u.remoteProgVersion))
        return false;
    const QString text = UpdateTexts::ProgramFoundText.arg(QString::asprintf("%.2f", u.remoteProgVersion),
                                                           QString::asprintf("%.2f", ProgramVersion));
    if (MessageBoxes::question(owner, UpdateTexts::ProgramFoundCaption, text))
        ShellOpen::open(Profile::programPageAddress());
    return true;
}

} // namespace

int UpdateCheckThread(ProgramSession &session)
{
    const QString tempFile = UpdateTempFile();
    PageSink sink;
    QString error;
    // Every failure of the automatic check is silent.
    const bool fetched = HttpDownload(Profile::programPageAddress(), PageChunkSize, UpdateLimits::page(), sink, &error)
                             == DownloadResult::Completed
                         && sink.close();
    if (fetched) {
        QString baseVersion;
        int recordCount = 0;
        auto &u = updateState();
        // The shared state is filled before the first GuiThread::call(), so the questions and the
        // dialog on the GUI thread see the new values.
        ParseUpdatePage(baseVersion, recordCount, u.remoteFileUrl, u.remoteProgVersion);

        GuiThread::call([&] { askProgramUpdate(session, session.ownerWindow()); });
        // Capturing locals by reference works because call() returns only when the function has
        // run or will never run.
        GuiThread::call([&] {
            auto &st = session;
            // A directory on a server is offered to the owner of its tables alone.
            if (!IsNewerBase(baseVersion, st.localBaseVersion()) || !ServerUpdate::mayReplace(st))
                return;
            const QString text = UpdateTexts::BaseFoundText.arg(baseVersion).arg(recordCount);
            if (!MessageBoxes::question(st.ownerWindow(), UpdateTexts::BaseFoundCaption, text))
                return;
            CUprocess dialog(st, st.ownerWindow());
            dialog.confirmed = 1;
            dialog.exec();
        });
    }
    // Comes after the dialog has closed and while busy is still set, so no other update operation
    // is using the file.
    QFile::remove(tempFile);
    return 0;
}

namespace UpdateCheck {

void OnViewTimerTick(ProgramSession &session, int timerTicks)
{
    auto &st = session;
    if (timerTicks <= 4 || !st.settings.autoCheck || st.updateCheckStarted() || !IsInternetConnected())
        return;
    // A download dialog of the settings page is open: try again on a later tick.
    if (!takeBusy())
        return;
    // Set only once busy is taken, so a tick that finds a dialog open is retried, and before the
    // thread starts, so the next tick cannot start a second check.
    st.setUpdateCheckStarted(1);
    checkRunning = true;
    QThread *thread = QThread::create([&session] {
        {
            // The inner block ends the scope before the flags are cleared: when IsUpdateBusy()
            // turns false, this worker is no longer counted.
            GuiThread::WorkerScope worker;
            UpdateCheckThread(session);
        }
        checkRunning = false;
        busy = false;
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void RunManualUpdate(ProgramSession &session, QWidget *owner, const std::function<void()> &afterDownload)
{
    if (!takeBusy()) {
        MessageBoxes::appBox(owner, UpdateTexts::AlreadyRunning);
        return;
    }
    {
        CUprocess dialog(session, owner ? owner : session.ownerWindow());
        dialog.confirmed = 0;
        dialog.exec();
    }
    // Cleared after the dialog is destroyed but before the callback and the question, so neither
    // of them holds up another update operation.
    busy = false;
    if (afterDownload)
        afterDownload();
    askProgramUpdate(session, owner);
}

bool IsCheckRunning()
{
    return checkRunning;
}

bool IsUpdateBusy()
{
    return busy;
}

} // namespace UpdateCheck
