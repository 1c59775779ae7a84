#pragma once

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace platform {

// Writes all of `data` to `fd`, going on after interruptions; stops at the
// first error. Plain system calls only: safe in a signal handler and between
// fork and exec.
inline void writeAllToFd(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace platform
