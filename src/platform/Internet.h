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

// Starts the lookup of an address's host name on Qt's lookup threads, from any
// thread, and counts it as pending until its answer has reached the GUI thread.
// A transfer to the same host that starts at the same time waits for this lookup
// and takes its answer from Qt's cache, so the count says whether a lookup that
// Qt would wait for at the end is still running. Nothing for loopback addresses.
void lookUpHost(const QString &address);
// Lookups started by lookUpHost and not answered yet.
int pendingLookups();
} // namespace Internet
