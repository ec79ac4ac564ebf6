/*
 * Reads and writes the user's settings through a QSettings object opened for each call, so nothing
 * is cached here. Writers stop at an unwritable store, then set, sync and check the status, so
 * true means the value was written out. The page addresses are put together from
 * authorSiteAddress().
 */
#include "Profile.h"

#include <QSettings>

namespace Profile {
namespace {
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tesmaro"),
                     QStringLiteral("vantor ZARNE"));
}
} // namespace

std::optional<QByteArray> readBinary(const QString &key)
{
    const QVariant v = settings().value(key);
    // The type is checked so that a key holding text counts as missing, while a stored empty array
    // still comes back as a value.
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

bool writeBinary(const QString &key, const QByteArray &value)
{
    QSettings s = settings();
    if (!s.isWritable())
        return false;
    s.setValue(key, value);
    s.sync();
    return s.status() == QSettings::NoError;
}

QString authorSiteAddress()
{
    QString address =
        settings().value(QStringLiteral("Options/authorSiteAddress"), DefaultAuthorSiteAddress).toString().trimmed();
    // Every slash at the end goes, so programPageAddress() can add its path, which starts with
    // one, without doubling it.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString databaseServer()
{
    return settings().value(DatabaseServerKey).toString().trimmed();
}

bool setDatabaseServer(const QString &uri)
{
    QSettings s = settings();
    if (!s.isWritable())
        return false;
    // Blank text removes the key, and databaseServer() then returns an empty string.
    if (uri.trimmed().isEmpty())
        s.remove(DatabaseServerKey);
    else
        s.setValue(DatabaseServerKey, uri.trimmed());
    s.sync();
    return s.status() == QSettings::NoError;
}

ExportChoice lastExport()
{
    const QSettings s = settings();
    return {s.value(QStringLiteral("Options/exportFolder")).toString(),
            s.value(QStringLiteral("Options/exportType")).toString()};
}

bool setLastExport(const ExportChoice &choice)
{
    QSettings s = settings();
    if (!s.isWritable())
        return false;
    s.setValue(QStringLiteral("Options/exportFolder"), choice.folder);
    s.setValue(QStringLiteral("Options/exportType"), choice.kind);
    s.sync();
    return s.status() == QSettings::NoError;
}

QString programPageAddress()
{
    return authorSiteAddress() + QStringLiteral("/programs/vantor_ZARNE/");
}

QString referralAddress()
{
    return authorSiteAddress() + QStringLiteral("?ref=vzarne");
}

} // namespace Profile
