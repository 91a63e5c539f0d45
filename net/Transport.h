#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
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
// The handshake: the host challenges each would-be guest with a nonce of that
// connection and the salt of this hosting; the guest stretches the code with Argon2id
// (slow on purpose, so a captured handshake does not give the code away quickly) and
// answers with a proof keyed by the stretched code and both nonces. The host, which
// stretched the code once when it began hosting, checks the proof, and both derive the
// session's keys from the same. From then on every packet either way is sealed
// (ChaCha20-Poly1305 with a key per direction and a counter per channel): a packet that
// does not open, one seen before, or a control message on the input channel is dropped
// and counted, never obeyed, and never costs the real peer its connection.
//
// Strangers cannot hold the host: it has room for several at once, forgets one that
// has not joined within a few seconds, and refuses an address that keeps guessing
// codes for a while. A guest that hears nothing back is told so within five seconds.
//
// Non-blocking: Service() handles whatever arrived and returns at once (a guest
// stretches the code once, on the challenge: a fraction of a second).
namespace net {

// The cost of stretching the code: Argon2id's passes and memory. The default is
// libsodium's "interactive" choice.
struct StretchCost {
    std::uint8_t passes = 2;
    std::uint32_t memoryKiB = 64 * 1024;
    friend bool operator==(const StretchCost&, const StretchCost&) = default;
};

struct TransportOptions {
    GameVersion game;        // this program's version; a peer must have the same
    std::string code;        // the match code the guest must know (as typed: see NormalMatchCode)
    std::string name;        // optional, shown to the peer
    std::uint32_t timeoutMs = 5000;      // silence after which ENet gives the peer up
    std::uint32_t badPacketLimit = 32;   // bad packets from the joined peer tolerated before disconnecting
    std::uint8_t protocol = kProtocolVersion;  // tests speak another one
    // Host: how hard the code is stretched; guest: the least it accepts from a host (a
    // host asking for less could search the code from the guest's proof faster).
    StretchCost stretch;
    std::uint32_t handshakeMs = 3000;    // host: a stranger that has not joined by then is let go
    std::uint32_t noAnswerMs = 4500;     // guest: no welcome nor refusal by then is "no answer"
    std::string localAddress;            // guest: the IPv4 address to send from (empty: any)
    // For tests: a guest that sends these bytes as its hello instead of its own, as a
    // stranger replaying a captured one would.
    std::vector<std::uint8_t> helloForTest;
    std::uint16_t localPort = 0;  // guest: the port to send from (0: any), e.g. one opened through the router
    // Host: the code a watcher presents (empty: nobody may watch), and how many may
    // watch at once. Guest: `watching` joins as a watcher with `code`, the watch code.
    std::string watchCode;
    std::size_t maxWatchers = 8;
    bool watching = false;
};

// Who a handshake is for: the player who joins, or a watcher. The proof and the keys
// of one never serve the other, so the play code presented as a watcher (or the other
// way round) is a wrong code.
enum class Role : std::uint8_t { Player, Watcher };

struct TransportEvent {
    enum class Kind {
        Joined,         // host: a guest presented the code; guest: the host welcomed us
        Refused,        // guest: the host refused us (reason)
        RefusedGuest,   // host: a would-be guest was refused (reason)
        Received,       // a packet from the joined peer
        Disconnected,   // the joined peer left or went silent
        TooManyBadPackets,  // the joined peer was disconnected for sending them
        NoAnswer,       // guest: nobody answered at the host's address (or not in time)
    };
    Kind kind = Kind::Received;
    Packet packet;
    RefuseReason reason = RefuseReason::WrongCode;
    std::string peerName;
};

// A match code as both sides use it: case and dashes (and spaces) do not matter, so
// "abcd-efgh", "ABCDEFGH" and "AbCd EfGh" are one code.
std::string NormalMatchCode(const std::string& typed);

constexpr std::size_t kKeyBytes = 32;
using Key = std::array<std::uint8_t, kKeyBytes>;
using Nonce = std::array<std::uint8_t, kNonceBytes>;
using Salt = std::array<std::uint8_t, kSaltBytes>;
using CodeProofBytes = std::array<std::uint8_t, kCodeProofBytes>;

// The code (normalised) stretched with Argon2id: what one guess at the code costs.
// Nothing when the memory cannot be had.
std::optional<Key> StretchCode(const std::string& code, const Salt& salt, StretchCost cost);

// The guest's proof of the code for one connection.
CodeProofBytes CodeProof(const Key& stretched, const Nonce& hostNonce, const Nonce& guestNonce,
                         Role role = Role::Player);

// Compares two proofs in a time that does not depend on where they differ.
bool SameProof(const CodeProofBytes& a, const CodeProofBytes& b);

// The session's keys, one per direction, from the stretched code and both nonces.
struct SessionKeys {
    Key hostToGuest{};
    Key guestToHost{};
};
SessionKeys DeriveSessionKeys(const Key& stretched, const Nonce& hostNonce, const Nonce& guestNonce,
                              Role role = Role::Player);

// Seals and opens one connection's packets: authenticated encryption with the sending
// direction's key and a counter of the channel as the nonce, so a packet opens only
// with the key, on the channel and in the direction it was sealed for, and only once
// (a window of 64 counters takes packets that overtook each other on the way).
class PacketSeal {
public:
    static constexpr std::size_t kOverheadBytes = 8 + 16;  // the counter and the tag
    PacketSeal(const Key& sendKey, const Key& receiveKey) : sendKey_(sendKey), receiveKey_(receiveKey) {}
    std::vector<std::uint8_t> Seal(std::span<const std::uint8_t> plain, std::uint8_t channel);
    std::optional<std::vector<std::uint8_t>> Open(std::span<const std::uint8_t> sealed, std::uint8_t channel);

private:
    struct ReplayWindow {
        std::uint64_t highest = 0;  // counters start at 1
        std::uint64_t seen = 0;     // bit i: highest - i was seen
        bool Fresh(std::uint64_t counter) const;
        void Mark(std::uint64_t counter);
    };
    static constexpr std::size_t kChannels = 2;
    Key sendKey_;
    Key receiveKey_;
    std::array<std::uint64_t, kChannels> sent_{};
    std::array<ReplayWindow, kChannels> received_{};
};

class Transport {
public:
    // Waits for a guest on `port` (0: any free one) of `bindAddress` (an IPv4 address;
    // empty: every interface). Nothing on failure, with the reason in `error`. Stretches
    // the code once (a fraction of a second).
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

