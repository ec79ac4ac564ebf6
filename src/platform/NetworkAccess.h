#pragma once

#include <QByteArrayView>
#include <QString>

// Receives one HTTP transfer, block by block.
class DownloadSink
{
public:
    virtual ~DownloadSink() = default;
    // Polled between blocks and while the server is silent.
    virtual bool cancelled() const = 0;
    // The response has begun; totalLength is -1 when the server gives none. False
    // stops the transfer: as cancelled when *error stays empty, as failed otherwise.
    virtual bool begin(qint64 totalLength, QString *error) = 0;
    // One block; false (with *error) fails the transfer.
    virtual bool write(QByteArrayView block, QString *error) = 0;
};

// OverLimit: the body is larger than allowed or the transfer took longer than
// allowed; what has arrived is of no use and the caller throws it away.
enum class DownloadResult { Completed, Cancelled, Failed, OverLimit };

// The bounds of one transfer.
struct DownloadLimits
{
    qint64 maxBytes;
    int overallTimeoutMs;
};

// What the program uses of Qt's network library, in the module vznet (see
// Modules.h): the update check and the download load it at their first transfer,
// the online test at its first question, never the first screen.
class NetworkAccess
{
public:
    virtual ~NetworkAccess() = default;
    // One transfer as HttpDownload describes it, of an address already checked
    // to be followable; `loopback` when it names this machine (no proxy then);
    // the transfer stops as cancelled once gone() is true.
    virtual DownloadResult download(const QString &address, bool loopback, int blockSize, const DownloadLimits &limits,
                                    DownloadSink &sink, bool (*gone)(), QString *error) = 0;
    // QNetworkInformation's reachability as its number (0 unknown, 1 disconnected,
    // 2 local, 3 site, 4 online); unknown without a backend. GUI thread.
    virtual int reachability() = 0;
    // Starts the lookup of a host name on Qt's lookup threads, from any thread,
    // and counts it as pending until its answer has reached the GUI thread. A
    // transfer to the same host started at the same time waits for this lookup
    // and takes its answer from Qt's cache, so the count says whether a lookup
    // that Qt would wait for at the application's end is still running.
    virtual void lookUpHost(const QString &host) = 0;
    virtual int pendingLookups() const = 0;
};

// The module's entry, by this name: the object, made on the first call.
#define VZ_NETWORK_ACCESS_ENTRY "vzNetworkAccess1"

namespace Network {
// The module's object, loaded on the first call (from any thread) unless
// `load` is false; null when the module cannot be loaded, *error then says why.
NetworkAccess *access(bool load = true, QString *error = nullptr);
} // namespace Network
