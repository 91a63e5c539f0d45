#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

// Files from the disk that the game did not just make itself are opened only when
// they are regular files: the open never waits (a FIFO without a writer would wait
// for ever, a device might never end), and what is read is bounded.

struct CloseStdioFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, CloseStdioFile>;

// The file opened for reading when it is a regular file of at most `maxSize` bytes;
// nothing else (a FIFO, a folder, a device, a missing file, one too large).
StdioFile OpenRegularFile(const std::filesystem::path& file, std::uintmax_t maxSize);

enum class ReadOutcome { Read, TooLarge, Unreadable };

// Reads a regular file whole into `bytes`; one larger than `maxSize` is not read
// (TooLarge), and anything but a regular file is Unreadable, as is a file that
// changes its size while it is read. `bytes` is empty unless the outcome is Read.
ReadOutcome ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxSize,
                            std::vector<std::uint8_t>& bytes);
