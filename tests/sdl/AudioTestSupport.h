#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vozerore-audio-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

// An environment variable set (or unset, without a value) for the test's duration
// (SDL reads them when it starts).
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The loudest sample of a recording by SDL's disk driver (signed 16-bit, native order).
inline int PeakOfRecording(const std::filesystem::path& file)
{
    const std::vector<unsigned char> bytes = ReadBytes(file);
    int peak = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, &bytes[i], sizeof sample);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// Waits for something the sound system does on its own thread; false if it does not
// happen within the limit (a generous bound, not a measurement).
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs `action`, which must not wait on the FIFO `fifo`. When it still runs after
// `limit` it is freed (a writer opens the FIFO and goes at once) and false is returned.
inline bool FinishesWithoutWaitingOn(const std::filesystem::path& fifo, const std::function<void()>& action,
                                     std::chrono::milliseconds limit)
{
    // The action runs on a thread SDL did not make: what SDL keeps for the thread (its
    // error text) is handed back before the thread ends.
    std::future<void> done = std::async(std::launch::async, [&action] {
        action();
        SDL_TLSCleanup();
    });
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        close(writer);
    done.wait();
    return false;
}

// Everything written to the standard error stream (also by libraries) while it lives
// goes to a file instead; Text() gives it back.
class StderrCapture {
public:
    explicit StderrCapture(std::filesystem::path file) : file_(std::move(file))
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int capture = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saved_ >= 0 && capture >= 0)
            dup2(capture, STDERR_FILENO);
        if (capture >= 0)
            close(capture);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text()
    {
        Restore();
        const std::vector<unsigned char> bytes = ReadBytes(file_);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

// A very short piece: one piano note of a quarter second at 120 bpm, then the end.
inline std::vector<unsigned char> ShortPiece()
{
    const std::vector<unsigned char> events = {
        0x00, 0xC0, 0x00,              // piano
        0x00, 0x90, 60, 110,           // C4 on
        0x83, 0x60, 0x80, 60, 0,       // 480 ticks later: off
        0x00, 0xFF, 0x2F, 0x00,        // end of track
    };
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0,  // 960 per quarter
                                       'M', 'T', 'r', 'k'};
    const auto length = static_cast<std::uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(length >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}
