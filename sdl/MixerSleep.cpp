#include "sdl/MixerSleep.h"

#include <utility>

#include <SDL.h>
#include <pthread.h>

MixerSleep::MixerSleep(std::uint32_t device, std::function<bool()> sounding)
    : device_(device), sounding_(std::move(sounding)), thread_([this] { Run(); })
{
}

MixerSleep::~MixerSleep() { Stop(); }

void MixerSleep::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MixerSleep::SilenceMayHaveBegun()
{
    {
        const std::lock_guard lock(mutex_);
        lookAgain_ = true;
    }
    changed_.notify_all();
}

bool MixerSleep::Asleep() const
{
    const std::lock_guard lock(mutex_);
    return asleep_;
}

void MixerSleep::Enter()
{
    std::unique_lock lock(mutex_);
    ++awake_;
    if (!asleep_)
        return;
    wokenForCall_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !asleep_; });
}

// A call that only woke the device (a look at what plays) lets it sleep again; one
// that stopped a sound is told by the mixer's callbacks.
void MixerSleep::Leave()
{
    {
        const std::lock_guard lock(mutex_);
        if (--awake_ > 0)
            return;
        if (wokenForCall_) {
            wokenForCall_ = false;
            lookAgain_ = true;
        }
        if (!lookAgain_)
            return;
    }
    changed_.notify_all();
}

// The lock order is always the device's lock before ours: the mixer calls back with
// the device locked, and nobody waits for the device while holding ours.
void MixerSleep::Run()
{
    pthread_setname_np(pthread_self(), "audio-sleep");  // as tools/measure.sh lists it
    // SDL keeps data of its own for every thread that calls it (its error text); a
    // thread SDL did not make must hand it back before it ends.
    struct SdlThreadData {
        SdlThreadData() = default;
        SdlThreadData(const SdlThreadData&) = delete;
        SdlThreadData& operator=(const SdlThreadData&) = delete;
        ~SdlThreadData() { SDL_TLSCleanup(); }
    } sdlThreadData;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (lookAgain_ && awake_ == 0); });
        if (stopping_)
            return;
        lookAgain_ = false;
        lock.unlock();
        SDL_LockAudioDevice(device_);  // waits for the mix under way, if any
        lock.lock();
        if (stopping_ || awake_ > 0 || sounding_()) {
            lookAgain_ = awake_ > 0;  // then once the calls are over
            SDL_UnlockAudioDevice(device_);
            continue;
        }
        asleep_ = true;
        changed_.wait(lock, [this] { return stopping_ || awake_ > 0; });
        SDL_UnlockAudioDevice(device_);
        asleep_ = false;
        changed_.notify_all();
    }
}

MixerSleep::Awake::Awake(MixerSleep* sleep) : sleep_(sleep)
{
    if (sleep_ != nullptr)
        sleep_->Enter();
}

MixerSleep::Awake::~Awake()
{
    if (sleep_ != nullptr)
        sleep_->Leave();
}

MixerSleep::Awake::Awake(Awake&& other) noexcept : sleep_(std::exchange(other.sleep_, nullptr)) {}
