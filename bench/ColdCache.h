#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Asks the kernel to forget a file's cached pages, so the next read of it goes to the disk.
inline void dropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}
