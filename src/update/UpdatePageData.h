#pragma once

#include <QByteArrayView>
#include <QString>

// The update information page read from its bytes, and the comparisons of what it
// announces with what the program has: no files, no windows, so that the author's
// publishing tool checks its page with the program's own reading.

// Reads the four hidden fields of an update page from its raw bytes and stores
// each value found (a missing field keeps what it had); true for a valid page, as
// ParseUpdatePage says.
bool ParseUpdateData(QByteArrayView raw, QString &baseVersion, int &recordCount, QString &fileUrl, double &progVersion);

// A program version above our own, compared as real numbers.
bool IsNewerProgram(double remoteProgVersion);
// A database version text above the local one, compared byte by byte in the
// program's code page.
bool IsNewerBase(const QString &remoteBaseVersion, const QString &localBaseVersion);
// Only http and https addresses are followed.
bool IsFollowableAddress(const QString &address);
