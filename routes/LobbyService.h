#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "routes/Rendezvous.h"

// The logic of the lobby (vozerore2-lobby) without a socket: datagrams in, datagrams
// out, on the caller's clock. Everything it holds is bounded: registrations, relays and
// the per-address rate buckets each have a cap, and what is full refuses rather than
// grows. Nothing is written anywhere.
//
// Each relay has a UDP port of its own on the lobby, opened and closed through
// RelayPorts (the program binds real sockets; tests hand out numbers). A datagram comes
// in on the lobby's own port (kLobbyPort) or on a relay's, and each one going out says
// the port it leaves from.
namespace net::rendezvous {

// The lobby's own port, whatever its number: where registrations, lookups and relay
// requests arrive.
constexpr std::uint16_t kLobbyPort = 0;

class RelayPorts {
public:
    virtual ~RelayPorts() = default;
    // A port of its own for a new relay; nothing when none can be had.
    virtual std::optional<std::uint16_t> Open() = 0;
    virtual void Close(std::uint16_t port) = 0;
};

struct LobbyLimits {
    std::size_t maxRegistrations = 4096;
    std::size_t maxRegistrationsPerAddress = 8;   // a household may host a few games
    std::size_t maxRelays = 256;
    std::size_t maxRelaysPerHost = 10;             // its guest, eight watchers and a spare; one code's
                                                   // peers may hold all places but one
    std::size_t maxTrackedAddresses = 16384;       // rate buckets
    std::int64_t registrationLifetimeMs = 30000;  // a host refreshes every 10 s
    std::int64_t relayIdleMs = 30000;
    std::int64_t relayBindMs = 10000;              // both sides bound by then, or the relay goes
    double messagesPerSecond = 5;                  // lobby messages per sending address
    double messageBurst = 10;
    double introductionsPerSecond = 1;             // per registration: probes a host is made to send
    double introductionBurst = 3;
    double relayBytesPerSecond = 8192;             // per relay, both ways together
    double relayBurstBytes = 32768;
    std::size_t maxRelayDatagram = 1500;
};

struct Outgoing {
    Endpoint to;
    std::vector<std::uint8_t> bytes;
    std::uint16_t via = kLobbyPort;  // the port it leaves from
};

struct LobbyCounters {
    std::uint64_t received = 0;
    std::uint64_t junk = 0;          // neither a lobby message nor traffic of a relay's sides
    std::uint64_t tooFast = 0;       // dropped or refused by a rate limit
    std::uint64_t refusedFull = 0;
    std::uint64_t relayedDatagrams = 0;
    std::uint64_t relayedBytes = 0;
    std::uint64_t relayDropped = 0;  // over a relay's byte budget, too large, or the other side unbound
};

class LobbyService {
public:
    // Without relay ports every relay request is refused as full.
    explicit LobbyService(LobbyLimits limits = {}, RelayPorts* ports = nullptr);
    ~LobbyService();
    LobbyService(const LobbyService&) = delete;
    LobbyService& operator=(const LobbyService&) = delete;

    // One datagram from `from` that arrived on `at` (kLobbyPort or a relay's port); what
    // to send goes to `out`.
    void Receive(std::uint16_t at, const Endpoint& from, const std::uint8_t* bytes, std::size_t size,
                 std::int64_t nowMs, std::vector<Outgoing>& out);
    void Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 std::vector<Outgoing>& out)
    {
        Receive(kLobbyPort, from, bytes, size, nowMs, out);
    }
    // Forgets what has expired and closes the ports of relays gone; call now and then
    // (the program does every second).
    void Expire(std::int64_t nowMs);

    std::size_t registrations() const { return registrations_.size(); }
    std::size_t relays() const { return relays_.size(); }
    std::size_t trackedAddresses() const { return buckets_.size(); }
    const LobbyCounters& counters() const { return counters_; }
    const LobbyLimits& limits() const { return limits_; }

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t lastMs = 0;
    };
    struct Registration {
        Endpoint host;
        std::int64_t expiresMs = 0;
        Bucket introductions;
    };
    // One side of a relay: where the lobby sent its token, and where it bound from on
    // the relay's port (often another port of the same router, or another router).
    struct Side {
        Endpoint asked;
        Token token{};
        std::optional<Endpoint> bound;
    };
    struct Relay {
        Tag tag{};
        Side host;
        Side peer;
        std::int64_t createdMs = 0;
        std::int64_t lastMs = 0;
        Bucket bytes;
    };
    using Pair = std::pair<Endpoint, Endpoint>;  // host, peer as the lobby's own port sees them

    bool Allow(std::uint32_t address, std::int64_t nowMs);
    void Handle(const Endpoint& from, const Message& message, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleRegister(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleLookup(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleRelayRequest(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleUnregister(const Endpoint& from, const Tag& tag);
    // A new relay's port, or why there is none.
    std::optional<std::uint16_t> OpenRelay(const Endpoint& host, const Endpoint& peer, const Tag& tag,
                                           std::int64_t nowMs, std::optional<RefuseReason>& refusal);
    bool MakeRoomForHost(const Endpoint& host, const Tag& tag, std::int64_t nowMs);
    void ReceiveOnRelay(std::uint16_t port, const Endpoint& from, const std::uint8_t* bytes, std::size_t size,
                        std::int64_t nowMs, std::vector<Outgoing>& out);
    bool Bind(std::uint16_t port, Relay& relay, const Endpoint& from, const Token& token, std::int64_t nowMs,
              std::vector<Outgoing>& out);
    bool Charge(Relay& relay, std::size_t size, std::int64_t nowMs);
    void RemoveRelay(std::uint16_t port);
    void RemoveRegistration(std::map<Tag, Registration>::iterator registration);
    const Registration* LiveRegistration(const Tag& tag, std::int64_t nowMs) const;
    void SendRelayReady(std::uint16_t port, const Relay& relay, std::vector<Outgoing>& out) const;

    LobbyLimits limits_;
    RelayPorts* ports_;
    std::map<Tag, Registration> registrations_;
    std::map<std::uint16_t, Relay> relays_;        // by the relay's port
    std::map<Pair, std::uint16_t> relayOfPair_;
    std::map<std::uint32_t, Bucket> buckets_;
    std::map<std::uint32_t, std::size_t> registrationsPerAddress_;
    LobbyCounters counters_;
};

}  // namespace net::rendezvous
