#include "Internet.h"

#include "Profile.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>
#include <atomic>

namespace Internet {
namespace {
std::optional<QNetworkInformation::Reachability> &overridden()
{
    static std::optional<QNetworkInformation::Reachability> r;
    return r;
}

QNetworkInformation *information()
{
    // The backend is looked for once; without one the state stays unknown.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}
std::atomic<int> lookupsPending{0};

// Where the answers of lookUpHost arrive: an object of the GUI thread, made by
// the first lookup, whichever thread starts it.
QObject *answerReceiver()
{
    static QMutex mutex;
    static QObject *receiver = nullptr;
    QMutexLocker lock(&mutex);
    if (!receiver && QCoreApplication::instance()) {
        receiver = new QObject;
        receiver->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { delete receiver; });
    }
    return receiver;
}
} // namespace

void lookUpHost(const QString &address)
{
    const QString host = QUrl(address).host();
    if (host.isEmpty() || isLoopbackAddress(address) || !QHostAddress(host).isNull())
        return;
    QObject *receiver = answerReceiver();
    if (!receiver)
        return;
    ++lookupsPending;
    QHostInfo::lookupHost(host, receiver, [](const QHostInfo &) { --lookupsPending; });
}

int pendingLookups()
{
    return lookupsPending;
}

bool isLoopbackAddress(const QString &address)
{
    const QString host = QUrl(address).host();
    if (host.isEmpty())
        return false;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

void setReachabilityOverride(std::optional<QNetworkInformation::Reachability> reachability)
{
    overridden() = reachability;
}

} // namespace Internet

bool IsInternetConnected()
{
    if (Internet::isLoopbackAddress(Profile::authorSiteAddress()))
        return true;
    auto reachability = QNetworkInformation::Reachability::Unknown;
    if (Internet::overridden())
        reachability = *Internet::overridden();
    else if (auto *info = Internet::information())
        reachability = info->reachability();
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
