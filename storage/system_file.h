#pragma once

#include "stored_file.h"

#include <unistd.h>

// What the storage files share of the system's file calls: how a failing call is put into
// words, an open descriptor that closes itself, and a write that goes on until all is written.
namespace mbp {

// Why a call failed, from its errno: the error a message can name and the system's own text.
FileStatus failure(int errnum);
FileStatus failure(FileError error);

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failure of the close itself can be reported.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Writes all of data, however many calls that takes; false with errno on a failure.
bool writeAll(int fd, const char *data, qsizetype size);

} // namespace mbp
