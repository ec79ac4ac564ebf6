#pragma once

#include "platform/NetworkAccess.h"

#include <QString>

namespace UpdateLimits {
// The update page is small; the archive is bounded by what the unpacking accepts.
inline constexpr qint64 MaxPageBytes = qint64(1) << 20;
inline constexpr qint64 MaxArchiveBytes = qint64(1) << 30;
DownloadLimits page();
DownloadLimits archive();
// Tests shorten the overall time-outs (0 restores the defaults).
void setOverallTimeoutsForTests(int pageMs, int archiveMs);
} // namespace UpdateLimits

// Fetches an http or https address on the calling thread with Qt Network, handing
// the body to the sink in blocks of blockSize bytes. The bytes arrive as the server
// sent them (no content decoding). Redirects are followed only to http and https
// and never from https to http. A server error status (400 and above), a broken
// connection and 30 s without data are failures; *error then holds the message
// for the user. A declared length over limits.maxBytes is refused before the sink
// sees any of the body; more bytes than that, or a transfer that is not over
// within limits.overallTimeoutMs, ends it as OverLimit, with *error set too.
DownloadResult HttpDownload(const QString &address, int blockSize, const DownloadLimits &limits, DownloadSink &sink,
                            QString *error);
