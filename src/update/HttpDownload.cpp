#include "HttpDownload.h"

#include "GuiThread.h"
#include "UpdatePage.h"
#include "resources/UpdateTexts.h"
#include "platform/Internet.h"
#include "resources/Texts.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <atomic>

namespace {

constexpr int StallTimeoutMs = 30000;
constexpr int PollMs = 50;
// A page of at most 1 MiB or an archive of at most 1 GiB arrives well within these
// on any connection a user would try an update over.
constexpr int PageTimeoutMs = 2 * 60 * 1000;
constexpr int ArchiveTimeoutMs = 2 * 60 * 60 * 1000;
std::atomic<int> pageTimeoutForTests{0};
std::atomic<int> archiveTimeoutForTests{0};

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

QString describe(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason = QString::fromLatin1(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        return UpdateTexts::NetHttpStatus.arg(status).arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    }
    const auto e = reply->error();
    switch (e) {
    case QNetworkReply::HostNotFoundError:
        return UpdateTexts::NetHostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return UpdateTexts::NetRefused;
    case QNetworkReply::RemoteHostClosedError:
        return UpdateTexts::NetClosed;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return UpdateTexts::NetTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return UpdateTexts::NetSecure;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
        return UpdateTexts::NetRedirect;
    default:
        break;
    }
    if (e >= QNetworkReply::ProxyConnectionRefusedError && e <= QNetworkReply::UnknownProxyError)
        return UpdateTexts::NetProxy;
    return UpdateTexts::NetOther.arg(reply->errorString());
}

} // namespace

namespace UpdateLimits {

DownloadLimits page()
{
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
    const auto failed = [&](const QString &text) {
        *error = text + QLatin1Char('\n') + address;
        return DownloadResult::Failed;
    };
    if (!IsFollowableAddress(address))
        return failed(UpdateTexts::NetBadAddress);

    QNetworkAccessManager manager;
    if (Internet::isLoopbackAddress(address))
        manager.setProxy(QNetworkProxy::NoProxy);
    else
        QNetworkProxyFactory::setUseSystemConfiguration(true);

    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Texts::AppTitle);
    // The body as the server holds it: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(StallTimeoutMs);

    // Counted while it runs, so that quitting knows whether Qt would wait for it.
    Internet::lookUpHost(address);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    bool begun = false;
    bool cancelled = false;
    QString sinkError;
    QString limitError;
    qint64 received = 0;

    // Returns false once the transfer has been stopped.
    const auto stop = [&](bool byCancel) {
        cancelled = cancelled || byCancel;
        reply->abort();
        return false;
    };
    const auto overLimit = [&](const QString &text) {
        if (limitError.isEmpty())
            limitError = text;
        reply->abort();
        return false;
    };
    const QString tooLarge = UpdateTexts::NetTooLarge.arg(megabytes(limits.maxBytes));
    const auto start = [&]() -> bool {
        if (begun)
            return true;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) {
            // The error page is let through unread: aborting now would report a
            // second error for the same reply.
            sinkError = describe(reply);
            return false;
        }
        begun = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : -1;
        if (total > limits.maxBytes)
            return overLimit(tooLarge);
        if (!sink.begin(total, &sinkError))
            return stop(sinkError.isEmpty());
        return true;
    };
    const auto drain = [&](bool all) {
        while (reply->bytesAvailable() >= blockSize || (all && reply->bytesAvailable() > 0)) {
            if (sink.cancelled() || GuiThread::applicationGone())
                return stop(true);
            const QByteArray block = reply->read(blockSize);
            received += block.size();
            if (received > limits.maxBytes)
                return overLimit(tooLarge);
            if (!sink.write(block, &sinkError))
                return stop(false);
        }
        return true;
    };

    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (!reply->isRunning() || cancelled || !sinkError.isEmpty() || !limitError.isEmpty())
            return;
        if (start())
            drain(false);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (reply->isRunning() && (sink.cancelled() || GuiThread::applicationGone()))
            stop(true);
    });
    poll.start(PollMs);
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
        if (reply->isRunning())
            overLimit(UpdateTexts::NetTooSlow.arg(limits.overallTimeoutMs / 1000));
    });
    overall.start(limits.overallTimeoutMs);
    if (reply->isRunning())
        loop.exec();
    poll.stop();
    overall.stop();

    DownloadResult result = DownloadResult::Completed;
    if (cancelled)
        result = DownloadResult::Cancelled;
    else if (!limitError.isEmpty()) {
        *error = limitError + QLatin1Char('\n') + address;
        result = DownloadResult::OverLimit;
    }
    else if (!sinkError.isEmpty())
        result = failed(sinkError);
    else if (reply->error() != QNetworkReply::NoError)
        result = failed(describe(reply));
    else if (!start() || !drain(true)) {
        if (cancelled)
            result = DownloadResult::Cancelled;
        else if (!limitError.isEmpty()) {
            *error = limitError + QLatin1Char('\n') + address;
            result = DownloadResult::OverLimit;
        } else
            result = failed(sinkError);
    }
    delete reply;
    return result;
}
