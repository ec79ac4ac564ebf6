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
// The folder of the short names, named after the user: sockets of several users
// never meet in it.
QString shortFolder()
{
    return QStringLiteral("/tmp/vz-%1").arg(uint(::getuid()));
}

// A real folder of this user's with no rights for anybody else.
bool ownedByUserAlone(const QString &folder)
{
    const QFileInfo info(folder);
    const QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return !info.isSymLink() && info.isDir() && info.ownerId() == uint(::getuid()) && !(info.permissions() & others);
}

bool isShortName(const QString &name)
{
    return QFileInfo(name).absolutePath() == shortFolder();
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
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256);
    names << shortFolder() + QLatin1Char('/') + QString::fromLatin1(digest.toHex().left(24))
                 + QStringLiteral(".socket");
#endif
    return names;
}

bool prepare(const QString &name)
{
#ifdef Q_OS_UNIX
    if (isShortName(name))
        QDir().mkdir(shortFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return trusted(name);
}

bool trusted(const QString &name)
{
#ifdef Q_OS_UNIX
    if (isShortName(name))
        return ownedByUserAlone(shortFolder());
#else
    Q_UNUSED(name);
#endif
    // The user's runtime folder is the user's own.
    return true;
}

} // namespace LocalSocketName
