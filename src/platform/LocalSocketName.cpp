#include "LocalSocketName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <sys/un.h>
#include <unistd.h>
#endif

namespace LocalSocketName {
namespace {

#ifdef Q_OS_UNIX
// A folder only this user can enter: another user could otherwise put a socket of
// their own under the name first, or remove ours. One that exists must be a real
// folder of this user's with no rights for anybody else.
QString privateShortFolder()
{
    const uint uid = uint(::getuid());
    const QString folder = QStringLiteral("/tmp/vz-%1").arg(uid);
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QDir().mkdir(folder, ownerOnly);
    const QFileInfo info(folder);
    const QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uid || (info.permissions() & others))
        return {};
    return folder;
}
#endif

} // namespace

int maximumPathBytes()
{
#ifdef Q_OS_UNIX
    // The address holds the path and its terminating zero.
    return int(sizeof(sockaddr_un::sun_path)) - 1;
#else
    return 0;
#endif
}

QStringList candidates(const QString &path)
{
    QStringList names;
    const int limit = maximumPathBytes();
    if (limit == 0 || QFile::encodeName(path).size() <= limit)
        names << path;
#ifdef Q_OS_UNIX
    const QString folder = privateShortFolder();
    if (!folder.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256);
        names << folder + QLatin1Char('/') + QString::fromLatin1(digest.toHex().left(24)) + QStringLiteral(".socket");
    }
#endif
    return names;
}

} // namespace LocalSocketName
