#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "net/RollbackSession.h"
#include "net/Transport.h"

// One machine of a net match: its connection and, once the match has begun, its
// rollback session, joined up. The host chooses the rules and starts; the guest plays
// by the host's rules. Both start at tick 0: the guest when the start arrives, the host
// with the guest's first input (so a start that needed several tries leaves neither
// side a window ahead of the other).
//
// A connection plays one match after another: the host starts the next one (when both
// sides have the last one's end), the guest follows; input that was still on its way
// from the last match is let go for a while after a new start, not counted as bad.
//
// The caller's loop calls Update() often with the time; the peer handles what arrived,
// runs the ticks that are due and sends what is due. What the person should be told
// (joined, refused, lost, a peer sending bad packets) comes from TakeNotices().
namespace net {

template <class Game>
class NetPeer {
public:
    using State = typename Game::State;
    using Events = typename Game::Events;
    using Session = RollbackSession<Game>;
    // The game and its first state for the host's settings.
    using MatchFactory = std::function<std::pair<Game, State>(const MatchSettings&)>;

    NetPeer(std::unique_ptr<Transport> transport, bool isHost, MatchFactory factory)
        : transport_(std::move(transport)), isHost_(isHost), factory_(std::move(factory))
    {
    }

    // Host, once a guest has joined: the match is played by these settings. A match
    // still held is let go (the caller has taken what it needs of it).
    bool StartMatch(const MatchSettings& settings, Milliseconds now = 0)
    {
        if (!isHost_ || !transport_->joined())
            return false;
        if (session_)
            LetGoOfMatch(now);
        settings_ = settings;
        transport_->Send(settings);
        transport_->Send(Start{});
        return true;
    }

    // `readSlots(tick)` gives the local player's six slot bits for a tick about to run;
    // `present(events)` gets each tick's events once, as the tick first runs.
    template <class ReadSlots, class Present>
    void Update(Milliseconds now, ReadSlots&& readSlots, Present&& present, std::uint32_t lastTick = kMaxTick)
    {
        for (TransportEvent& event : transport_->Service())
            Handle(std::move(event), now);
        if (!session_)
            return;
        session_->Poll(now);
        while (session_->tick() < lastTick && session_->TickDue(now)) {
            Events events{};
            session_->RunTick(readSlots(session_->tick()), now, events);
            present(events);
        }
        for (const Packet& packet : session_->TakeOutgoing())
            transport_->Send(packet);
        transport_->Flush();
    }

    // What happened to the connection since the last call, for the person.
    std::vector<TransportEvent> TakeNotices() { return std::exchange(notices_, {}); }

    bool isHost() const { return isHost_; }
    Transport& transport() { return *transport_; }
    const Transport& transport() const { return *transport_; }
    const std::optional<MatchSettings>& settings() const { return settings_; }
    // Counts the matches begun on this connection (a new session each).
    std::uint32_t matchesBegun() const { return matchesBegun_; }
    Session* session() { return session_ ? &*session_ : nullptr; }
    const Session* session() const { return session_ ? &*session_ : nullptr; }

private:
    // What a packet from the peer does while no match is being played.
    enum class BeforeMatch {
        LetGo,           // input is repeated by the next packet; nothing else changes a match not begun
        TakeSettings,    // guest: the host's rules for the next match
        Begin,           // guest: the host's start
        BeginWithInput,  // host: the guest's first input, which begins the match on this side
    };

    BeforeMatch ActionBeforeMatch(const Packet& packet) const
    {
        if (isHost_) {
            const auto* input = std::get_if<Input>(&packet);
            return input && input->firstTick == 0 && settings_ ? BeforeMatch::BeginWithInput : BeforeMatch::LetGo;
        }
        if (std::holds_alternative<MatchSettings>(packet))
            return BeforeMatch::TakeSettings;
        return std::holds_alternative<Start>(packet) && settings_ ? BeforeMatch::Begin : BeforeMatch::LetGo;
    }

    void Handle(TransportEvent event, Milliseconds now)
    {
        if (event.kind != TransportEvent::Kind::Received) {
            Notice(std::move(event));
            return;
        }
        const Packet& packet = event.packet;
        if (!isHost_ && session_ && std::holds_alternative<MatchSettings>(packet))
            LetGoOfMatch(now);  // the host starts the next match
        if (session_)
            ReceiveInMatch(packet, now);
        else
            ReceiveBeforeMatch(packet, now);
    }

    void Notice(TransportEvent event)
    {
        using Kind = TransportEvent::Kind;
        if ((event.kind == Kind::Disconnected || event.kind == Kind::TooManyBadPackets) && session_)
            session_->ConnectionLost();
        notices_.push_back(std::move(event));
    }

    void ReceiveInMatch(const Packet& packet, Milliseconds now)
    {
        if (!session_->Receive(packet, now) && !LeftOverInput(packet, now))
            transport_->CountBadPacket();
    }

    void ReceiveBeforeMatch(const Packet& packet, Milliseconds now)
    {
        switch (ActionBeforeMatch(packet)) {
        case BeforeMatch::LetGo: break;
        case BeforeMatch::TakeSettings: settings_ = std::get<MatchSettings>(packet); break;
        case BeforeMatch::Begin: Begin(now); break;
        case BeforeMatch::BeginWithInput:
            Begin(now);
            ReceiveInMatch(packet, now);
            break;
        }
    }

    // Input of the last match arriving after the next one began: let go, for a while.
    bool LeftOverInput(const Packet& packet, Milliseconds now) const
    {
        return letGoAt_ && std::holds_alternative<Input>(packet) && now - *letGoAt_ < kLeftOverMs;
    }

    void LetGoOfMatch(Milliseconds now)
    {
        session_.reset();
        letGoAt_ = now;
    }

    void Begin(Milliseconds now)
    {
        ++matchesBegun_;
        auto [game, state] = factory_(*settings_);
        session_.emplace(std::move(game), std::move(state),
                         SessionConfig{.side = isHost_ ? 0 : 1, .tickMs = settings_->tickMs}, now);
    }

    std::unique_ptr<Transport> transport_;
    bool isHost_;
    MatchFactory factory_;
    std::optional<MatchSettings> settings_;
    std::optional<Session> session_;
    std::vector<TransportEvent> notices_;
    std::uint32_t matchesBegun_ = 0;
    std::optional<Milliseconds> letGoAt_;
    static constexpr Milliseconds kLeftOverMs = 3000;
};

}  // namespace net
