/*
 * Encodes and decodes lobby messages in a fixed binary layout, derives the tag of a match code,
 * and reads endpoints from text. Decode accepts a datagram only when magic, version, kind and
 * exact size all match. It then copies the tag for kinds that carry one and hands the rest to
 * GetFields, which also rejects values no message has. Encode writes the same fields in the same
 * order, so Encode, GetFields and SizeOf must change together. ParseEndpoint reads numeric forms
 * only, IsEndpointText also admits host names, and ResolveEndpoint looks those names up through
 * getaddrinfo.
 */
#include "routes/Rendezvous.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <utility>

#include "net/Transport.h"

namespace net::rendezvous {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'z', 'L', 'b'};
// An endpoint on the wire: four address bytes, then two port bytes, all big-endian.
constexpr std::size_t kEndpointBytes = 6;

// The exact size of each kind; 0 for a kind that does not exist.
std::size_t SizeOf(Kind kind)
{
    switch (kind) {
    case Kind::Register:
    case Kind::Lookup:
    case Kind::RelayRequest:
    case Kind::Unregister:
        return kHeaderBytes + kTagBytes;
    case Kind::Registered:
        return kHeaderBytes + kEndpointBytes + 2;
    case Kind::Introduce:
        return kHeaderBytes + 2 * kEndpointBytes;
    case Kind::RelayReady:
        return kHeaderBytes + 2 * kEndpointBytes + 2 + kTokenBytes;
    case Kind::RelayBind:
        return kHeaderBytes + kTokenBytes;
    case Kind::RelayBound:
        return kHeaderBytes + kEndpointBytes;
    case Kind::NotFound:
        return kHeaderBytes;
    case Kind::Refused:
        return kHeaderBytes + 1;
    case Kind::Probe:
        return kHeaderBytes + kTagBytes + 1;
    }
    // Reached for a byte that names no enumerator; the 0 makes Decode reject it.
    return 0;
}

bool HasTag(Kind kind)
{
    // For these kinds the tag directly follows the header; Encode and Decode both place it by this
    // test.
    return kind == Kind::Register || kind == Kind::Lookup || kind == Kind::RelayRequest || kind == Kind::Unregister ||
           kind == Kind::Probe;
}

void PutEndpoint(std::vector<std::uint8_t>& out, const Endpoint& endpoint)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(endpoint.address >> shift));
    out.push_back(static_cast<std::uint8_t>(endpoint.port >> 8));
    out.push_back(static_cast<std::uint8_t>(endpoint.port));
}

Endpoint GetEndpoint(const std::uint8_t* at)
{
    Endpoint endpoint;
    endpoint.address = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
    endpoint.port = static_cast<std::uint16_t>((at[4] << 8) | at[5]);
    return endpoint;
}

bool ParseNumber(const std::string& text, std::uint32_t maximum, std::uint32_t& value)
{
    // Accepts at most five characters, all of them digits, so signs, spaces and "0x" are refused
    // before from_chars runs. Leading zeros pass ("007" is 7), and "65536" passes the length test
    // but fails a maximum of 65535.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= maximum;
}

}  // namespace

// The code is normalised first, so every written form of it gives one tag. If sodium cannot start
// or the hash fails (for example, when the kTagStretchKiB work area cannot be had), the default
// Tag{} is returned.
Tag TagOfCode(const std::string& code)
{
    // A slow hash with a fixed salt: whoever runs a lobby sees the tags of every code
    // registered there, and a fast one would let them search the codes behind them.
    static constexpr unsigned char kSalt[crypto_pwhash_SALTBYTES] = {'V', 'o', 'z', 'e', 'r', 'o', 'r', 'e',
                                                                     '2', ' ', 'l', 'o', 'b', 'b', 'y', '.'};
    // A function-local static, so sodium_init runs once and that first call is thread-safe under
    // C++11.
    static const bool ready = sodium_init() >= 0;
    Tag tag{};
    const std::string normal = NormalMatchCode(code);
    if (!ready || crypto_pwhash(tag.data(), tag.size(), normal.data(), normal.size(), kSalt, kTagStretchPasses,
                                kTagStretchKiB * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Tag{};
    return tag;
}

std::string ToString(const Endpoint& endpoint)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((endpoint.address >> shift) & 0xFF);
        text += shift ? "." : "";
    }
    return text + ":" + std::to_string(endpoint.port);
}

