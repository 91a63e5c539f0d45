#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "rules/TickInput.h"
#include "net/Packets.h"

// One side of a net match: both boards are simulated here, the local player's slots
// apply at once, the remote player's are guessed (the last ones confirmed, repeated)
// until the real ones arrive; a wrong guess restores the snapshot of the first wrong
// tick and simulates forward again without reporting those ticks' events a second time.
//
// Window-free and thread-free: the caller gives the time (milliseconds on any clock
// that only goes forward), runs the ticks the session says are due, hands it the
// packets that arrive and sends the ones it queues.
//
// `Game` is any deterministic match:
//     typename Game::State   copyable, comparable with ==
//     typename Game::Events  default-constructible; what one tick did
//     static Events MutedEvents() (optional) a list that keeps nothing, for the ticks
//                                 simulated again
//     void Tick(State&, const TickInput&, Events&) const
//     std::uint64_t Hash(const State&) const
namespace net {

using Milliseconds = std::int64_t;

struct SessionConfig {
    int side = 0;                  // 0: the host, player 1 (slots 0-5); 1: the guest, player 2 (slots 6-11)
    Milliseconds tickMs = 150;     // the pace of the match
    std::uint32_t window = 8;      // unconfirmed ticks the local side may run ahead
    std::uint32_t hashEvery = 20;  // confirmed ticks between two hash exchanges
    Milliseconds lostAfterMs = 5000;  // silence after which the peer counts as gone
    // A match cut short ends in the replay at its last checkpoint: a multiple of the
    // hash interval, about this much play apart (the interval itself at least).
    Milliseconds checkpointMs = 3000;
};

enum class SessionStatus {
    Running,
    Desynced,  // the confirmed states differ; desyncTick() names the tick
    Lost,      // nothing heard from the peer for lostAfterMs
    PeerLeft,  // the peer said goodbye
};

// Confirmed ticks between two checkpoints of a session so configured (a multiple of the
// hash interval, about checkpointMs of play apart).
inline std::uint32_t CheckpointEvery(const SessionConfig& config)
{
    const Milliseconds interval = config.hashEvery * std::max<Milliseconds>(1, config.tickMs);
    return config.hashEvery * static_cast<std::uint32_t>(std::max<Milliseconds>(1, config.checkpointMs / interval));
}

// What a session has measured, for the benchmark and the connection label.
struct SessionCounters {
    std::uint64_t ticks = 0;           // ticks run for the first time
    std::uint64_t rollbacks = 0;       // restores of an earlier snapshot
    std::uint64_t resimulatedTicks = 0;
    std::uint32_t deepestRollback = 0; // ticks simulated again in the largest one
    std::uint64_t waits = 0;           // due ticks held back because the window was full
    std::uint64_t slowedTicks = 0;     // ticks stretched to let the peer catch up
};

// The event list a tick simulated again is handed: nobody sees its events, so a game
// that can mute its list gives a muted one and the tick does not even collect them.
template <class Game>
typename Game::Events MutedEvents()
{
    if constexpr (requires { { Game::MutedEvents() } -> std::same_as<typename Game::Events>; })
        return Game::MutedEvents();
    else
        return typename Game::Events{};
}

// One tick simulated again after a rollback, as the session runs it: with a muted
// event list.
template <class Game>
void SimulateAgain(const Game& game, typename Game::State& state, const TickInput& input)
{
    typename Game::Events muted = MutedEvents<Game>();
    game.Tick(state, input, muted);
}

template <class Game>
class RollbackSession {
public:
    using State = typename Game::State;
    using Events = typename Game::Events;

    RollbackSession(Game game, State start, SessionConfig config, Milliseconds now)
        : game_(std::move(game)), config_(config), first_(start), state_(std::move(start)), nextTickAt_(now),
          lastHeard_(now), lastSent_(now)
    {
        snapshots_.push_back(state_);
    }

    // --- running ---------------------------------------------------------------

    // Whether a tick may run now: it is due by the clock, the match goes on, it is not
    // paused there, and the local side is not a whole window ahead of the peer's slots.
    bool TickDue(Milliseconds now)
    {
        if (status_ != SessionStatus::Running || PausedHere() || now < nextTickAt_)
            return false;
        if (currentTick_ >= remoteKnown_ + config_.window) {
            if (!waiting_)
                ++counters_.waits;
            waiting_ = true;
            return false;
        }
        waiting_ = false;
        return true;
    }

