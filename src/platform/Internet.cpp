/*
 * Decides whether the program may count as online, taking the first answer it gets: a loopback
 * author's site, then the override, then the system's report through NetworkAccess. The override
 * lives in a function-local static that stays empty until it is set.
 */
#include "Internet.h"

#include "NetworkAccess.h"
#include "Profile.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>

namespace Internet {
namespace {
std::optional<QNetworkInformation::Reachability> &overridden()
{
    static std::optional<QNetworkInformation::Reachability> r;
    return r;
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
    // An address written as numbers: 127.0.0.0/8, ::1, or 127.x mapped into IPv6.
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(v6.s6_addr, loopback, 16) == 0
           || (std::memcmp(v6.s6_addr, mapped, 12) == 0 && v6.s6_addr[12] == 127);
}

void setReachabilityOverride(std::optional<QNetworkInformation::Reachability> reachability)
{
    overridden() = reachability;
}

int pendingLookups()
{
    // Asked at the very end: a module never loaded has started no lookup.
    const NetworkAccess *network = Network::access(false);
    return network ? network->pendingLookups() : 0;
}

} // namespace Internet

bool IsInternetConnected()
{
    if (Internet::isLoopbackAddress(Profile::authorSiteAddress()))
        return true;
    // Stays Unknown, which counts as online, when there is neither an override nor a network
    // object.
    auto reachability = QNetworkInformation::Reachability::Unknown;
    if (Internet::overridden())
        reachability = *Internet::overridden();
    else if (NetworkAccess *network = Network::access())
        reachability = QNetworkInformation::Reachability(network->reachability());
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
