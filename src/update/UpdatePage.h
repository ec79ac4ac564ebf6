#pragma once

#include "UpdatePageData.h"

#include <QByteArrayView>
#include <QPointer>
#include <QString>
#include <QWidget>

// The update information page: four hidden form fields on the program's page
// announce the newest program version, the newest database version, that
// database's record count and the address of the zip archive holding it.

// The values of the last page read, kept for the rest of the run. The automatic
// check and a manual run never parse at the same time (UpdateCheck keeps one
// update operation at a time), so they need no lock.
struct UpdateState
{
    double remoteProgVersion = 0.0;
    QString remoteFileUrl;
    // What the download dialog read from the page.
    QString remoteBaseVersion;
    int remoteRecordCount = 0;
};
UpdateState &updateState();

// "1.tmp" in the program's folder: first the page, then the archive.
QString UpdateTempFile();

// Reads "1.tmp" and stores each value found; a value whose field is missing keeps
// what it had on entry. True for a valid page: all four fields found, a program
// version of at least 0, a base version, a record count above 0 and an archive
// address that is http or https. An unreadable file is reported in a box owned by
// boxOwner.
bool ParseUpdatePage(QString &baseVersion, int &recordCount, QString &fileUrl, double &progVersion,
                     const QPointer<QWidget> &boxOwner = {});
