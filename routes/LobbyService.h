#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "routes/Rendezvous.h"

// The logic of the lobby (vozerore2-lobby) without a socket: datagrams in, datagrams
// out, on the caller's clock. Everything it holds is bounded: registrations, relays and
// the per-address rate buckets each have a cap, and what is full refuses rather than
// grows. Nothing is written anywhere.
namespace net::rendezvous {

struct LobbyLimits {
    std::size_t maxRegistrations = 4096;
    std::size_t maxRegistrationsPerAddress = 8;   // a household may host a few games
    std::size_t maxRelays = 256;
    std::size_t maxTrackedAddresses = 16384;       // rate buckets
    std::int64_t registrationLifetimeMs = 30000;  // a host refreshes every 10 s
    std::int64_t relayIdleMs = 30000;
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
};

struct LobbyCounters {
    std::uint64_t received = 0;
    std::uint64_t junk = 0;          // neither a lobby message nor traffic of a relay
    std::uint64_t tooFast = 0;       // dropped or refused by a rate limit
    std::uint64_t refusedFull = 0;
    std::uint64_t relayedDatagrams = 0;
    std::uint64_t relayedBytes = 0;
    std::uint64_t relayDropped = 0;  // over a relay's byte budget or too large
};

class LobbyService {
public:
    explicit LobbyService(LobbyLimits limits = {}) : limits_(limits) {}

    // One datagram from `from`; what to send goes to `out`.
    void Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 std::vector<Outgoing>& out);
    // Forgets what has expired; call now and then (the program does every second).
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
    struct Relay {
        Endpoint host;
        Endpoint guest;
        std::int64_t lastMs = 0;
        Bucket bytes;
    };

    bool Allow(std::uint32_t address, std::int64_t nowMs);
    void Handle(const Endpoint& from, const Message& message, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleRegister(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleLookup(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleRelayRequest(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out);
    void HandleUnregister(const Endpoint& from, const Tag& tag);
    bool Forward(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                 std::vector<Outgoing>& out);
    void RemoveRelayOf(const Endpoint& host);
    void RemoveRegistration(std::map<Tag, Registration>::iterator registration);
    const Registration* LiveRegistration(const Tag& tag, std::int64_t nowMs) const;

    LobbyLimits limits_;
    std::map<Tag, Registration> registrations_;
    std::map<Endpoint, Relay> relays_;       // by the host's endpoint
    std::map<Endpoint, Endpoint> relayOfGuest_;  // guest endpoint → host endpoint
    std::map<std::uint32_t, Bucket> buckets_;
    std::map<std::uint32_t, std::size_t> registrationsPerAddress_;
    LobbyCounters counters_;
};

}  // namespace net::rendezvous
