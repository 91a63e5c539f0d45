#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "routes/Rendezvous.h"

// The game's side of a lobby: the host's registration and the guest's way to the
// host, by a punched hole or through the lobby's relay. Both are fed the datagrams
// that carry the lobby's magic and send through a function the caller gives (the
// game's one ENet socket on the host, see EnetRawHook; a plain socket on the guest,
// whose port the connection then takes over). No threads, no sleeping: the caller's
// clock drives them.
//
// Punching through Linux masquerade (and many home routers): when one side's first
// datagram reaches the other's router before that side has sent anything, the router
// keeps it as a flow to itself and then gives the side's own flow another port. So each
// side first sends a few probes with a TTL of 2 (they make its own router's mapping and
// die one hop later), waits 200 ms, and only then probes normally.
namespace net::rendezvous {

enum class Route { Local, Direct, Mapped, Punched, Relayed };
const char* RouteName(Route route);

// to, bytes, TTL (0 for the default)
using SendDatagram = std::function<void(const Endpoint&, const std::vector<std::uint8_t>&, int)>;

struct PunchTiming {
    int shortTtl = 2;
    int shortProbes = 3;
    std::int64_t settleMs = 200;      // after the short probes, before the normal ones
    std::int64_t probeEveryMs = 100;
    std::int64_t giveUpMs = 1500;     // no probe from the peer by then: not punched
};

// Sends probes to one peer and notices the peer's. A host registered under several
// codes (the match code, the watch code) does not know which of them the peer looked
// up, and tells it none: its short probes carry no tag, and its normal ones wait until
// a probe of the peer's has said which (it is answered at once).
class Puncher {
public:
    Puncher(const Tag& tag, PunchTiming timing) : tags_{tag}, timing_(timing) {}
    Puncher(std::vector<Tag> tags, PunchTiming timing) : tags_(std::move(tags)), timing_(timing) {}
    void Start(const Endpoint& peer, std::int64_t nowMs);
    void Update(std::int64_t nowMs, const SendDatagram& send);
    // A probe from `from`: answers it and marks the path open when it is the peer's.
    void Receive(const Endpoint& from, const Message& probe, const SendDatagram& send);
    bool active() const { return active_; }
    bool reached() const { return reached_; }
    bool givenUp(std::int64_t nowMs) const { return active_ && !reached_ && nowMs - startMs_ >= timing_.giveUpMs; }
    // No longer probing: reached, or given up a while ago.
    bool finished(std::int64_t nowMs) const { return reached_ || nowMs - startMs_ >= timing_.giveUpMs + 1000; }
    const Endpoint& peer() const { return peer_; }
    std::int64_t startMs() const { return startMs_; }

private:
    void SendProbes(const SendDatagram& send, int ttl) const;

    std::vector<Tag> tags_;
    std::optional<Tag> peerTag_;  // the tag the peer's own probes carry
    PunchTiming timing_;
    Endpoint peer_;
    bool active_ = false;
    bool reached_ = false;
    bool shortSent_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t lastProbeMs_ = 0;
};

// A hosting game's registrations: one for each of its codes (the match code, and the
// watch code while it may be watched), refreshed every 10 s, retried every second until
// the lobby answers. The lobby's answers do not name the tag they concern, so one
// registration is asked for at a time. Punches toward every peer the lobby introduces,
// several at once (a guest and watchers arriving together), up to `mostPeers`: a newer
// introduction then takes the place of the oldest one that has finished. Binds itself to
// each relay the lobby sets up for it (a port of the lobby's per relayed peer: its
// guest, its watchers), from the connection's socket, so that its router lets the
// relay's datagrams in.
class HostRendezvous {
public:
    static constexpr std::size_t kMostPeers = 9;  // the guest and eight watchers

    HostRendezvous(const Endpoint& lobby, const std::string& code, PunchTiming timing = {});
    HostRendezvous(const Endpoint& lobby, const std::vector<std::string>& codes, PunchTiming timing = {},
                   std::size_t mostPeers = kMostPeers);
    void Update(std::int64_t nowMs, const SendDatagram& send);
    // A datagram with the lobby's magic; false when it was not for us.
    bool Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 const SendDatagram& send);
    // Leaving: the lobby forgets the registrations at once.
    void Unregister(const SendDatagram& send);

