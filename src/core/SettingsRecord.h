#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// All user settings in one fixed record of 21 little-endian 32-bit integers
// (84 bytes), kept in the profile as one binary value.
struct SettingsRecord
{
    static constexpr int Size = 84;
    static constexpr int ColumnCount = 13;

    std::array<int32_t, ColumnCount> columnWidth{}; // grid columns 1..13
    int32_t hideBanner = 0;
    int32_t hideReminder = 0;
    int32_t lastUpdateYear = 0;
    int32_t lastUpdateMonth = 0;
    int32_t lastUpdateDay = 0;
    int32_t autoCheck = 0;
    int32_t checkProgramVersion = 0;
    int32_t archiveOldBase = 0;

    QByteArray toBytes() const;
    // Accepts exactly 84 bytes; anything else leaves the record unchanged.
    bool fromBytes(const QByteArray &bytes);
    // The values used when no valid record was read.
    void setDefaults();

    // Reads the stored record. Without a valid one the defaults apply; returns
    // whether a stored record was accepted.
    bool read();
    // Writes all 84 bytes; false when the profile could not be written.
    bool write() const;
};
