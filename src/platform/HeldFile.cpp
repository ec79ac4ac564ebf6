/*
 * Ties one read-only descriptor to the object's lifetime: the constructor opens it, the destructor
 * closes it, and m_fd stays -1 wherever nothing is held.
 */
#include "HeldFile.h"

#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

HeldFile::HeldFile(const QByteArray &encodedPath)
{
#ifdef Q_OS_LINUX
    struct stat st;
    if (::stat(encodedPath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // O_NONBLOCK keeps the open from hanging if a pipe took the name after the stat.
    m_fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // It may have been replaced by something else between the look and the open.
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
#else
    Q_UNUSED(encodedPath);
#endif
}

HeldFile::~HeldFile()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void HeldFile::dropCachedPages()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
}
