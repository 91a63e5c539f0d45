#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <netinet/in.h>

// A bad network on one machine, for tests and measurements: a UDP relay on 127.0.0.1
// that forwards between one client and a target port on 127.0.0.1, delaying each
// datagram (with jitter), dropping, duplicating and reordering some, all drawn from a
// seeded generator. It only ever sends to loopback addresses. Driven by the caller's
// clock: Pump() reads what arrived and sends what is due.
namespace net {

struct NetConditions {
    std::int64_t delayMs = 0;   // one way
    std::int64_t jitterMs = 0;  // up to this much more, drawn per datagram
    double drop = 0;            // chance a datagram is lost
    double duplicate = 0;       // chance it arrives twice
    double reorder = 0;         // chance it is held back behind later ones
    std::uint64_t seed = 1;
};

struct RelayCounters {
    std::uint64_t datagrams[2] = {0, 0};  // by direction: 0 client → target, 1 target → client
    std::uint64_t bytes[2] = {0, 0};      // forwarded, as they arrived
    std::uint64_t dropped = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t reordered = 0;
};

class UdpRelay {
public:
    // Forwards to 127.0.0.1:targetPort; clients send to port(). On failure `error` says why
    // and valid() is false.
    UdpRelay(std::uint16_t targetPort, NetConditions conditions, std::string& error);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    bool valid() const { return front_ >= 0 && back_ >= 0; }
    std::uint16_t port() const { return frontPort_; }

    void Pump(std::int64_t nowMs);
    // From now on nothing passes either way (a peer vanishing, a cable pulled).
    void Cut() { cut_ = true; }

    const RelayCounters& counters() const { return counters_; }

private:
    struct Datagram {
        int direction;
        std::vector<std::uint8_t> bytes;
    };
    void ReadFrom(int socket, int direction, std::int64_t nowMs);
    void Schedule(int direction, const std::vector<std::uint8_t>& bytes, std::int64_t nowMs);
    bool Chance(double probability);

    int front_ = -1;  // the client's side
    int back_ = -1;   // the target's side
    std::uint16_t frontPort_ = 0;
    sockaddr_in target_{};
    sockaddr_in client_{};
    bool haveClient_ = false;
    bool cut_ = false;
    NetConditions conditions_;
    std::mt19937_64 random_;
    // Due time and arrival order → datagram; bounded.
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Datagram> pending_;
    std::uint64_t arrivals_ = 0;
    RelayCounters counters_;
};

}  // namespace net
