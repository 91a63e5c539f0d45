#pragma once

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
// real waiting.
namespace nettest {

using ToyNetSession = net::RollbackSession<ToyGame>;
using ToyPeer = net::NetPeer<ToyGame>;

struct NetSide {
    int side = 0;
    std::uint64_t seed = 0;
    std::unique_ptr<ToyPeer> peer;
    std::optional<net::RefuseReason> refused;       // guest: told no by the host
    std::vector<net::RefuseReason> refusedGuests;  // host: the guests it told no
    bool joined = false;
    bool disconnected = false;
    bool tooManyBadPackets = false;
    std::uint64_t presentedEvents = 0;

    net::Transport* transport() { return peer ? &peer->transport() : nullptr; }
    ToyNetSession* session() { return peer ? peer->session() : nullptr; }
};

class NetPair {
public:
    static net::TransportOptions Options(const std::string& code = "K7Q2")
    {
        net::TransportOptions options;
        options.game = {2, 52};
        options.code = code;
        return options;
    }

    NetPair(net::NetConditions conditions, std::uint32_t ticks, net::TransportOptions hostOptions = Options(),
            net::TransportOptions guestOptions = Options(), net::Milliseconds tickMs = 150)
        : ticks_(ticks), tickMs_(tickMs)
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
        host_.peer = std::make_unique<ToyPeer>(std::move(hostTransport), true, MakeToyMatch);
        if (!relay_->valid())
            return;
        auto guestTransport = net::Transport::Join("127.0.0.1", relay_->port(), guestOptions, error);
        if (guestTransport)
            guest_.peer = std::make_unique<ToyPeer>(std::move(guestTransport), false, MakeToyMatch);
    }

    bool ready() const { return host_.peer && relay_ && relay_->valid() && guest_.peer; }
    std::string error;

    NetSide& host() { return host_; }
    NetSide& guest() { return guest_; }
    net::UdpRelay& relay() { return *relay_; }
    net::Milliseconds now() const { return now_; }

    void Step()
    {
        ++now_;
        net::Transport::SetClockForTest(static_cast<std::uint32_t>(kEnetEpoch + now_));
        relay_->Pump(now_);
        Serve(host_);
        Serve(guest_);
    }

    bool Finished()
    {
        if (!host_.refusedGuests.empty() && guest_.refused)
            return true;
        for (NetSide* side : {&host_, &guest_}) {
            const ToyNetSession* session = side->session();
            if (!session)
                return false;
            if (session->status() != net::SessionStatus::Running)
                return true;
            if (session->confirmedTicks() < ticks_)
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

    static std::pair<ToyGame, ToyGame::State> MakeToyMatch(const net::MatchSettings&) { return {ToyGame{}, {}}; }

    void Serve(NetSide& side)
    {
        if (!side.peer)
            return;
        side.peer->Update(
            now_, [&side](std::uint32_t tick) { return ToyPlayerSlots(side.seed, tick); },
            [&side](const ToyGame::Events& events) { side.presentedEvents += events.scored.size(); }, ticks_);
        for (const net::TransportEvent& notice : side.peer->TakeNotices()) {
            using Kind = net::TransportEvent::Kind;
            switch (notice.kind) {
            case Kind::Joined:
                side.joined = true;
                if (side.side == 0) {
                    net::MatchSettings settings;
                    settings.tickMs = static_cast<std::uint16_t>(tickMs_);
                    side.peer->StartMatch(settings);
                }
                break;
            case Kind::Refused: side.refused = notice.reason; break;
            case Kind::RefusedGuest: side.refusedGuests.push_back(notice.reason); break;
            case Kind::Disconnected: side.disconnected = true; break;
            case Kind::TooManyBadPackets: side.tooManyBadPackets = true; break;
            case Kind::Received: break;
            }
        }
        if (ToyNetSession* session = side.session())
            session->TakeRedraw();
    }

    std::uint32_t ticks_;
    net::Milliseconds tickMs_;
    NetSide host_;
    NetSide guest_;
    std::unique_ptr<net::UdpRelay> relay_;
    net::Milliseconds now_ = 0;
};

}  // namespace nettest
