/*
 * Asks Linux to begin writeback from offset 0, where length 0 means through the file's end.
 */
#include "FileWriteback.h"

#include <QFileDevice>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace FileWriteback {

void start(QFileDevice &file)
{
#ifdef Q_OS_LINUX
    if (file.handle() >= 0)
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

} // namespace FileWriteback
