#pragma once

#include <QNetworkInformation>
#include <optional>

class QString;

// Whether the machine is online, as the system reports it. Runs on the GUI thread.
// A loopback author's site is always reachable; otherwise any state but
// "disconnected" counts as online, and so does a system that cannot tell.
bool IsInternetConnected();

namespace Internet {
// True for localhost and loopback addresses.
bool isLoopbackAddress(const QString &address);
// Replaces what the system reports (tests); std::nullopt asks the system again.
void setReachabilityOverride(std::optional<QNetworkInformation::Reachability> reachability);

// Host-name lookups that a transfer started and that have not been answered yet
// (a transfer abandoned at the quit may leave one running for many seconds).
int pendingLookups();
} // namespace Internet