    // The lobby holds every registration.
    bool registered() const;
    // The host's address and port as the lobby sees them (its router's outside).
    const Endpoint& seen() const { return seen_; }
    // A code the lobby will not register (another host waits under it).
    std::optional<RefuseReason> refused() const;
    // The peer at `peer`, introduced by the lobby; nothing when none was (or it was
    // forgotten for newer ones).
    const Puncher* PuncherOf(const Endpoint& peer) const;
    std::size_t punchers() const { return punchers_.size(); }
    bool relayed() const { return !relays_.empty(); }
    // Whether a peer at `peer` comes through one of this host's relays on the lobby.
    bool RelaysThrough(const Endpoint& peer) const;
    // The relays bound on both sides.
    std::size_t relaysBound() const;

    // How many relays a host keeps track of (the lobby gives it at most ten).
    static constexpr std::size_t kMaxRelays = 16;

private:
    struct Registration {
        Tag tag;
        bool registered = false;
        std::optional<RefuseReason> refused;
        std::int64_t lastAskMs = -1000000;
    };
    struct RelayBinding {
        std::uint16_t port = 0;
        Token token{};
        std::int64_t startMs = 0;
        std::int64_t lastBindMs = 0;
        bool bound = false;
    };
    void Introduced(const Endpoint& peer, std::int64_t nowMs, const SendDatagram& send);
    void Answered(const Message& message);
    void AddRelay(const Message& ready, std::int64_t nowMs, const SendDatagram& send);
    void SendBind(RelayBinding& relay, std::int64_t nowMs, const SendDatagram& send) const;

    Endpoint lobby_;
    std::vector<Registration> registrations_;
    std::vector<Tag> tags_;
    PunchTiming timing_;
    std::size_t mostPeers_;
    std::vector<Puncher> punchers_;
    // The registration whose answer is awaited, and since when.
    std::optional<std::size_t> asking_;
    std::int64_t askedMs_ = 0;
    std::vector<RelayBinding> relays_;
    Endpoint seen_;
};

// A guest's (or a watcher's) way to the host: look the code up, punch, and ask for the
// relay when no probe of the host's came back, then bind itself to the relay's port from
// the socket the connection will use, until the lobby says both sides are bound. A lobby
// that says it introduces too fast
// for the host (it lets one registration introduce a few peers at once, then one a
// second: several watchers arriving together) is asked again for up to ten seconds.
class GuestRendezvous {
public:
    enum class State { Looking, Punching, AskingRelay, Binding, Punched, Relayed, Failed };
    enum class Failure { None, NoLobby, NotFound, Refused, NoRelay };

    GuestRendezvous(const Endpoint& lobby, const std::string& code, std::int64_t nowMs, PunchTiming timing = {},
                    bool allowPunch = true);
    void Update(std::int64_t nowMs, const SendDatagram& send);
    bool Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 const SendDatagram& send);

    State state() const { return state_; }
    bool done() const { return state_ == State::Punched || state_ == State::Relayed || state_ == State::Failed; }
    Failure failure() const { return failure_; }
    std::optional<RefuseReason> refused() const { return refused_; }
    // Where the connection goes: the host's outside endpoint, or the relay's port on the
    // lobby when relayed.
    Endpoint connectTo() const { return state_ == State::Relayed ? relay() : puncher_.peer(); }
    const Endpoint& host() const { return puncher_.peer(); }

private:
    void Fail(Failure failure) { state_ = State::Failed, failure_ = failure; }
    Endpoint relay() const { return {lobby_.address, relayPort_}; }
    void Look(std::int64_t nowMs, const SendDatagram& send);
    void AskRelay(std::int64_t nowMs, const SendDatagram& send);
    void BindRelay(std::int64_t nowMs, const SendDatagram& send);
    void ReceiveFromLobby(const Message& message, std::int64_t nowMs, const SendDatagram& send);

    Endpoint lobby_;
    Tag tag_;
    Puncher puncher_;
    bool allowPunch_;
    State state_ = State::Looking;
    Failure failure_ = Failure::None;
    std::optional<RefuseReason> refused_;
    std::int64_t phaseStartMs_;
    std::int64_t lastAskMs_ = -1000000;
    bool toldTooFast_ = false;  // the lobby answered the lookup, but not yet with the host
    std::uint16_t relayPort_ = 0;
    Token relayToken_{};
};

}  // namespace net::rendezvous
