#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "net/RollbackSession.h"
#include "net/UdpRelay.h"
#include "tests/net/ToyGame.h"

// Two rollback sessions of the toy game joined by a simulated network in memory (no
// sockets): input packets suffer delay, jitter, loss, duplication and reordering as the
// relay deals them; the other packets are delivered once and in order, as ENet's
// reliable channel does. Everything is drawn from the seed, so a run repeats exactly.
namespace nettest {

using net::Milliseconds;
using ToySession = net::RollbackSession<ToyGame>;

class MemoryLink {
public:
    explicit MemoryLink(net::NetConditions conditions) : conditions_(conditions), random_(conditions.seed) {}

    void Send(const net::Packet& packet, Milliseconds now)
    {
        if (cut_)
            return;
        Milliseconds due = now + conditions_.delayMs + Draw(conditions_.jitterMs);
        if (!std::holds_alternative<net::Input>(packet)) {
            due = std::max(due, lastReliableDue_);  // in order, never lost
            lastReliableDue_ = due;
            Queue(due, packet);
            return;
        }
        if (Chance(conditions_.drop))
            return;
        if (Chance(conditions_.reorder))
            due += 40;
        Queue(due, packet);
        if (Chance(conditions_.duplicate))
            Queue(due + Draw(conditions_.jitterMs), packet);
    }

    std::vector<net::Packet> Deliver(Milliseconds now)
    {
        std::vector<net::Packet> due;
        while (!queue_.empty() && queue_.begin()->first.first <= now) {
            due.push_back(queue_.begin()->second);
            queue_.erase(queue_.begin());
        }
        return due;
    }

    void Cut()
    {
        cut_ = true;
        queue_.clear();
    }

private:
    Milliseconds Draw(Milliseconds upTo)
    {
        return upTo > 0 ? std::uniform_int_distribution<Milliseconds>(0, upTo)(random_) : 0;
    }
    bool Chance(double probability)
    {
        return probability > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < probability;
    }
    void Queue(Milliseconds due, const net::Packet& packet) { queue_.emplace(std::make_pair(due, order_++), packet); }

    net::NetConditions conditions_;
    std::mt19937_64 random_;
    std::multimap<std::pair<Milliseconds, std::uint64_t>, net::Packet> queue_;
    std::uint64_t order_ = 0;
    Milliseconds lastReliableDue_ = 0;
    bool cut_ = false;
};

// One side: its session, its player's script and what its presenter was given.
struct DuelSide {
    DuelSide(int side, Milliseconds tickMs, Milliseconds now, std::uint64_t playerSeed)
        : session(ToyGame{}, ToyGame::State{}, net::SessionConfig{side, tickMs}, now), seed(playerSeed)
    {
    }
    ToySession session;
    std::uint64_t seed;
    std::vector<ToyGame::Events> presented;  // per tick run, its events as first shown
    std::uint64_t redraws = 0;
    std::uint64_t refused = 0;  // fair packets the session called bad: always 0
};

// Runs both sides on a millisecond clock until each has run `ticks` ticks and
// confirmed them, one of them stops, or the time runs out.
class Duel {
public:
    Duel(net::NetConditions conditions, Milliseconds tickMs, std::uint32_t ticks)
        : ticks_(ticks), links_{MemoryLink(conditions), MemoryLink([&] {
                                    auto back = conditions;
                                    back.seed = conditions.seed * 31 + 7;
                                    return back;
                                }())},
          sides_{DuelSide(0, tickMs, 0, conditions.seed * 2 + 1), DuelSide(1, tickMs, 0, conditions.seed * 2 + 2)}
    {
    }

    DuelSide& host() { return sides_[0]; }
    DuelSide& guest() { return sides_[1]; }
    MemoryLink& link(int from) { return links_[from]; }
    Milliseconds now() const { return now_; }

    // A side that holds back its start (the later of two machines to begin).
    void HoldBack(int side, Milliseconds until) { heldUntil_[side] = until; }

    void Step()
    {
        ++now_;
        for (int side = 0; side < 2; ++side) {
            if (now_ < heldUntil_[side])
                continue;
            ToySession& session = sides_[side].session;
            for (const net::Packet& packet : links_[1 - side].Deliver(now_))
                if (!session.Receive(packet, now_))
                    ++sides_[side].refused;
            session.Poll(now_);
            while (session.tick() < ticks_ && session.TickDue(now_)) {
                ToyGame::Events events;
                session.RunTick(ToyPlayerSlots(sides_[side].seed, session.tick()), now_, events);
                sides_[side].presented.push_back(events);
            }
            if (session.TakeRedraw())
                ++sides_[side].redraws;
            for (const net::Packet& packet : session.TakeOutgoing())
                links_[side].Send(packet, now_);
        }
    }

    bool Finished() const
    {
        for (const DuelSide& side : sides_) {
            if (side.session.status() != net::SessionStatus::Running)
                return true;
            if (side.session.confirmedTicks() < ticks_)
                return false;
        }
        return true;
    }

    void Run(Milliseconds limit = 10'000'000)
    {
        while (!Finished() && now_ < limit)
            Step();
    }

    void RunFor(Milliseconds duration)
    {
        const Milliseconds end = now_ + duration;
        while (now_ < end)
            Step();
    }

private:
    std::uint32_t ticks_;
    MemoryLink links_[2];
    DuelSide sides_[2];
    Milliseconds heldUntil_[2] = {0, 0};
    Milliseconds now_ = 0;
};

}  // namespace nettest
