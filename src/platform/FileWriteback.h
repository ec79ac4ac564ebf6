#pragma once

class QFileDevice;

// Starts the system writing a file's written bytes to the disk without waiting
// for it, so that a later sync waits only for what is left. The file's buffer
// must have been flushed. Does nothing where the system offers no such call.
namespace FileWriteback {
void start(QFileDevice &file);
} // namespace FileWriteback
