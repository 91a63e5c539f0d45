#include "sdl/MusicStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sdl/RenderedMusic.h"

namespace {

constexpr std::uint64_t kBytesPerFrame = kRenderedChannels * 2;

// The callback shares position and state with the game only while this lives.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device)
    {
        if (device_ != 0)
            SDL_LockAudioDevice(device_);
    }
    ~DeviceLock()
    {
        if (device_ != 0)
            SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

MusicStream::MusicStream(StdioFile rendering) : file_(std::move(rendering))
{
    struct stat info {};
    if (file_ && ::fstat(fileno(file_.get()), &info) == 0 && static_cast<std::uint64_t>(info.st_size) > kRenderingHeaderSize)
        sampleBytes_ = (static_cast<std::uint64_t>(info.st_size) - kRenderingHeaderSize) / kBytesPerFrame * kBytesPerFrame;
    failed_ = sampleBytes_ == 0;
}

MusicStream::~MusicStream() { Stop(); }

bool MusicStream::Play()
{
    if (device_ == 0) {
        position_ = 0;
        failed_ = sampleBytes_ == 0;
        SDL_AudioSpec wanted{};
        wanted.freq = kRenderedRate;
        wanted.format = AUDIO_S16LSB;  // as rendered; SDL converts for a device that differs
        wanted.channels = kRenderedChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &MusicStream::Callback;
        wanted.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0)
            return false;  // a driver with one device only (SDL's dummy driver), or none free
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    const DeviceLock lock(device_);
    position_ = 0;
    failed_ = sampleBytes_ == 0;
    return true;
}

void MusicStream::Stop()
{
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);  // waits for a callback under way
    device_ = 0;
}

void MusicStream::Rewind()
{
    const DeviceLock lock(device_);
    position_ = 0;
}

bool MusicStream::IsPlaying() const
{
    const DeviceLock lock(device_);
    return device_ != 0 && !failed_;
}

void MusicStream::Fill(std::span<std::uint8_t> out)
{
    std::size_t filled = 0;
    while (filled < out.size() && !failed_) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - filled, sampleBytes_ - position_));
        const ssize_t got = ::pread(fileno(file_.get()), out.data() + filled, want,
                                    static_cast<off_t>(kRenderingHeaderSize + position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed_ = true;  // the file was cut short or cannot be read
            break;
        }
        filled += static_cast<std::size_t>(got);
        position_ += static_cast<std::uint64_t>(got);
        if (position_ == sampleBytes_)
            position_ = 0;  // the loop: the piece's start follows its end in the same buffer
    }
    if (filled < out.size())
        std::memset(out.data() + filled, 0, out.size() - filled);
}

void MusicStream::Callback(void* stream, std::uint8_t* out, int length)
{
    static_cast<MusicStream*>(stream)->Fill({out, static_cast<std::size_t>(length)});
}
