/*
 * Opens a path only after fstat on the already opened descriptor shows a regular file, so the
 * check and the read concern the same file. Both entry points share OpenIfRegular: OpenRegularFile
 * hands out the stream, and ReadRegularFile reads it whole and compares the count with fstat's
 * size.
 */
#include "sdl/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open descriptor of a regular file and its size; -1 for anything else.
int OpenIfRegular(const std::filesystem::path& file, std::uintmax_t& size)
{
    // O_NONBLOCK keeps the open itself from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uintmax_t>(info.st_size);
    return fd;
}

}  // namespace

StdioFile OpenRegularFile(const std::filesystem::path& file, std::uintmax_t maxSize)
{
    std::uintmax_t size = 0;
    const int fd = OpenIfRegular(file, size);
    if (fd < 0)
        return nullptr;
    if (size > maxSize) {
        ::close(fd);
        return nullptr;
    }
    StdioFile stream(::fdopen(fd, "rb"));
    if (!stream)
        ::close(fd);
    return stream;
}

ReadOutcome ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxSize,
                            std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::uintmax_t size = 0;
    const int fd = OpenIfRegular(file, size);
    if (fd < 0)
        return ReadOutcome::Unreadable;
    const StdioFile stream(::fdopen(fd, "rb"));
    if (!stream) {
        ::close(fd);
        return ReadOutcome::Unreadable;
    }
    if (size > maxSize)
        return ReadOutcome::TooLarge;
    // One byte more than the file should hold tells a file that grew meanwhile.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream.get());
    // Asking for one byte past the size catches both changes: with 10 bytes expected, 11 are
    // asked, so a grown file returns 11 and a shrunk one fewer.
    if (std::ferror(stream.get()) != 0 || got != size) {
        bytes.clear();
        return ReadOutcome::Unreadable;
    }
    bytes.resize(got);
    return ReadOutcome::Read;
}
