#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// Sends probes to one peer and notices the peer's.
class Puncher {
public:
    Puncher(const Tag& tag, PunchTiming timing) : tag_(tag), timing_(timing) {}
    void Start(const Endpoint& peer, std::int64_t nowMs);
    void Update(std::int64_t nowMs, const SendDatagram& send);
    // A probe from `from`: answers it and marks the path open when it is the peer's.
    void Receive(const Endpoint& from, const Message& probe, const SendDatagram& send);
    bool active() const { return active_; }
    bool reached() const { return reached_; }
    bool givenUp(std::int64_t nowMs) const { return active_ && !reached_ && nowMs - startMs_ >= timing_.giveUpMs; }
    const Endpoint& peer() const { return peer_; }

private:
    Tag tag_;
    PunchTiming timing_;
    Endpoint peer_;
    bool active_ = false;
    bool reached_ = false;
    bool shortSent_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t lastProbeMs_ = 0;
};

// A waiting host's registration: refreshed every 10 s, retried every second until the
// lobby answers; punches toward every guest the lobby introduces, and binds itself to
// each relay the lobby sets up for it (a port of the lobby's per relayed peer: its
// guest, its watchers), from the connection's socket, so that its router lets the
// relay's datagrams in.
class HostRendezvous {
public:
    HostRendezvous(const Endpoint& lobby, const std::string& code, PunchTiming timing = {});
    void Update(std::int64_t nowMs, const SendDatagram& send);
    // A datagram with the lobby's magic; false when it was not for us.
    bool Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 const SendDatagram& send);
    // Leaving: the lobby forgets the registration at once.
    void Unregister(const SendDatagram& send);

    bool registered() const { return registered_; }
    // The host's address and port as the lobby sees them (its router's outside).
    const Endpoint& seen() const { return seen_; }
    std::optional<RefuseReason> refused() const { return refused_; }
    // The last guest the lobby introduced, and whether its probes arrived.
    const Puncher& puncher() const { return puncher_; }
    bool relayed() const { return !relays_.empty(); }
    // Whether a peer at `peer` comes through one of this host's relays on the lobby.
    bool RelaysThrough(const Endpoint& peer) const;
    // The relays bound on both sides.
    std::size_t relaysBound() const;

    // How many relays a host keeps track of (the lobby gives it at most ten).
    static constexpr std::size_t kMaxRelays = 16;

private:
    struct RelayBinding {
        std::uint16_t port = 0;
        Token token{};
        std::int64_t startMs = 0;
        std::int64_t lastBindMs = 0;
        bool bound = false;
    };
    void AddRelay(const Message& ready, std::int64_t nowMs, const SendDatagram& send);
    void SendBind(RelayBinding& relay, std::int64_t nowMs, const SendDatagram& send) const;

    Endpoint lobby_;
    Tag tag_;
    Puncher puncher_;
    bool registered_ = false;
    std::vector<RelayBinding> relays_;
    std::optional<RefuseReason> refused_;
    Endpoint seen_;
    std::int64_t lastRegisterMs_ = -1000000;
};

// A guest's way to the host: look the code up, punch, and ask for the relay when no
// probe of the host's came back; then bind itself to the relay's port from the socket
// the connection will use, until the lobby says both sides are bound.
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
    std::uint16_t relayPort_ = 0;
    Token relayToken_{};
};

}  // namespace net::rendezvous
