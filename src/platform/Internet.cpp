/*
 * Decides whether the machine counts as online by trying its sources in order: a loopback author's
 * site settles the matter at once, then comes an override kept in a function-local static, then
 * Qt's network information backend. The backend is loaded on the first query that gets that far,
 * so an override or a loopback site leaves it unloaded.
 */
#include "Internet.h"

#include "Profile.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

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
} // namespace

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
