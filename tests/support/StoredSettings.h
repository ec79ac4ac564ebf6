#pragma once

#include "core/SettingsRecord.h"

#include <QSettings>
#include <QTest>
#include <functional>

// The settings file as an earlier run of the program left it.
namespace StoredSettings {

// Writes a settings record: the defaults with `change` applied.
inline void storeSettings(const std::function<void(SettingsRecord &)> &change)
{
    SettingsRecord r;
    r.setDefaults();
    change(r);
    QVERIFY(r.write());
}

// The author's site in the settings file.
inline void setAuthorSite(const QString &address)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tesmaro"),
                QStringLiteral("vantor ZARNE"));
    s.setValue(QStringLiteral("Options/authorSiteAddress"), address);
    s.sync();
}

} // namespace StoredSettings
