// The module vznet: all the program does with Qt's network library, loaded at
// the first transfer or online test (see ../Modules.h), so that a start
// loads neither that library nor the ones it brings (Kerberos, the resolver,
// libproxy).

#include "platform/NetworkAccess.h"
#include "resources/Texts.h"
#include "resources/UpdateTexts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <atomic>

namespace {

constexpr int StallTimeoutMs = 30000;
constexpr int PollMs = 50;

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

QString describe(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason =
            QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        return UpdateTexts::NetHttpStatus.arg(status).arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    }
    const auto e = reply->error();
    switch (e) {
    case QNetworkReply::HostNotFoundError: return UpdateTexts::NetHostNotFound;
    case QNetworkReply::ConnectionRefusedError: return UpdateTexts::NetRefused;
    case QNetworkReply::RemoteHostClosedError: return UpdateTexts::NetClosed;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return UpdateTexts::NetTimeout;
    case QNetworkReply::SslHandshakeFailedError: return UpdateTexts::NetSecure;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError: return UpdateTexts::NetRedirect;
    default: break;
    }
    if (e >= QNetworkReply::ProxyConnectionRefusedError && e <= QNetworkReply::UnknownProxyError)
        return UpdateTexts::NetProxy;
    return UpdateTexts::NetOther.arg(reply->errorString());
}

class Access final : public NetworkAccess
{
public:
    DownloadResult download(const QString &address, bool loopback, int blockSize, const DownloadLimits &limits,
                            DownloadSink &sink, bool (*gone)(), QString *error) override;
    int reachability() override;
    void lookUpHost(const QString &host) override;
    int pendingLookups() const override { return m_pending; }

private:
    QObject *answerReceiver();

    std::atomic<int> m_pending{0};
    QMutex m_mutex;
    QObject *m_receiver = nullptr;
};

int Access::reachability()
{
    // The backend is looked for once; without one the state stays unknown.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    const QNetworkInformation *info = QNetworkInformation::instance();
    return int(info ? info->reachability() : QNetworkInformation::Reachability::Unknown);
}

// Where the answers of lookUpHost arrive: an object of the GUI thread, made by
// the first lookup, whichever thread starts it.
QObject *Access::answerReceiver()
{
    QMutexLocker lock(&m_mutex);
    if (!m_receiver && QCoreApplication::instance()) {
        m_receiver = new QObject;
        m_receiver->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] {
            QMutexLocker l(&m_mutex);
            delete m_receiver;
            m_receiver = nullptr;
        });
    }
    return m_receiver;
}

void Access::lookUpHost(const QString &host)
{
    if (host.isEmpty() || !QHostAddress(host).isNull())
        return;
    QObject *receiver = answerReceiver();
    if (!receiver)
        return;
    ++m_pending;
    QHostInfo::lookupHost(host, receiver, [this](const QHostInfo &) { --m_pending; });
}

DownloadResult Access::download(const QString &address, bool loopback, int blockSize, const DownloadLimits &limits,
                                DownloadSink &sink, bool (*gone)(), QString *error)
{
    const auto failed = [&](const QString &text) {
        *error = text + QLatin1Char('\n') + address;
        return DownloadResult::Failed;
    };

    QNetworkAccessManager manager;
    if (loopback)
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
    if (!loopback)
        lookUpHost(QUrl(address).host());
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
            if (sink.cancelled() || gone())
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
        if (reply->isRunning() && (sink.cancelled() || gone()))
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
    } else if (!sinkError.isEmpty())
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

} // namespace

extern "C" Q_DECL_EXPORT NetworkAccess *vzNetworkAccess1()
{
    static Access access;
    return &access;
}
