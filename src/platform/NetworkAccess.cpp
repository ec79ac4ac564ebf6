/*
 * Finds the vznet module's object through Modules::resolve and keeps it, so later calls take it
 * with one atomic load and no lock.
 */
#include "NetworkAccess.h"

#include "Modules.h"

#include <QMutex>
#include <atomic>

namespace Network {

NetworkAccess *access(bool load, QString *error)
{
    static std::atomic<NetworkAccess *> loaded{nullptr};
    if (NetworkAccess *a = loaded.load(std::memory_order_acquire))
        return a;
    if (!load)
        return nullptr;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // Another thread may have stored the object while this one waited for the mutex.
    if (NetworkAccess *a = loaded.load(std::memory_order_acquire))
        return a;
    using Entry = NetworkAccess *(*)();
    const auto entry = reinterpret_cast<Entry>(Modules::resolve("vznet", VZ_NETWORK_ACCESS_ENTRY, error));
    NetworkAccess *a = entry ? entry() : nullptr;
    loaded.store(a, std::memory_order_release);
    return a;
}

} // namespace Network
