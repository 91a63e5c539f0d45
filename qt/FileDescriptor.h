/*
 * Owns a system file descriptor and closes it on destruction; it can be moved from but not copied
 * or assigned, and a moved-from object holds −1 and closes nothing.
 */
#pragma once

#include <unistd.h>

#include <utility>

// An open file of the system, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};