    // Runs the next tick with the local player's six slot bits; the tick's events go to
    // `events` (the presenter plays and draws them). Call only when TickDue said so.
    void RunTick(std::uint8_t localSlots, Milliseconds now, Events& events)
    {
        localSlots &= kPlayerSlotBits;
        const std::uint32_t tick = currentTick_;
        local_.push_back(localSlots);
        const std::uint8_t remote = tick < remoteKnown_ ? remote_[tick] : Prediction();
        used_.push_back(remote);
        game_.Tick(state_, Combine(localSlots, remote), events);
        ++currentTick_;
        ++counters_.ticks;
        snapshots_.push_back(state_);

        // Keep the pace; a side ahead of the peer stretches its tick a little, and one
        // that fell far behind (a wait, a slow machine) does not rush to make up for it.
        if (now - nextTickAt_ > config_.tickMs)
            nextTickAt_ = now;
        nextTickAt_ += config_.tickMs;
        if (FramesAhead() >= 1) {
            nextTickAt_ += std::max<Milliseconds>(1, config_.tickMs / 16);
            ++counters_.slowedTicks;
        }

        AdvanceConfirmed();
        QueueInput(now);
    }

    // Hands over a packet from the peer. False when it does not fit the match (ticks
    // outside the window, a rewritten past, a hash for a tick that never comes): the
    // caller counts it as bad. A packet that fits but is old or repeated is true.
    bool Receive(const Packet& packet, Milliseconds now)
    {
        if (status_ != SessionStatus::Running)
            return true;
        lastHeard_ = now;
        if (const auto* input = std::get_if<Input>(&packet))
            return ReceiveInput(*input);
        if (const auto* hash = std::get_if<Hash>(&packet))
            return ReceiveHash(*hash);
        if (const auto* pause = std::get_if<Pause>(&packet))
            return ReceivePause(*pause);
        if (const auto* resume = std::get_if<Resume>(&packet)) {
            if (resume->tick > currentTick_ + config_.window)
                return false;
            pauseTarget_.reset();
            return true;
        }
        if (std::holds_alternative<Bye>(packet)) {
            status_ = SessionStatus::PeerLeft;
            return true;
        }
        return false;  // the handshake's kinds have no place in a running match
    }

    // Time passing without ticks: notices a silent peer, and repeats the unconfirmed
    // slots now and then (while waiting or paused) so a lost packet does not stall both.
    void Poll(Milliseconds now)
    {
        if (status_ != SessionStatus::Running)
            return;
        if (now - lastHeard_ > config_.lostAfterMs) {
            status_ = SessionStatus::Lost;
            return;
        }
        if (now - lastSent_ >= config_.tickMs)
            QueueInput(now);
    }

    // The local player pauses (F9): both sides stop once they have run the same ticks.
    void RequestPause()
    {
        if (status_ != SessionStatus::Running)
            return;
        pauseTarget_ = std::max(pauseTarget_.value_or(0), currentTick_);
        pausedBy_ = config_.side;
        outgoing_.emplace_back(std::in_place_type<Pause>, Pause{*pauseTarget_, static_cast<std::uint8_t>(config_.side)});
    }

    void RequestResume(Milliseconds now)
    {
        if (status_ != SessionStatus::Running || !pauseTarget_)
            return;
        outgoing_.emplace_back(std::in_place_type<Resume>, Resume{currentTick_, static_cast<std::uint8_t>(config_.side)});
        pauseTarget_.reset();
        nextTickAt_ = now;
    }

    // The transport gave up on the peer (its own timeout, or a disconnection).
    void ConnectionLost()
    {
        if (status_ == SessionStatus::Running)
            status_ = SessionStatus::Lost;
    }

    // Leaving on purpose: the peer is told.
    void Leave()
    {
        if (status_ == SessionStatus::Running)
            outgoing_.emplace_back(std::in_place_type<Bye>);
        status_ = SessionStatus::PeerLeft;
    }

    // The packets to send, oldest first (input packets go unreliably, the rest reliably).
    std::vector<Packet> TakeOutgoing() { return std::exchange(outgoing_, {}); }

    // True once after a rollback changed the present state: the presenter draws the
    // whole match again from state(). A rollback that ends where the guess did asks
    // for nothing.
    bool TakeRedraw() { return std::exchange(redraw_, false); }

    // For tests: the hash this side reports for `tick` is falsified, as a fault would.
    void CorruptHashForTest(std::uint32_t tick) { corruptHashTick_ = tick; }

    // --- reading ---------------------------------------------------------------

    const State& state() const { return state_; }
    SessionStatus status() const { return status_; }
    std::uint32_t tick() const { return currentTick_; }
    std::uint32_t confirmedTicks() const { return confirmed_; }
    // How many of this side's ticks the peer holds (as it last told).
    std::uint32_t peerHolds() const { return peerAck_; }
    // Confirmed ticks between two checkpoints.
    std::uint32_t checkpointEvery() const { return CheckpointEvery(config_); }
    // The last checkpoint this side has confirmed: where the replay of a match cut short
    // ends. At a lost connection the two sides' confirmed ticks often differ by a tick
    // or a few (each has what the other sent last); their checkpoints differ only when
    // one falls between the two.
    std::uint32_t checkpointTicks() const { return confirmed_ - confirmed_ % checkpointEvery(); }
    std::optional<std::uint32_t> desyncTick() const { return desyncTick_; }
    bool paused() const { return PausedHere(); }
    bool pausing() const { return pauseTarget_.has_value(); }
    int pausedBy() const { return pausedBy_; }
    bool waiting() const { return waiting_; }
    const SessionCounters& counters() const { return counters_; }

