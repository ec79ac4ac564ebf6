#pragma once

#include <QByteArrayView>
#include <QString>

// Receives one HTTP transfer, block by block.
class DownloadSink
{
public:
    virtual ~DownloadSink() = default;
    // Polled between blocks and while the server is silent.
    virtual bool cancelled() const = 0;
    // The response has begun; totalLength is -1 when the server gives none. False
    // stops the transfer: as cancelled when *error stays empty, as failed otherwise.
    virtual bool begin(qint64 totalLength, QString *error) = 0;
    // One block; false (with *error) fails the transfer.
    virtual bool write(QByteArrayView block, QString *error) = 0;
};

enum class DownloadResult { Completed, Cancelled, Failed };

// Fetches an http or https address on the calling thread with Qt Network, handing
// the body to the sink in blocks of blockSize bytes. The bytes arrive as the server
// sent them (no content decoding). Redirects are followed only to http and https
// and never from https to http. A server error status (400 and above), a broken
// connection and 30 s without data are failures; *error then holds the message
// for the user.
DownloadResult HttpDownload(const QString &address, int blockSize, DownloadSink &sink, QString *error);
