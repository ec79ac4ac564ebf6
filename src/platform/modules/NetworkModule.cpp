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

// One transfer's reading: the body handed to the sink block by block as it comes,
// stopped when the user cancels, the program quits, the sink refuses or a limit
// is passed.
class Transfer
{
public:
    Transfer(QNetworkReply *reply, int blockSize, const DownloadLimits &limits, DownloadSink &sink, bool (*gone)())
        : m_reply(reply)
        , m_blockSize(blockSize)
        , m_limits(limits)
        , m_sink(sink)
        , m_gone(gone)
        , m_tooLarge(UpdateTexts::NetTooLarge.arg(megabytes(limits.maxBytes)))
    {
    }

    // The headers are in: the sink is told how much comes. False once stopped.
    bool start()
    {
        if (m_begun)
            return true;
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) {
            // The error page is let through unread: aborting now would report a
            // second error for the same reply.
            m_sinkError = describe(m_reply);
            return false;
        }
        m_begun = true;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : -1;
        if (total > m_limits.maxBytes)
            return overLimit(m_tooLarge);
        if (!m_sink.begin(total, &m_sinkError))
            return stop(m_sinkError.isEmpty());
        return true;
    }
    // Hands whole blocks to the sink (all that is there when `all`). False once stopped.
    bool drain(bool all)
    {
        while (m_reply->bytesAvailable() >= m_blockSize || (all && m_reply->bytesAvailable() > 0)) {
            if (m_sink.cancelled() || m_gone())
                return stop(true);
            const QByteArray block = m_reply->read(m_blockSize);
            m_received += block.size();
            if (m_received > m_limits.maxBytes)
                return overLimit(m_tooLarge);
            if (!m_sink.write(block, &m_sinkError))
                return stop(false);
        }
        return true;
    }
    void readyRead()
    {
        if (!m_reply->isRunning() || m_cancelled || !m_sinkError.isEmpty() || !m_limitError.isEmpty())
            return;
        if (start())
            drain(false);
    }
    void poll()
    {
        if (m_reply->isRunning() && (m_sink.cancelled() || m_gone()))
            stop(true);
    }
    void tooSlow()
    {
        if (m_reply->isRunning())
            overLimit(UpdateTexts::NetTooSlow.arg(m_limits.overallTimeoutMs / 1000));
    }
    // How the transfer ended, once the reply has finished; *error says why it failed.
    DownloadResult result(const QString &address, QString *error)
    {
        const auto failed = [&](const QString &text) {
            *error = text + QLatin1Char('\n') + address;
            return DownloadResult::Failed;
        };
        if (!stopped() && m_sinkError.isEmpty() && m_reply->error() != QNetworkReply::NoError)
            return failed(describe(m_reply));
        // What came last is handed on too.
        if (!stopped() && m_sinkError.isEmpty() && (!start() || !drain(true)) && !stopped())
            return failed(m_sinkError);
        if (m_cancelled)
            return DownloadResult::Cancelled;
        if (!m_limitError.isEmpty()) {
            *error = m_limitError + QLatin1Char('\n') + address;
            return DownloadResult::OverLimit;
        }
        if (!m_sinkError.isEmpty())
            return failed(m_sinkError);
        return DownloadResult::Completed;
    }

private:
    bool stopped() const { return m_cancelled || !m_limitError.isEmpty(); }
    // Returns false: the transfer has been stopped.
    bool stop(bool byCancel)
    {
        m_cancelled = m_cancelled || byCancel;
        m_reply->abort();
        return false;
    }
    bool overLimit(const QString &text)
    {
        if (m_limitError.isEmpty())
            m_limitError = text;
        m_reply->abort();
        return false;
    }

    QNetworkReply *m_reply;
    int m_blockSize;
    const DownloadLimits &m_limits;
    DownloadSink &m_sink;
    bool (*m_gone)();
    const QString m_tooLarge;
    bool m_begun = false;
    bool m_cancelled = false;
    QString m_sinkError;
    QString m_limitError;
    qint64 m_received = 0;
};

QNetworkRequest updateRequest(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Texts::AppTitle);
    // The body as the server holds it: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(StallTimeoutMs);
    return request;
}

DownloadResult Access::download(const QString &address, bool loopback, int blockSize, const DownloadLimits &limits,
                                DownloadSink &sink, bool (*gone)(), QString *error)
{
    QNetworkAccessManager manager;
    if (loopback)
        manager.setProxy(QNetworkProxy::NoProxy);
    else
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Counted while it runs, so that quitting knows whether Qt would wait for it.
    if (!loopback)
        lookUpHost(QUrl(address).host());
    QNetworkReply *reply = manager.get(updateRequest(address));
    Transfer transfer(reply, blockSize, limits, sink, gone);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { transfer.readyRead(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { transfer.poll(); });
    poll.start(PollMs);
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] { transfer.tooSlow(); });
    overall.start(limits.overallTimeoutMs);
    if (reply->isRunning())
        loop.exec();
    poll.stop();
    overall.stop();

    const DownloadResult result = transfer.result(address, error);
    delete reply;
    return result;
}

} // namespace

extern "C" Q_DECL_EXPORT NetworkAccess *vzNetworkAccess1()
{
    static Access access;
    return &access;
}
