#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The messages between the game and a lobby (vozerore2-lobby), and between the two
// games while they open a path through their routers.
//
// A host registers under a tag derived from the match code (the lobby never sees the
// code) and refreshes the registration while it waits; a guest looks the tag up and
// both are told the endpoint the lobby sees of the other, so they can punch a hole.
// When that cannot work, the guest asks for a relay: the lobby opens a UDP port of its
// own for the pair and gives each side a token; each side binds itself to that port by
// sending its token from the socket the connection uses, and from then on the lobby
// forwards, on that port only, between the two endpoints it saw there. A host may so
// have its guest and its watchers relayed at once, each through a port of its own.
//
// Wire format: a 4-byte magic, the protocol version, the kind, then fixed fields
// (addresses and ports big-endian, as on the wire everywhere). Every kind has one exact
// size; anything else is not a lobby message.
namespace net::rendezvous {

constexpr std::uint16_t kDefaultLobbyPort = 24718;
constexpr std::uint8_t kVersion = 2;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kHeaderBytes = 6;

using Tag = std::array<std::uint8_t, kTagBytes>;
// What a side of a relay proves itself with on the relay's port.
constexpr std::size_t kTokenBytes = 16;
using Token = std::array<std::uint8_t, kTokenBytes>;

// The tag a match code is registered under: the code as typed in any form (with or
// without its dash, in any case) stretched by Argon2id with a fixed salt, so the lobby
// holds nothing that is the code, and searching the codes behind the tags it sees costs
// about 20 ms of a core per guess (some 600 core-years for all 2^40 codes).
constexpr unsigned long long kTagStretchPasses = 3;
constexpr std::size_t kTagStretchKiB = 16 * 1024;
Tag TagOfCode(const std::string& code);

// An IPv4 endpoint, the address in host order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
    auto operator<=>(const Endpoint&) const = default;
};

std::string ToString(const Endpoint& endpoint);
// "a.b.c.d" or "a.b.c.d:port" (the default port when none is written); nothing for
// anything else. Never resolves names.
std::optional<Endpoint> ParseEndpoint(const std::string& text, std::uint16_t defaultPort);
// Whether the text can name a lobby: "a.b.c.d[:port]" or "name[:port]" (letters, digits,
// dots and hyphens). Looks nothing up.
bool IsEndpointText(const std::string& text);
// The endpoint the text names, a name looked up as an IPv4 address (this blocks for as
// long as the name server takes); nothing when it names none.
std::optional<Endpoint> ResolveEndpoint(const std::string& text, std::uint16_t defaultPort);

enum class Kind : std::uint8_t {
    Register = 1,      // host → lobby: tag
    Registered = 2,    // lobby → host: the endpoint the lobby sees, the seconds the entry lives
    Lookup = 3,        // guest → lobby: tag
    Introduce = 4,     // lobby → both: the other side's endpoint, and one's own as seen
    NotFound = 5,      // lobby → guest: nobody waits under that tag
    RelayRequest = 6,  // guest → lobby: tag
    RelayReady = 7,    // lobby → both: relay set up; the other side's endpoint, one's own,
                       // the relay's port on the lobby, the token of the side told
    Refused = 8,       // lobby → anyone: reason
    Unregister = 9,    // host → lobby: tag
    Probe = 10,        // game ↔ game while punching: tag, whether this answers a probe
    RelayBind = 11,    // side → the relay's port: its token
    RelayBound = 12,   // the relay's port → side: both sides bound; the endpoint seen there
};

enum class RefuseReason : std::uint8_t {
    Full = 1,         // the lobby holds as many registrations or relays as it may
    TagTaken = 2,     // another host waits under the same code
    TooFast = 3,      // this address asked too often
    HostBusy = 4,     // the host has as many relayed peers as it may
};

struct Message {
    Kind kind = Kind::Register;
    Tag tag{};                // Register, Lookup, RelayRequest, Unregister, Probe
    Endpoint peer;            // Introduce, RelayReady
    Endpoint seen;            // Registered, Introduce, RelayReady, RelayBound
    std::uint16_t seconds = 0;  // Registered
    std::uint16_t relayPort = 0;  // RelayReady
    Token token{};            // RelayReady, RelayBind
    RefuseReason reason = RefuseReason::Full;  // Refused
    bool answer = false;      // Probe
};

std::vector<std::uint8_t> Encode(const Message& message);
// Checks magic, version, kind and the exact size before reading a field.
std::optional<Message> Decode(const std::uint8_t* bytes, std::size_t size);
// Whether a datagram carries the lobby's magic (so that it is not game traffic).
bool HasMagic(const std::uint8_t* bytes, std::size_t size);

}  // namespace net::rendezvous