    // The state after the confirmed ticks (both players' real slots).
    const State& confirmedState() const { return snapshots_.front(); }

    // Both players' real slots of every confirmed tick, for the replay.
    std::vector<TickInput> ConfirmedInputs() const { return InputsUpTo(confirmed_); }
    // … of one confirmed tick (below confirmedTicks()).
    TickInput ConfirmedInputAt(std::uint32_t tick) const { return Combine(local_.at(tick), remote_.at(tick)); }
    // … up to the last checkpoint, and the state they give (run again from the first
    // state, the events thrown away).
    std::vector<TickInput> CheckpointInputs() const { return InputsUpTo(checkpointTicks()); }
    State CheckpointState() const
    {
        State state = first_;
        for (const TickInput& input : CheckpointInputs())
            SimulateAgain(game_, state, input);
        return state;
    }

private:
    std::vector<TickInput> InputsUpTo(std::uint32_t ticks) const
    {
        std::vector<TickInput> inputs;
        inputs.reserve(ticks);
        for (std::uint32_t tick = 0; tick < ticks; ++tick)
            inputs.push_back(Combine(local_[tick], remote_[tick]));
        return inputs;
    }

    bool PausedHere() const { return pauseTarget_ && currentTick_ >= *pauseTarget_; }

    std::uint8_t Prediction() const { return remoteKnown_ == 0 ? 0 : remote_[remoteKnown_ - 1]; }

    TickInput Combine(std::uint8_t local, std::uint8_t remote) const
    {
        const std::uint8_t first = config_.side == 0 ? local : remote;
        const std::uint8_t second = config_.side == 0 ? remote : local;
        return TickInput{static_cast<std::uint16_t>(first | second << 6)};
    }

    // How many ticks this side runs ahead of the peer: half the difference of the two
    // sides' own views (each view is late by the same transit time, which cancels).
    int FramesAhead() const
    {
        if (!heardInput_)
            return 0;
        const std::int64_t localAdvantage = static_cast<std::int64_t>(currentTick_) - peerTick_;
        return static_cast<int>((localAdvantage - peerAdvantage_) / 2);
    }

    void QueueInput(Milliseconds now)
    {
        Input input;
        input.firstTick = std::min(peerAck_, currentTick_);
        const std::uint32_t count =
            std::min<std::uint32_t>(currentTick_ - input.firstTick, kMaxInputSlotsPerPacket);
        input.keySlots.assign(local_.begin() + input.firstTick, local_.begin() + input.firstTick + count);
        input.ack = remoteKnown_;
        input.senderTick = currentTick_;
        const std::int64_t advantage = static_cast<std::int64_t>(currentTick_) - peerTick_;
        input.advantage = static_cast<std::int8_t>(std::clamp<std::int64_t>(advantage, -100, 100));
        outgoing_.emplace_back(std::in_place_type<Input>, std::move(input));
        lastSent_ = now;
    }

    bool ReceiveInput(const Input& input)
    {
        const std::uint32_t end = input.firstTick + static_cast<std::uint32_t>(input.keySlots.size());
        // The peer can be at most a window ahead of the slots it has from us, and can
        // neither acknowledge ticks not yet sent nor leave a gap before its slots.
        if (input.senderTick > currentTick_ + config_.window || input.ack > currentTick_ ||
            input.firstTick > remoteKnown_)
            return false;
        for (std::uint32_t tick = input.firstTick; tick < std::min(end, remoteKnown_); ++tick)
            if (remote_[tick] != input.keySlots[tick - input.firstTick])
                return false;

        heardInput_ = true;
        peerAck_ = std::max(peerAck_, input.ack);
        if (input.senderTick >= peerTick_) {
            peerTick_ = input.senderTick;
            peerAdvantage_ = input.advantage;
        }
        if (end <= remoteKnown_)
            return true;

        std::optional<std::uint32_t> firstWrong;
        for (std::uint32_t tick = remoteKnown_; tick < end; ++tick) {
            const std::uint8_t arrived = input.keySlots[tick - input.firstTick];
            remote_.push_back(arrived);
            if (!firstWrong && tick < currentTick_ && used_[tick] != arrived)
                firstWrong = tick;
        }
        remoteKnown_ = end;
        if (firstWrong)
            Rollback(*firstWrong);
        AdvanceConfirmed();
        return true;
    }