std::optional<Endpoint> ParseEndpoint(const std::string& text, std::uint16_t defaultPort)
{
    Endpoint endpoint;
    endpoint.port = defaultPort;
    std::string address = text;
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        std::uint32_t port = 0;
        if (!ParseNumber(text.substr(colon + 1), 65535, port) || port == 0)
            return std::nullopt;
        endpoint.port = static_cast<std::uint16_t>(port);
        address = text.substr(0, colon);
    }
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        // Parts 0 to 2 end at the next dot and the fourth takes the rest. So "1.2.3.4.5" fails on
        // the part "4.5", and "1.2.3" fails when its third dot is not found.
        const std::size_t dot = part < 3 ? address.find('.', start) : address.size();
        std::uint32_t value = 0;
        // ParseNumber alone would take "0001" as 1; the length test refuses parts longer than
        // three digits.
        if (dot == std::string::npos || !ParseNumber(address.substr(start, dot - start), 255, value) ||
            dot - start > 3)
            return std::nullopt;
        endpoint.address = (endpoint.address << 8) | value;
        start = dot + 1;
    }
    return endpoint;
}

namespace {

// A host name as a lobby may be written: labels of letters, digits and hyphens, not
// starting or ending with a hyphen, joined by single dots, with a letter somewhere (so
// that no short form of a numeric address passes for a name).
bool IsHostName(const std::string& name)
{
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.back() == '.' ||
        std::none_of(name.begin(), name.end(), [](char letter) { return std::isalpha(static_cast<unsigned char>(letter)); }))
        return false;
    std::size_t labelStart = 0;
    // The loop runs to i == size, so the last label is checked like those that end at a dot. A
    // label length of 0 catches "a..b".
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.') {
            const unsigned char letter = static_cast<unsigned char>(name[i]);
            if (!std::isalnum(letter) && letter != '-')
                return false;
            continue;
        }
        const std::size_t length = i - labelStart;
        if (length == 0 || length > 63 || name[labelStart] == '-' || name[i - 1] == '-')
            return false;
        labelStart = i + 1;
    }
    return true;
}

// The name and the port of "name[:port]"; the port 0 when it is not a number 1 … 65535.
std::pair<std::string, std::uint32_t> NameAndPort(const std::string& text, std::uint16_t defaultPort)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return {text, defaultPort};
    std::uint32_t port = 0;
    // Port 0 marks a bad port, including a written ":0"; IsEndpointText refuses it.
    if (!ParseNumber(text.substr(colon + 1), 65535, port))
        port = 0;
    return {text.substr(0, colon), port};
}

}  // namespace

bool IsEndpointText(const std::string& text)
{
    // The default port 1 only lets the form be tested; its value never matters here.
    if (ParseEndpoint(text, 1))
        return true;
    const auto [name, port] = NameAndPort(text, 1);
    return port != 0 && IsHostName(name);
}

std::optional<Endpoint> ResolveEndpoint(const std::string& text, std::uint16_t defaultPort)
{
    // A numeric form needs no lookup.
    if (const auto endpoint = ParseEndpoint(text, defaultPort))
        return endpoint;
    if (!IsEndpointText(text))
        return std::nullopt;
    const auto [name, port] = NameAndPort(text, defaultPort);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // The AF_INET hint asks for IPv4 answers only; the first answer with an IPv4 address wins.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // Frees the answer list on every return below.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> answers(found, freeaddrinfo);
    for (const addrinfo* answer = found; answer != nullptr; answer = answer->ai_next)
        if (answer->ai_family == AF_INET && answer->ai_addr != nullptr)
            return Endpoint{ntohl(reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr),
                            static_cast<std::uint16_t>(port)};
    return std::nullopt;
}

