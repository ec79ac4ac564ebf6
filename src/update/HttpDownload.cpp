/*
 * Checks an address, obtains the network access and hands the transfer to it, together with a
 * callback that tells when the application is gone. The limits come from page() or archive(),
 * whose time-outs tests can replace.
 */
#include "HttpDownload.h"

#include "GuiThread.h"
#include "UpdatePage.h"
#include "platform/Internet.h"
#include "resources/UpdateTexts.h"

#include <atomic>

namespace {

// A page of at most 1 MiB or an archive of at most 1 GiB arrives well within these
// on any connection a user would try an update over.
constexpr int PageTimeoutMs = 2 * 60 * 1000;
constexpr int ArchiveTimeoutMs = 2 * 60 * 60 * 1000;
std::atomic<int> pageTimeoutForTests{0};
std::atomic<int> archiveTimeoutForTests{0};

bool applicationGone()
{
    return GuiThread::applicationGone();
}

} // namespace

namespace UpdateLimits {

DownloadLimits page()
{
    // Read once, so that the test and the result use the same value even if another thread changes
    // it; 0 or less selects the default.
    const int t = pageTimeoutForTests;
    return {MaxPageBytes, t > 0 ? t : PageTimeoutMs};
}

DownloadLimits archive()
{
    const int t = archiveTimeoutForTests;
    return {MaxArchiveBytes, t > 0 ? t : ArchiveTimeoutMs};
}

void setOverallTimeoutsForTests(int pageMs, int archiveMs)
{
    pageTimeoutForTests = pageMs;
    archiveTimeoutForTests = archiveMs;
}

} // namespace UpdateLimits

DownloadResult HttpDownload(const QString &address, int blockSize, const DownloadLimits &limits, DownloadSink &sink,
                            QString *error)
{
    // Failures found before the transfer starts put the address on a line below the reason.
    const auto failed = [&](const QString &text) {
        *error = text + QLatin1Char('\n') + address;
        return DownloadResult::Failed;
    };
    if (!IsFollowableAddress(address))
        return failed(UpdateTexts::NetBadAddress);
    QString why;
    NetworkAccess *network = Network::access(true, &why);
    if (!network)
        return failed(UpdateTexts::NetOther.arg(why));
    return network->download(address, Internet::isLoopbackAddress(address), blockSize, limits, sink, &applicationGone,
                             error);
}
