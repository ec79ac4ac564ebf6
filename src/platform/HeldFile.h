#pragma once

#include <QByteArray>

// A plain file held open for reading and never read: while it is held, removing
// or replacing its name does not give its blocks back to the disk yet; that
// happens when the hold ends. Anything but a plain file (a pipe, a device, whose
// opening may have effects) is not opened, and the hold is then empty.
class HeldFile
{
public:
    explicit HeldFile(const QByteArray &encodedPath);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool holds() const { return m_fd >= 0; }
    // Tells the system that the pages it keeps of the file are not needed.
    void dropCachedPages();

private:
    int m_fd = -1;
};
