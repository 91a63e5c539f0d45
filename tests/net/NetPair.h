#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/RollbackSession.h"
#include "net/Transport.h"
#include "net/UdpRelay.h"
#include "tests/net/ToyGame.h"

// Two machines of a net match in one process, on loopback only: a host and a guest
// talking through ENet, the guest's traffic passing the relay that plays the network.
// Time is a millisecond counter the pair drives (the sessions, the relay's delays, the
// five seconds of silence and ENet's own clock run on it), so a slow network costs no
// real waiting.
namespace nettest {

using ToyNetSession = net::RollbackSession<ToyGame>;

struct NetSide {
    int side = 0;
    std::uint64_t seed = 0;
    std::unique_ptr<net::Transport> transport;
    std::optional<net::MatchSettings> settings;
    std::optional<ToyNetSession> session;
    std::optional<net::RefuseReason> refused;        // guest: told no by the host
    std::vector<net::RefuseReason> refusedGuests;   // host: the guests it told no
    bool joined = false;
    bool disconnected = false;
    bool tooManyBadPackets = false;
    std::uint64_t presentedEvents = 0;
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
        host_.transport = net::Transport::Host("127.0.0.1", 0, hostOptions, error);
        if (!host_.transport)
            return;
        relay_ = std::make_unique<net::UdpRelay>(host_.transport->port(), conditions, error);
        if (!relay_->valid())
            return;
        guest_.transport = net::Transport::Join("127.0.0.1", relay_->port(), guestOptions, error);
    }

    bool ready() const { return host_.transport && relay_ && relay_->valid() && guest_.transport; }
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

    bool Finished() const
    {
        if (host_.refusedGuests.size() > 0 && guest_.refused)
            return true;
        for (const NetSide* side : {&host_, &guest_}) {
            if (!side->session)
                return false;
            if (side->session->status() != net::SessionStatus::Running)
                return true;
            if (side->session->confirmedTicks() < ticks_)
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
    void StartSession(NetSide& side)
    {
        side.session.emplace(ToyGame{}, ToyGame::State{},
                             net::SessionConfig{.side = side.side, .tickMs = side.settings->tickMs}, now_);
    }

    void Serve(NetSide& side)
    {
        if (!side.transport)
            return;
        for (net::TransportEvent& event : side.transport->Service()) {
            using Kind = net::TransportEvent::Kind;
            switch (event.kind) {
            case Kind::Joined:
                side.joined = true;
                if (side.side == 0) {
                    net::MatchSettings settings;
                    settings.tickMs = static_cast<std::uint16_t>(tickMs_);
                    side.settings = settings;
                    side.transport->Send(settings);
                    side.transport->Send(net::Start{});
                }
                break;
            case Kind::Refused: side.refused = event.reason; break;
            case Kind::RefusedGuest: side.refusedGuests.push_back(event.reason); break;
            case Kind::Disconnected:
                side.disconnected = true;
                if (side.session)
                    side.session->ConnectionLost();
                break;
            case Kind::TooManyBadPackets:
                side.tooManyBadPackets = true;
                if (side.session)
                    side.session->ConnectionLost();
                break;
            case Kind::Received:
                if (side.session) {
                    if (!side.session->Receive(event.packet, now_))
                        side.transport->CountBadPacket();
                } else if (const auto* settings = std::get_if<net::MatchSettings>(&event.packet)) {
                    side.settings = *settings;
                } else if (std::holds_alternative<net::Start>(event.packet) && side.settings) {
                    StartSession(side);
                } else if (std::holds_alternative<net::Input>(event.packet) && side.side == 0 && side.settings) {
                    // The host's clock starts with the guest's first input: the start
                    // may have needed several tries, and the host must not run ahead.
                    StartSession(side);
                    side.session->Receive(event.packet, now_);
                }
                // The guest drops input before the start; the next packet repeats it.
                break;
            }
        }
        if (!side.session)
            return;
        ToyNetSession& session = *side.session;
        session.Poll(now_);
        while (session.tick() < ticks_ && session.TickDue(now_)) {
            ToyGame::Events events;
            session.RunTick(ToyPlayerSlots(side.seed, session.tick()), now_, events);
            side.presentedEvents += events.scored.size();
        }
        session.TakeRedraw();
        for (const net::Packet& packet : session.TakeOutgoing())
            side.transport->Send(packet);
        side.transport->Flush();
    }

    // ENet takes a time of 0 for "never"; its clock starts well past it.
    static constexpr net::Milliseconds kEnetEpoch = 1'000'000;

    std::uint32_t ticks_;
    net::Milliseconds tickMs_;
    NetSide host_;
    NetSide guest_;
    std::unique_ptr<net::UdpRelay> relay_;
    net::Milliseconds now_ = 0;
};

}  // namespace nettest
