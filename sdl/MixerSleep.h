#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Lets the mixer's sound device sleep while nothing sounds.
//
// SDL's audio thread mixes a buffer every 23 ms as long as the device is open, also
// while it is paused (it then writes silence), so an idle game would wake 44 times a
// second. Instead, while no effect and no music plays, a thread of ours holds the
// device's lock: the audio thread waits on it before its next mix and wakes nobody.
// Everything that calls into the mixer keeps the device awake for the length of the
// call (an Awake object); the first one wakes the device, and once the last is gone
// and nothing sounds any more, it falls asleep again.
//
// The mixer's callbacks (an effect or the music has ended or was stopped) only say
// that silence may have begun; they never wait, so they cannot deadlock with the
// audio thread. A call on a device that is awake anyway costs no thread a wake-up.
class MixerSleep {
public:
    // `device` is the SDL audio device of the mixer; `sounding` tells whether anything
    // plays (called with the device locked).
    MixerSleep(std::uint32_t device, std::function<bool()> sounding);
    ~MixerSleep();
    MixerSleep(const MixerSleep&) = delete;
    MixerSleep& operator=(const MixerSleep&) = delete;

    // Keeps the device awake while it lives.
    class [[nodiscard]] Awake {
    public:
        Awake() = default;
        explicit Awake(MixerSleep* sleep);
        ~Awake();
        Awake(Awake&& other) noexcept;
        Awake(const Awake&) = delete;
        Awake& operator=(const Awake&) = delete;
        Awake& operator=(Awake&&) = delete;

    private:
        MixerSleep* sleep_ = nullptr;
    };
    Awake KeepAwake() { return Awake(this); }

    // Something may have stopped sounding: look again once nobody keeps the device
    // awake. Never waits; safe from the mixer's callbacks.
    void SilenceMayHaveBegun();

    // The device sleeps now.
    bool Asleep() const;

    // Wakes the device for good and ends the thread (also done on destruction).
    void Stop();

private:
    void Run();
    void Enter();
    void Leave();

    std::uint32_t device_;
    std::function<bool()> sounding_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int awake_ = 0;             // Awake objects alive
    bool lookAgain_ = true;     // silence may have begun
    bool asleep_ = false;       // our thread holds the device's lock
    bool wokenForCall_ = false; // an Awake woke the device, which may sleep again after it
    bool stopping_ = false;
    std::thread thread_;        // last: started when everything else is ready
};
