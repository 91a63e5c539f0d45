#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/Packets.h"

struct _ENetHost;
struct _ENetPeer;

// The connection between the two machines of a net match, over UDP through ENet:
// channel 0 carries the handshake and control messages reliably, channel 1 the input
// packets unreliably (each repeats the slots the peer has not confirmed, so a lost one
// costs nothing). The host accepts one guest, and only one that presents the match
// code and speaks the same versions; everyone else is refused and told why.
//
// Non-blocking: Service() handles whatever arrived and returns at once.
namespace net {

struct TransportOptions {
    GameVersion game;        // this program's version; a peer must have the same
    std::string code;        // the match code the guest must know
    std::string name;        // optional, shown to the peer
    std::uint32_t timeoutMs = 5000;      // silence after which ENet gives the peer up
    std::uint32_t badPacketLimit = 32;   // bad packets tolerated before disconnecting
    std::uint8_t protocol = kProtocolVersion;  // tests speak another one
    std::uint16_t localPort = 0;  // guest: the port to send from (0: any), e.g. one opened through the router
};

struct TransportEvent {
    enum class Kind {
        Joined,         // host: a guest presented the code; guest: the host welcomed us
        Refused,        // guest: the host refused us (reason)
        RefusedGuest,   // host: a would-be guest was refused (reason)
        Received,       // a packet from the joined peer
        Disconnected,   // the joined peer left or went silent
        TooManyBadPackets,  // the joined peer was disconnected for sending them
    };
    Kind kind = Kind::Received;
    Packet packet;
    RefuseReason reason = RefuseReason::WrongCode;
    std::string peerName;
};

// What proves knowledge of the match code on the wire (the code itself never goes).
std::array<std::uint8_t, kCodeProofBytes> CodeProof(const std::string& code);

// Compares two proofs in a time that does not depend on where they differ.
bool SameProof(const std::array<std::uint8_t, kCodeProofBytes>& a, const std::array<std::uint8_t, kCodeProofBytes>& b);

class Transport {
public:
    // Waits for a guest on `port` (0: any free one) of `bindAddress` (an IPv4 address;
    // empty: every interface). Nothing on failure, with the reason in `error`.
    static std::unique_ptr<Transport> Host(const std::string& bindAddress, std::uint16_t port,
                                           TransportOptions options, std::string& error);
    // Connects to a host by name or IPv4 address.
    static std::unique_ptr<Transport> Join(const std::string& address, std::uint16_t port, TransportOptions options,
                                           std::string& error);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Handles what arrived and what is due (retries, pings, timeouts) without waiting.
    std::vector<TransportEvent> Service();

    // To the joined peer: input packets unreliably, everything else reliably. False
    // when no peer has joined.
    bool Send(const Packet& packet);
    void Flush();

    // For tests and measurements: ENet's clock (its retries, round trips, pings and
    // timeouts) follows the caller's, so a simulated network runs on one time.
    static void SetClockForTest(std::uint32_t milliseconds);

    // For tests: bytes as they are, as a faulty or hostile peer would send them.
    void SendBytesForTest(const std::vector<std::uint8_t>& bytes, bool reliable);

    // Leaving on purpose: the peer is told (after what was sent before).
    void Disconnect();

    // A packet that decoded but did not fit the match counts like one that did not
    // decode; too many of them end the connection.
    void CountBadPacket();

    bool joined() const { return joined_ != nullptr; }
    // The ENet host underneath, for the routes that share its one socket (a lobby's
    // messages and hole-punching probes, see net/EnetRawHook.h).
    _ENetHost* enetHost() const { return host_; }
    std::uint16_t port() const;
    std::uint32_t roundTripMs() const;
    std::uint64_t badPackets() const { return badPackets_; }
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t bytesReceived() const { return bytesReceived_; }

private:
    Transport(_ENetHost* host, TransportOptions options, bool isHost);
    void HandleConnect(_ENetPeer* peer, std::vector<TransportEvent>& events);
    void HandleReceive(_ENetPeer* peer, std::vector<std::uint8_t> bytes, std::vector<TransportEvent>& events);
    void HandleHello(_ENetPeer* peer, const Hello& hello, std::vector<TransportEvent>& events);
    void Refuse(_ENetPeer* peer, RefuseReason reason);
    void DropSilentStrangers();
    void SendTo(_ENetPeer* peer, const Packet& packet);
    void AddBadPacket(std::vector<TransportEvent>& events);

    _ENetHost* host_;
    TransportOptions options_;
    bool isHost_;
    _ENetPeer* joined_ = nullptr;
    _ENetPeer* connecting_ = nullptr;  // guest: the host before its welcome
    std::uint64_t badPackets_ = 0;
    std::uint32_t badFromPeer_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
    std::vector<TransportEvent> pendingEvents_;
};

}  // namespace net