    // To the joined peer, sealed: input packets unreliably, everything else reliably.
    // False when no peer has joined.
    bool Send(const Packet& packet);
    void Flush();

    // For tests and measurements: ENet's clock (its retries, round trips, pings and
    // timeouts) follows the caller's, so a simulated network runs on one time.
    static void SetClockForTest(std::uint32_t milliseconds);

    // For tests: bytes to the joined peer as a faulty or hostile sender would send them,
    // sealed with this side's key (a peer that misbehaves) or as they are (a stranger
    // sending from the peer's address).
    void SendBytesForTest(const std::vector<std::uint8_t>& bytes, bool reliable, bool sealed);
    // For tests: the packet sealed for its channel as Send would, without sending it
    // (to be sent twice, or on the other channel, with SendBytesForTest).
    std::vector<std::uint8_t> SealForTest(const Packet& packet);
    // For tests: the hello this guest sent, as it went.
    const std::vector<std::uint8_t>& sentHello() const { return sentHello_; }

    // Leaving on purpose: the peer is told (after what was sent before).
    void Disconnect();

    // A packet that opened but did not fit the match counts like one that did not
    // decode; too many of them end the connection.
    void CountBadPacket();

    bool joined() const { return joined_ != nullptr; }

    // Host: the watchers let in with the watch code. Each is fed by the caller (see
    // net/WatchFeed.h) over the reliable channel; what a watcher sends is never obeyed.
    using WatcherId = std::uint64_t;
    std::vector<WatcherId> Watchers() const;
    std::size_t watcherCount() const { return watchers_.size(); }
    // Sealed with that watcher's key; false when it is gone.
    bool SendToWatcher(WatcherId watcher, const Packet& packet);
    // Packets to the watcher not yet acknowledged by it (queued or on their way).
    std::size_t WatcherBacklog(WatcherId watcher) const;
    // Lets a watcher go at once (a slow one); it is told by the disconnection.
    void DropWatcher(WatcherId watcher);
    std::uint64_t watcherBytesSent() const { return watcherBytesSent_; }
    // Watchers let go for what they sent (anything but ENet's own keep-alives).
    std::uint64_t watchersDropped() const { return watchersDropped_; }
    // The ENet host underneath, for the routes that share its one socket (a lobby's
    // messages and hole-punching probes, see net/EnetRawHook.h).
    _ENetHost* enetHost() const { return host_; }
    std::uint16_t port() const;
    std::uint32_t roundTripMs() const;
    // Packets from the joined peer that opened but were wrong.
    std::uint64_t badPackets() const { return badPackets_; }
    // Packets that did not open (forged, replayed, on the wrong channel): dropped.
    std::uint64_t rejectedPackets() const { return rejectedPackets_; }
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t bytesReceived() const { return bytesReceived_; }

private:
    // A would-be guest in one of the host's places, until it joins or is let go.
    struct Stranger {
        std::uint32_t connectId = 0;
        std::uint32_t firstSeen = 0;
        bool challenged = false;
        Nonce nonce{};
    };
    // Wrong codes tolerated from one address: a few at once, then one every while.
    struct TryBudget {
        double tries = 0;
        std::uint32_t updated = 0;
    };