std::vector<std::uint8_t> Encode(const Message& message)
{
    // Order: magic, version, kind, the tag when the kind has one, then the per-kind fields in the
    // order GetFields reads them.
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    out.push_back(static_cast<std::uint8_t>(message.kind));
    if (HasTag(message.kind))
        out.insert(out.end(), message.tag.begin(), message.tag.end());
    switch (message.kind) {
    case Kind::Registered:
        PutEndpoint(out, message.seen);
        out.push_back(static_cast<std::uint8_t>(message.seconds >> 8));
        out.push_back(static_cast<std::uint8_t>(message.seconds));
        break;
    case Kind::Introduce:
        PutEndpoint(out, message.peer);
        PutEndpoint(out, message.seen);
        break;
    case Kind::RelayReady:
        PutEndpoint(out, message.peer);
        PutEndpoint(out, message.seen);
        out.push_back(static_cast<std::uint8_t>(message.relayPort >> 8));
        out.push_back(static_cast<std::uint8_t>(message.relayPort));
        out.insert(out.end(), message.token.begin(), message.token.end());
        break;
    case Kind::RelayBind:
        out.insert(out.end(), message.token.begin(), message.token.end());
        break;
    case Kind::RelayBound:
        PutEndpoint(out, message.seen);
        break;
    case Kind::Refused:
        out.push_back(static_cast<std::uint8_t>(message.reason));
        break;
    case Kind::Probe:
        out.push_back(message.answer ? 1 : 0);
        break;
    // NotFound and the tag-only kinds carry nothing after the header and tag.
    default:
        break;
    }
    return out;
}

bool HasMagic(const std::uint8_t* bytes, std::size_t size)
{
    // The size test comes first, so std::equal never reads past a short datagram.
    return size >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes);
}

namespace {

// The fields after the header and the tag; false when one holds a value no message has.
bool GetFields(const std::uint8_t* field, Message& message)
{
    switch (message.kind) {
    case Kind::Registered:
        message.seen = GetEndpoint(field);
        message.seconds = static_cast<std::uint16_t>((field[6] << 8) | field[7]);
        return true;
    case Kind::Introduce:
        message.peer = GetEndpoint(field);
        message.seen = GetEndpoint(field + kEndpointBytes);
        return true;
    case Kind::RelayReady:
        message.peer = GetEndpoint(field);
        message.seen = GetEndpoint(field + kEndpointBytes);
        field += 2 * kEndpointBytes;
        message.relayPort = static_cast<std::uint16_t>((field[0] << 8) | field[1]);
        std::copy(field + 2, field + 2 + kTokenBytes, message.token.begin());
        // A relay port of 0 rejects the whole message.
        return message.relayPort != 0;
    case Kind::RelayBind:
        std::copy(field, field + kTokenBytes, message.token.begin());
        return true;
    case Kind::RelayBound:
        message.seen = GetEndpoint(field);
        return true;
    case Kind::Refused:
        message.reason = static_cast<RefuseReason>(field[0]);
        // Only bytes 1 to 4, the four RefuseReason values, are accepted; for any other byte the
        // message is dropped even though the cast has already happened.
        return field[0] >= 1 && field[0] <= 4;
    case Kind::Probe:
        message.answer = field[0] == 1;
        // The answer byte must be exactly 0 or 1.
        return field[0] <= 1;
    default:
        return true;
    }
}

}  // namespace

std::optional<Message> Decode(const std::uint8_t* bytes, std::size_t size)
{
    // The size test comes first, so reading bytes[4] and bytes[5] stays in range.
    if (size < kHeaderBytes || !HasMagic(bytes, size) || bytes[4] != kVersion)
        return std::nullopt;
    Message message;
    message.kind = static_cast<Kind>(bytes[5]);
    // An unknown kind has size 0 and is refused before any field is read.
    if (SizeOf(message.kind) == 0 || size != SizeOf(message.kind))
        return std::nullopt;
    const std::uint8_t* field = bytes + kHeaderBytes;
    if (HasTag(message.kind)) {
        std::copy(field, field + kTagBytes, message.tag.begin());
        field += kTagBytes;
    }
    if (!GetFields(field, message))
        return std::nullopt;
    return message;
}

}  // namespace net::rendezvous
