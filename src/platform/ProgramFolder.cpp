#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {
namespace {
QString &overridden()
{
    static QString o;
    return o;
}

void copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists())
        return;
    QDir().mkpath(to);
    const auto entries = src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyTree(fi.absoluteFilePath(), target);
        else if (!QFileInfo::exists(target))
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

QByteArray helpVersion(const QString &folder)
{
    QFile f(folder + QStringLiteral("/vzhelp/VERSION"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The help is the program's, not the user's: when the installed help carries
// another version than the copy in the user's folder (an upgrade), it replaces
// that copy. The directory and everything else the user has stay untouched.
void refreshHelp(const QString &shared, const QString &data)
{
    const QByteArray installed = helpVersion(shared);
    if (installed.isEmpty() || installed == helpVersion(data))
        return;
    QDir(data + QStringLiteral("/vzhelp")).removeRecursively();
    copyTree(shared + QStringLiteral("/vzhelp"), data + QStringLiteral("/vzhelp"));
}

QString resolve()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // An installed copy keeps the data installed with it in ../share/vantorZARNE; a
    // build or a portable copy keeps it beside the executable.
    const QString shared = QDir(exeDir).absoluteFilePath(QStringLiteral("../share/vantorZARNE"));
    const bool installed = QFileInfo::exists(shared + QStringLiteral("/vzdb.mdb"))
                           && !QFileInfo::exists(exeDir + QStringLiteral("/vzdb.mdb"));
    if (!installed && QFileInfo(exeDir).isWritable())
        return exeDir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    refreshHelp(shared, data);
    copyTree(shared, data);
    return data;
}
} // namespace

QString path()
{
    static QString resolved;
    if (!overridden().isEmpty())
        return overridden();
    if (resolved.isEmpty()) {
        resolved = QDir::cleanPath(QFileInfo(resolve()).absoluteFilePath());
        if (!resolved.endsWith(QLatin1Char('/')))
            resolved += QLatin1Char('/');
    }
    return resolved;
}

void setOverride(const QString &folder)
{
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    overridden() = folder.isEmpty() ? QString() : f;
}

QString filePath(const QString &relative)
{
    return path() + relative;
}

} // namespace ProgramFolder