    struct Watcher {
        _ENetPeer* peer = nullptr;
        std::uint32_t connectId = 0;
        PacketSeal seal;
    };

    Transport(_ENetHost* host, TransportOptions options, bool isHost);
    Watcher* WatcherAt(_ENetPeer* peer);
    const Watcher* FindWatcher(WatcherId id) const;
    Watcher* FindWatcher(WatcherId id);
    void ReceiveFromWatcher(Watcher& watcher);
    void LetWatcherGo(_ENetPeer* peer);
    bool AdmitWatcher(_ENetPeer* peer, const Hello& hello);
    void HandleConnect(_ENetPeer* peer, std::vector<TransportEvent>& events);
    void HandleReceive(_ENetPeer* peer, std::uint8_t channel, std::vector<std::uint8_t> bytes,
                       std::vector<TransportEvent>& events);
    void HandleDisconnect(_ENetPeer* peer, std::vector<TransportEvent>& events);
    void ReceiveFromJoined(std::uint8_t channel, const std::vector<std::uint8_t>& bytes,
                           std::vector<TransportEvent>& events);
    void ReceiveAsHost(_ENetPeer* peer, const std::vector<std::uint8_t>& bytes, std::vector<TransportEvent>& events);
    void ReceiveAsGuest(std::uint8_t channel, const std::vector<std::uint8_t>& bytes,
                        std::vector<TransportEvent>& events);
    void AnswerChallenge(const Challenge& challenge, std::vector<TransportEvent>& events);
    void HandleHello(_ENetPeer* peer, const Hello& hello, std::vector<TransportEvent>& events);
    void Refuse(_ENetPeer* peer, RefuseReason reason, const std::string& name, std::vector<TransportEvent>& events);
    bool TooManyTries(std::uint32_t address);
    void CountWrongCode(std::uint32_t address);
    void LetStrangersGo();
    void CheckForAnswer(std::vector<TransportEvent>& events);
    Stranger& StrangerAt(_ENetPeer* peer);
    void SendTo(_ENetPeer* peer, const Packet& packet);
    void SendRaw(_ENetPeer* peer, const std::vector<std::uint8_t>& bytes, bool reliable);
    void AddBadPacket(std::vector<TransportEvent>& events);

    _ENetHost* host_;
    TransportOptions options_;
    bool isHost_;
    _ENetPeer* joined_ = nullptr;
    _ENetPeer* connecting_ = nullptr;  // guest: the host before its welcome
    std::optional<PacketSeal> seal_;   // once the keys are known
    // Host: the stretched code and the salt of this hosting, the strangers by place,
    // the wrong codes by address.
    Key stretched_{};
    std::optional<Key> watchStretched_;
    Salt salt_{};
    std::vector<Watcher> watchers_;
    std::uint64_t watcherBytesSent_ = 0;
    std::uint64_t watchersDropped_ = 0;
    std::vector<Stranger> strangers_;
    std::map<std::uint32_t, TryBudget> tries_;
    // Guest: when the join began, and the hello sent.
    std::uint32_t joinStarted_ = 0;
    std::vector<std::uint8_t> sentHello_;
    std::uint64_t badPackets_ = 0;
    std::uint64_t rejectedPackets_ = 0;
    std::uint32_t badFromPeer_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
    std::vector<TransportEvent> pendingEvents_;
};

}  // namespace net
