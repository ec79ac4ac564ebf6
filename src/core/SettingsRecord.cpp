/*
 * Converts the settings between named fields and a fixed binary record, and moves that record to
 * and from the profile. Both directions go through an integer array whose index fixes the place in
 * the stored data: index 13 starts at byte 52. toBytes and fromBytes must use the same indexes, or
 * stored values would land in other fields.
 */
#include "SettingsRecord.h"

#include "platform/Profile.h"

#include <QtEndian>

namespace {
// 84 / 4 = 21: the widths take 0 to 12, the other settings 13 to 20.
constexpr int FieldCount = SettingsRecord::Size / 4;
}

QByteArray SettingsRecord::toBytes() const
{
    int32_t v[FieldCount];
    for (int i = 0; i < ColumnCount; ++i)
        v[i] = columnWidth[i];
    v[13] = hideBanner;
    v[14] = hideReminder;
    v[15] = lastUpdateYear;
    v[16] = lastUpdateMonth;
    v[17] = lastUpdateDay;
    v[18] = autoCheck;
    v[19] = checkProgramVersion;
    v[20] = archiveOldBase;
    QByteArray bytes(Size, Qt::Uninitialized);
    for (int i = 0; i < FieldCount; ++i)
        qToLittleEndian<int32_t>(v[i], bytes.data() + 4 * i);
    return bytes;
}

bool SettingsRecord::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != Size)
        return false;
    int32_t v[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        v[i] = qFromLittleEndian<int32_t>(bytes.constData() + 4 * i);
    for (int i = 0; i < ColumnCount; ++i)
        columnWidth[i] = v[i];
    hideBanner = v[13];
    hideReminder = v[14];
    lastUpdateYear = v[15];
    lastUpdateMonth = v[16];
    lastUpdateDay = v[17];
    autoCheck = v[18];
    checkProgramVersion = v[19];
    archiveOldBase = v[20];
    return true;
}

void SettingsRecord::setDefaults()
{
    // Only these three are set; the other fields keep their values.
    autoCheck = 1;
    checkProgramVersion = 1;
    archiveOldBase = 1;
}

bool SettingsRecord::read()
{
    const auto stored = Profile::readBinary(Profile::SettingsKey);
    if (stored && fromBytes(*stored))
        return true;
    setDefaults();
    return false;
}

bool SettingsRecord::write() const
{
    return Profile::writeBinary(Profile::SettingsKey, toBytes());
}
