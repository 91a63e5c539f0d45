#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/ScriptFields.h"

// The messages two machines exchange in a net match, and their wire format: one kind
// byte, the protocol version byte, then the kind's fields, little-endian, nothing after
// them. Every packet from the peer is untrusted: Decode checks the size, the kind, the
// version and every field's range before the packet is used, and gives nothing for a
// packet that is wrong in any way.
namespace net {

constexpr std::uint8_t kProtocolVersion = 1;
constexpr std::size_t kMaxPacketBytes = 256;
constexpr std::size_t kMaxInputSlotsPerPacket = 32;  // ticks one input packet carries
constexpr std::size_t kCodeProofBytes = 16;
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
};

enum class RefuseReason : std::uint8_t {
    WrongCode = 0,
    WrongVersion = 1,
    Busy = 2,
};

struct GameVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    friend bool operator==(const GameVersion&, const GameVersion&) = default;
};

// This program's version (the project's, e.g. 2.52), which a peer must share.
GameVersion ThisGameVersion();

// The guest's first message. Its layout never changes, so a host of any protocol
// version can read it and refuse a different one politely.
struct Hello {
    std::uint8_t protocol = kProtocolVersion;
    GameVersion game;
    std::array<std::uint8_t, kCodeProofBytes> codeProof{};
    std::string name;  // optional, at most kMaxNameBytes bytes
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

using Packet = std::variant<Hello, Welcome, Refuse, MatchSettings, Start, Input, Hash, Pause, Resume, Bye>;

PacketKind KindOf(const Packet& packet);

std::vector<std::uint8_t> Encode(const Packet& packet);

// The packet, or nothing when the bytes are not exactly one valid packet of this
// protocol version (a hello of any version is read, so it can be refused).
std::optional<Packet> Decode(std::span<const std::uint8_t> bytes);

}  // namespace net
