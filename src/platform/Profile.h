#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The per-user profile: QSettings "Tesmaro" / "vantor ZARNE" in the native format
// ($XDG_CONFIG_HOME/Tesmaro/vantor ZARNE.conf on Linux).
namespace Profile {

std::optional<QByteArray> readBinary(const QString &key);
bool writeBinary(const QString &key, const QByteArray &value);

// The author's web site: scheme and host, no trailing slash.
QString authorSiteAddress();
inline const QString DefaultAuthorSiteAddress = QStringLiteral("https://tesmaro.example");
// The program page and the referral address built from it.
QString programPageAddress();
QString referralAddress();

// Where the directory lives: a libpq connection URI of a PostgreSQL server, or
// empty (the default) for the database file. Never holds a password.
QString databaseServer();
bool setDatabaseServer(const QString &uri);
inline const QString DatabaseServerKey = QStringLiteral("Options/databaseServer");

// The folder and the kind of file of the last export, offered at the next one.
struct ExportChoice
{
    QString folder;
    QString kind; // the file dialog's filter, as it names it
};
ExportChoice lastExport();
bool setLastExport(const ExportChoice &choice);

inline const QString SettingsKey = QStringLiteral("Settings/Default");

} // namespace Profile
