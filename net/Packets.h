#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/ScriptFields.h"

// The messages two machines exchange in a net match, and their wire format: one kind
// byte, the protocol version byte, then the kind's fields, little-endian, nothing after
// them. Every packet from the peer is untrusted: Decode checks the size, the kind, the
// version and every field's range before the packet is used, and gives nothing for a
// packet that is wrong in any way. (After the handshake every packet also travels
// sealed with the session's keys; see Transport.h.)
namespace net {

constexpr std::uint8_t kProtocolVersion = 2;
// The first version, whose hello had no nonce: still read, so it can be refused politely.
constexpr std::uint8_t kFirstProtocolVersion = 1;
constexpr std::size_t kMaxPacketBytes = 256;
constexpr std::size_t kMaxInputSlotsPerPacket = 32;  // ticks one input packet carries
constexpr std::size_t kMaxWatchedTicksPerPacket = 64;  // confirmed ticks one packet to a watcher carries
constexpr std::uint16_t kBothPlayersSlotBits = 0x0FFF;  // both players' twelve key slots
constexpr std::size_t kCodeProofBytes = 16;
constexpr std::size_t kNonceBytes = 24;
constexpr std::size_t kSaltBytes = 16;
// How hard the host asks the code to be stretched (Argon2id): passes over the memory,
// and the memory in KiB. The bounds keep a hostile host from asking for the absurd.
constexpr std::uint8_t kMinStretchPasses = 1;
constexpr std::uint8_t kMaxStretchPasses = 10;
constexpr std::uint32_t kMinStretchKiB = 8;
constexpr std::uint32_t kMaxStretchKiB = 256 * 1024;
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::uint8_t kHashBytes = 8;
constexpr std::uint8_t kPlayerSlotBits = 0x3F;  // a player's six key slots
// Tick numbers stay far below the 32-bit limit (a year of play at 10 ms a tick), so
// sums of a tick and a count never overflow.
constexpr std::uint32_t kMaxTick = 1u << 31;

enum class PacketKind : std::uint8_t {
    Hello = 1,
    Welcome = 2,
    Refuse = 3,
    Settings = 4,
    Start = 5,
    Input = 6,
    Hash = 7,
    Pause = 8,
    Resume = 9,
    Bye = 10,
    Challenge = 11,
    WatchMatch = 12,
    Watched = 13,
    WatchEnd = 14,
};

enum class RefuseReason : std::uint8_t {
    WrongCode = 0,
    WrongVersion = 1,
    Busy = 2,
    TooManyTries = 3,  // wrong codes from this address, too many in a short while
};

struct GameVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    friend bool operator==(const GameVersion&, const GameVersion&) = default;
};

// This program's version (the project's, e.g. 2.52), which a peer must share.
GameVersion ThisGameVersion();

// The host's first message to a would-be guest: the salt the code is stretched with
// (drawn afresh for each hosting), a nonce drawn for this connection alone, and how hard
// to stretch the code.
struct Challenge {
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::array<std::uint8_t, kNonceBytes> nonce{};
    std::uint8_t stretchPasses = kMinStretchPasses;
    std::uint32_t stretchKiB = kMinStretchKiB;
    friend bool operator==(const Challenge&, const Challenge&) = default;
};

// The guest's answer to the challenge. Its first fields (the versions, the proof, the
// name) never change, so a host of any protocol version can read them and refuse a
// different one politely; the first version's hello ends after the name, later ones
// add the guest's own nonce. The proof is keyed with the stretched code and both
// nonces, so it is worth nothing for any other connection.
struct Hello {
    std::uint8_t protocol = kProtocolVersion;
    GameVersion game;
    std::array<std::uint8_t, kCodeProofBytes> codeProof{};
    std::string name;  // optional, at most kMaxNameBytes bytes
    std::array<std::uint8_t, kNonceBytes> nonce{};  // not in the first version's hello
    friend bool operator==(const Hello&, const Hello&) = default;
};

struct Welcome {
    std::string name;  // the host's, optional
    friend bool operator==(const Welcome&, const Welcome&) = default;
};

struct Refuse {
    RefuseReason reason = RefuseReason::WrongCode;
    friend bool operator==(const Refuse&, const Refuse&) = default;
};

