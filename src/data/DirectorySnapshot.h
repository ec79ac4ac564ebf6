#pragma once

#include "DirectoryRows.h"

#include <QString>

// A reading of the directory file for a program that only shows it (the web
// server): the file is opened read-only, never created, never locked for longer
// than the reading, and closed at once, so the desktop program that owns the
// file is not kept out of it. While that program holds the file for itself the
// reading says so (Busy) and the caller keeps what it has.
class DirectorySnapshot
{
public:
    enum class Result {
        Read,          // rows holds the whole table ZARNE
        Busy,          // another program holds the file for itself: try again later
        Missing,       // no such file
        NotADirectory, // not a database, or no table ZARNE of 13 columns
        Failed         // any other error of the file (see error)
    };
    // Waits this long for a program that only reads the file for a moment.
    static constexpr int BusyWaitMs = 100;

    // Reads the file into rows (dropped on anything but Read). error gets a short
    // text of what failed, for the server's log.
    static Result read(const QString &file, DirectoryRows &rows, QString *error = nullptr);
};
