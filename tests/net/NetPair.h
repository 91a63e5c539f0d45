#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/NetPeer.h"
#include "net/UdpRelay.h"
#include "tests/net/ToyGame.h"

// Two machines of a net match in one process, on loopback only: a host and a guest
// talking through ENet, the guest's traffic passing the relay that plays the network.
// Time is a millisecond counter the pair drives (the sessions, the relay's delays, the
// five seconds of silence and ENet's own clock run on it), so a slow network costs no
// real waiting. The game is the small toy game by default; a test of the real match
// gives its own factory, players and end.
namespace nettest {

template <class Game>
struct BasicNetSide {
    using Peer = net::NetPeer<Game>;
    using Session = net::RollbackSession<Game>;
    int side = 0;
    std::uint64_t seed = 0;
    std::unique_ptr<Peer> peer;
    std::optional<net::RefuseReason> refused;       // guest: told no by the host
    std::vector<net::RefuseReason> refusedGuests;  // host: the guests it told no
    bool joined = false;
    bool disconnected = false;
    bool tooManyBadPackets = false;
    bool noAnswer = false;
    std::uint64_t presentedEvents = 0;

    net::Transport* transport() { return peer ? &peer->transport() : nullptr; }
    Session* session() { return peer ? peer->session() : nullptr; }
};

// What a pair plays: the match each side starts from the host's settings, the slots a
// side's player presses before a tick, what is counted of the events presented, and
// when a side is done (by default: the pair's ticks confirmed).
template <class Game>
struct NetGamePlan {
    using Side = BasicNetSide<Game>;
    typename net::NetPeer<Game>::MatchFactory factory;
    std::function<std::uint8_t(Side& side, std::uint32_t tick)> slots;
    std::function<std::uint64_t(const typename Game::Events& events)> countEvents;
    std::function<bool(const typename Side::Session& session)> done;
    net::MatchSettings settings;
};

inline NetGamePlan<ToyGame> ToyPlan()
{
    NetGamePlan<ToyGame> plan;
    plan.factory = [](const net::MatchSettings&) { return std::pair<ToyGame, ToyGame::State>{}; };
    plan.slots = [](BasicNetSide<ToyGame>& side, std::uint32_t tick) { return ToyPlayerSlots(side.seed, tick); };
    plan.countEvents = [](const ToyGame::Events& events) { return events.scored.size(); };
    return plan;
}

template <class Game>
class BasicNetPair {
public:
    using NetSide = BasicNetSide<Game>;
    using Session = typename NetSide::Session;
    using Peer = typename NetSide::Peer;

    // The code is stretched cheaply here (many pairs are made); one test of the
    // handshake keeps the game's own cost.
    static net::TransportOptions Options(const std::string& code = "K7Q2")
    {
        net::TransportOptions options;
        options.game = {2, 52};
        options.code = code;
        options.stretch = kQuickStretch;
        return options;
    }
    static constexpr net::StretchCost kQuickStretch{1, 64};

    BasicNetPair(net::NetConditions conditions, std::uint32_t ticks, net::TransportOptions hostOptions = Options(),
                 net::TransportOptions guestOptions = Options(), net::Milliseconds tickMs = 150,
                 NetGamePlan<Game> plan = ToyPlan())
        : ticks_(ticks), tickMs_(tickMs), plan_(std::move(plan))
    {
        host_.side = 0;
        host_.seed = conditions.seed * 2 + 1;
        guest_.side = 1;
        guest_.seed = conditions.seed * 2 + 2;
        net::Transport::SetClockForTest(static_cast<std::uint32_t>(kEnetEpoch));
        auto hostTransport = net::Transport::Host("127.0.0.1", 0, hostOptions, error);
        if (!hostTransport)
            return;
        relay_ = std::make_unique<net::UdpRelay>(hostTransport->port(), conditions, error);
        host_.peer = std::make_unique<Peer>(std::move(hostTransport), true, plan_.factory);
        if (!relay_->valid())
            return;
        auto guestTransport = net::Transport::Join("127.0.0.1", relay_->port(), guestOptions, error);
        if (guestTransport)
            guest_.peer = std::make_unique<Peer>(std::move(guestTransport), false, plan_.factory);
    }

    bool ready() const { return host_.peer && relay_ && relay_->valid() && guest_.peer; }
    std::string error;
    // Real time spent serving the host's side (for measurements).
    std::chrono::steady_clock::duration hostTime{};

    NetSide& host() { return host_; }
    NetSide& guest() { return guest_; }
    net::UdpRelay& relay() { return *relay_; }
    net::Milliseconds now() const { return now_; }

    void Step()
    {
        ++now_;
        net::Transport::SetClockForTest(static_cast<std::uint32_t>(kEnetEpoch + now_));
        relay_->Pump(now_);
        const auto start = std::chrono::steady_clock::now();
        Serve(host_);
        hostTime += std::chrono::steady_clock::now() - start;
        Serve(guest_);
    }

    bool Finished()
    {
        if (!host_.refusedGuests.empty() && guest_.refused)
            return true;
        for (NetSide* side : {&host_, &guest_}) {
            const Session* session = side->session();
            if (!session)
                return false;
            if (session->status() != net::SessionStatus::Running)
                return true;
            if (plan_.done ? !plan_.done(*session) : session->confirmedTicks() < ticks_)
                return false;
        }
        return true;
    }

    void Run(net::Milliseconds limit)
    {
        const net::Milliseconds end = now_ + limit;
        while (!Finished() && now_ < end)
            Step();
    }

    void RunFor(net::Milliseconds duration)
    {
        const net::Milliseconds end = now_ + duration;
        while (now_ < end)
            Step();
    }

private:
    // ENet takes a time of 0 for "never"; its clock starts well past it.
    static constexpr net::Milliseconds kEnetEpoch = 1'000'000;

    void Serve(NetSide& side)
    {
        if (!side.peer)
            return;
        side.peer->Update(
            now_, [&](std::uint32_t tick) { return plan_.slots(side, tick); },
            [&](const typename Game::Events& events) { side.presentedEvents += plan_.countEvents(events); }, ticks_);
        for (const net::TransportEvent& notice : side.peer->TakeNotices()) {
            using Kind = net::TransportEvent::Kind;
            switch (notice.kind) {
            case Kind::Joined:
                side.joined = true;
                if (side.side == 0) {
                    net::MatchSettings settings = plan_.settings;
                    settings.tickMs = static_cast<std::uint16_t>(tickMs_);
                    side.peer->StartMatch(settings);
                }
                break;
            case Kind::Refused: side.refused = notice.reason; break;
            case Kind::RefusedGuest: side.refusedGuests.push_back(notice.reason); break;
            case Kind::Disconnected: side.disconnected = true; break;
            case Kind::TooManyBadPackets: side.tooManyBadPackets = true; break;
            case Kind::NoAnswer: side.noAnswer = true; break;
            case Kind::Received: break;
            }
        }
        if (Session* session = side.session())
            session->TakeRedraw();
    }

    std::uint32_t ticks_;
    net::Milliseconds tickMs_;
    NetGamePlan<Game> plan_;
    NetSide host_;
    NetSide guest_;
    std::unique_ptr<net::UdpRelay> relay_;
    net::Milliseconds now_ = 0;
};

using NetPair = BasicNetPair<ToyGame>;
using NetSide = NetPair::NetSide;
using ToyNetSession = NetPair::Session;

}  // namespace nettest