// The host's rules for the match; the guest plays by them without storing them.
struct MatchSettings {
    std::int16_t eraseMode = 0;  // 0 lines of three, 1 groups of four
    std::int32_t attack1P = OptionNamed("Attack1P").fallback;  // 0 … kMaxAttack
    std::int32_t attack2P = OptionNamed("Attack2P").fallback;
    std::int32_t itemInterval1P = OptionNamed("ItemInterval1P").fallback;  // 0 … kMaxItemInterval
    std::int32_t itemInterval2P = OptionNamed("ItemInterval2P").fallback;
    bool isSousai = false;
    std::int32_t fallSpeed1P = 2;  // kMinFallSpeed … kMaxFallSpeed, as the settings dialog offers
    std::int32_t fallSpeed2P = 2;
    std::uint16_t tickMs = 150;  // kMinTickMs … kMaxTickMs
    std::uint32_t randomState = 1;
    friend bool operator==(const MatchSettings&, const MatchSettings&) = default;
};
// The ranges of the options a match's settings carry: what the settings dialog offers.
constexpr std::int32_t kMaxAttack = OptionNamed("Attack1P").highest;
constexpr std::int32_t kMaxItemInterval = OptionNamed("ItemInterval1P").highest;
constexpr std::int32_t kMinFallSpeed = 2;
constexpr std::int32_t kMaxFallSpeed = 50;
constexpr std::uint16_t kMinTickMs = 10;
constexpr std::uint16_t kMaxTickMs = 1000;

struct Start {
    friend bool operator==(const Start&, const Start&) = default;
};

// The sender's own key slots for the ticks firstTick … firstTick + keySlots.size() - 1
// (every tick the receiver has not yet confirmed), the number of the receiver's ticks
// the sender holds without a gap (ack), the tick the sender is at, and how far ahead of
// the receiver it sees itself (for keeping the clocks together).
struct Input {
    std::uint32_t firstTick = 0;
    std::vector<std::uint8_t> keySlots;  // six bits each (not "slots": a word Qt takes)
    std::uint32_t ack = 0;
    std::uint32_t senderTick = 0;
    std::int8_t advantage = 0;
    friend bool operator==(const Input&, const Input&) = default;
};

// A 64-bit hash of the state after `tick` confirmed ticks.
struct Hash {
    std::uint32_t tick = 0;
    std::uint64_t value = 0;
    friend bool operator==(const Hash&, const Hash&) = default;
};

// Pause at `tick` (both sides stop when they have run that many ticks); `who` is the
// side (0 host, 1 guest) whose player asked.
struct Pause {
    std::uint32_t tick = 0;
    std::uint8_t who = 0;
    friend bool operator==(const Pause&, const Pause&) = default;
};

struct Resume {
    std::uint32_t tick = 0;
    std::uint8_t who = 0;
    friend bool operator==(const Resume&, const Resume&) = default;
};

struct Bye {
    friend bool operator==(const Bye&, const Bye&) = default;
};

// To a watcher: a match begins (or the one under way, for a watcher arriving late):
// its number on the host's connection, its rules and the wins counted before it.
struct WatchMatch {
    std::uint32_t number = 0;
    MatchSettings settings;
    std::array<std::uint16_t, 2> wins{};
    friend bool operator==(const WatchMatch&, const WatchMatch&) = default;
};

// To a watcher: both players' confirmed key slots (twelve bits each) for the ticks
// firstTick … firstTick + inputs.size() - 1 of the match under way. Never a guess.
struct Watched {
    std::uint32_t firstTick = 0;
    std::vector<std::uint16_t> inputs;
    friend bool operator==(const Watched&, const Watched&) = default;
};

// To a watcher: the match was cut short (a lost connection, a goodbye); the players'
// replays end after `ticks` ticks, and so does the watcher's.
struct WatchEnd {
    std::uint32_t ticks = 0;
    friend bool operator==(const WatchEnd&, const WatchEnd&) = default;
};

using Packet = std::variant<Hello, Welcome, Refuse, MatchSettings, Start, Input, Hash, Pause, Resume, Bye, Challenge,
                            WatchMatch, Watched, WatchEnd>;

PacketKind KindOf(const Packet& packet);

std::vector<std::uint8_t> Encode(const Packet& packet);

// Whether a packet belongs on the unreliable input channel (input only) rather than
// the reliable one (everything else, the control messages among them).
bool TravelsUnreliably(const Packet& packet);

// The packet, or nothing when the bytes are not exactly one valid packet of this
// protocol version (a hello of any version is read, so it can be refused; one of the
// first version in that version's layout).
std::optional<Packet> Decode(std::span<const std::uint8_t> bytes);

}  // namespace net