    // Goes back to the state before `from` and runs the ticks up to the present again
    // with the slots known now; their events are thrown away.
    void Rollback(std::uint32_t from)
    {
        const std::uint32_t depth = currentTick_ - from;
        const State before = state_;
        ++counters_.rollbacks;
        counters_.resimulatedTicks += depth;
        counters_.deepestRollback = std::max(counters_.deepestRollback, depth);
        state_ = snapshots_[from - confirmed_];
        snapshots_.resize(from - confirmed_ + 1);
        for (std::uint32_t tick = from; tick < currentTick_; ++tick) {
            const std::uint8_t remote = tick < remoteKnown_ ? remote_[tick] : Prediction();
            used_[tick] = remote;
            SimulateAgain(game_, state_, Combine(local_[tick], remote));
            snapshots_.push_back(state_);
        }
        // A wrong guess about slots the game did not read (in the ending, or after the
        // match is decided) leaves the present as it was: nothing is drawn again, so what
        // the screen shows there (the result) stays.
        if (!(state_ == before))
            redraw_ = true;
    }

    // Moves the confirmed mark to the ticks both sides' real slots have reached, hashes
    // the states the exchange asks for and lets go of the snapshots before the mark.
    void AdvanceConfirmed()
    {
        const std::uint32_t confirmed = std::min(remoteKnown_, currentTick_);
        for (std::uint32_t tick = confirmed_ + 1; tick <= confirmed; ++tick) {
            if (tick % config_.hashEvery != 0)
                continue;
            std::uint64_t hash = game_.Hash(snapshots_[tick - confirmed_]);
            if (corruptHashTick_ == tick)
                hash ^= 1;
            outgoing_.emplace_back(std::in_place_type<Hash>, Hash{tick, hash});
            ownHashes_.push_back({tick, hash});
            if (ownHashes_.size() > 4)
                ownHashes_.pop_front();
            if (peerHash_ && peerHash_->tick == tick) {
                CompareHash(*peerHash_);
                peerHash_.reset();
            }
        }
        while (confirmed_ < confirmed) {
            snapshots_.pop_front();
            ++confirmed_;
        }
    }

    bool ReceiveHash(const Hash& hash)
    {
        // The peer confirms only ticks it has our slots for.
        if (hash.tick == 0 || hash.tick % config_.hashEvery != 0 || hash.tick > currentTick_)
            return false;
        if (hash.tick > confirmed_) {
            peerHash_ = hash;  // ours comes when this side confirms that tick
            return true;
        }
        CompareHash(hash);
        return true;
    }

    void CompareHash(const Hash& peer)
    {
        for (const Hash& own : ownHashes_)
            if (own.tick == peer.tick && own.value != peer.value) {
                status_ = SessionStatus::Desynced;
                desyncTick_ = peer.tick;
            }
    }

    bool ReceivePause(const Pause& pause)
    {
        if (pause.tick > currentTick_ + config_.window)
            return false;
        const std::uint32_t target = std::max({pauseTarget_.value_or(0), pause.tick, currentTick_});
        if (!pauseTarget_)
            pausedBy_ = pause.who;
        pauseTarget_ = target;
        // Tell the peer when this side has already run further than it asked: both
        // then stop at the later tick.
        if (target != pause.tick)
            outgoing_.emplace_back(std::in_place_type<Pause>, Pause{target, pause.who});
        return true;
    }

    Game game_;
    SessionConfig config_;
    State first_;  // before tick 0
    State state_;
    SessionStatus status_ = SessionStatus::Running;
    SessionCounters counters_;

    std::uint32_t currentTick_ = 0;  // ticks run
    std::uint32_t confirmed_ = 0;    // ticks run with both players' real slots
    std::uint32_t remoteKnown_ = 0;  // peer ticks held without a gap
    std::uint32_t peerAck_ = 0;      // our ticks the peer holds without a gap
    std::uint32_t peerTick_ = 0;     // the latest tick the peer reported being at
    int peerAdvantage_ = 0;

    std::vector<std::uint8_t> local_;   // per tick, the local player's slots
    std::vector<std::uint8_t> remote_;  // per tick, the peer's real slots (remoteKnown_ of them)
    std::vector<std::uint8_t> used_;    // per tick, the peer slots the simulation used
    std::deque<State> snapshots_;       // the states before ticks confirmed_ … currentTick_

    std::deque<Hash> ownHashes_;
    std::optional<Hash> peerHash_;
    std::optional<std::uint32_t> corruptHashTick_;
    std::optional<std::uint32_t> desyncTick_;

    std::optional<std::uint32_t> pauseTarget_;
    int pausedBy_ = 0;

    Milliseconds nextTickAt_;
    Milliseconds lastHeard_;
    Milliseconds lastSent_;
    bool waiting_ = false;
    bool heardInput_ = false;
    bool redraw_ = false;
    std::vector<Packet> outgoing_;
};

}  // namespace net
