/*
 * Builds, parses and exchanges the local network discovery datagrams: a fixed header (magic,
 * version, kind, 64-bit nonce) followed, for answers, by the game port, the waiting flag and a
 * length-prefixed name. The Browser sends one query, carrying its random nonce, to every broadcast
 * target it finds, and keeps only answers echoing that nonce. The Announcer answers queries on the
 * discovery port, limited by a token bucket that it refills only as datagrams arrive. Names pass
 * through FitName before going out and are checked again as plain text on arrival.
 */
#include "routes/LanDiscovery.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <random>

namespace net::lan {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'z', 'L', 'n'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kQueryKind = 1;
constexpr std::uint8_t kAnswerKind = 2;
// Magic, version, kind, nonce, port, waiting flag and name length add up to 18 bytes, so the
// longest answer is 18 + 40 = 58 bytes, still under the 64-byte query.
constexpr std::size_t kAnswerFixedBytes = 4 + 1 + 1 + 8 + 2 + 1 + 1;
// Refill rate and cap of the Announcer's bucket: after 400 ms it gains 5 * 0.4 = 2 answers, and
// never holds more than 10.
constexpr double kAnswersPerSecond = 5;
constexpr double kAnswerBurst = 10;

// Overwrites `out` with the 14-byte header. The nonce goes least significant byte first, unlike
// the port in answers, which goes most significant byte first.
void PutHeader(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint64_t nonce)
{
    out.assign(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    out.push_back(kind);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(nonce >> (8 * i)));
}

bool HeaderIs(const std::uint8_t* bytes, std::size_t size, std::uint8_t kind, std::uint64_t& nonce)
{
    // Checks the 14 header bytes before reading them. Callers still check the total size against
    // their own kind.
    if (size < 14 || !std::equal(kMagic.begin(), kMagic.end(), bytes) || bytes[4] != kVersion || bytes[5] != kind)
        return false;
    nonce = 0;
    for (int i = 0; i < 8; ++i)
        nonce |= std::uint64_t{bytes[6 + i]} << (8 * i);
    return true;
}

// The length of the UTF-8 character starting with `lead`; 0 for a byte that starts none.
std::size_t CharacterLength(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Well-formed UTF-8 (no over-long forms checked beyond the lead byte) without control
// characters.
bool PlainText(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = CharacterLength(lead);
        if (length == 0 || i + length > text.size() || lead < 0x20 || lead == 0x7F)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

}  // namespace

std::string FitName(const std::string& name)
{
    std::string fitted;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharacterLength(static_cast<std::uint8_t>(name[i]));
        // Stops at the first malformed or truncated character, or before one that would pass 40
        // bytes. After 39 bytes, a two-byte character ends the name at 39.
        if (length == 0 || i + length > name.size() || fitted.size() + length > kMaxNameBytes)
            break;
        const std::string character = name.substr(i, length);
        // A control character is dropped and the rest of the name is kept.
        if (PlainText(character))
            fitted += character;
        i += length;
    }
    return fitted;
}

std::vector<std::uint8_t> EncodeQuery(const Query& query)
{
    std::vector<std::uint8_t> out;
    PutHeader(out, kQueryKind, query.nonce);
    // Zero padding brings every query to 64 bytes, more than any answer.
    out.resize(kQueryBytes, 0);
    return out;
}

std::vector<std::uint8_t> EncodeAnswer(const Answer& answer)
{
    const std::string name = FitName(answer.name);
    std::vector<std::uint8_t> out;
    PutHeader(out, kAnswerKind, answer.nonce);
    // Port 24719 goes out as the bytes 0x60, 0x8F.
    out.push_back(static_cast<std::uint8_t>(answer.gamePort >> 8));
    out.push_back(static_cast<std::uint8_t>(answer.gamePort));
    out.push_back(answer.waiting ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

std::optional<Query> DecodeQuery(const std::uint8_t* bytes, std::size_t size)
{
    Query query;
    if (size != kQueryBytes || !HeaderIs(bytes, size, kQueryKind, query.nonce))
        return std::nullopt;
    return query;
}

std::optional<Answer> DecodeAnswer(const std::uint8_t* bytes, std::size_t size)
{
    Answer answer;
    // The fixed part is checked first, so bytes 14 to 17 can be read safely.
    if (size < kAnswerFixedBytes || !HeaderIs(bytes, size, kAnswerKind, answer.nonce))
        return std::nullopt;
    answer.gamePort = static_cast<std::uint16_t>((bytes[14] << 8) | bytes[15]);
    const std::uint8_t waiting = bytes[16];
    const std::size_t nameBytes = bytes[17];
    // The length byte must account for every byte that follows, so trailing data or a short name
    // makes the answer invalid.
    if (answer.gamePort == 0 || waiting > 1 || nameBytes > kMaxNameBytes || size != kAnswerFixedBytes + nameBytes)
        return std::nullopt;
    answer.waiting = waiting == 1;
    answer.name.assign(reinterpret_cast<const char*>(bytes + kAnswerFixedBytes), nameBytes);
    if (!PlainText(answer.name))
        return std::nullopt;
    return answer;
}

Announcer::Announcer(std::string name, std::uint16_t gamePort, std::string& error, std::uint16_t discoveryPort)
    : socket_(INADDR_ANY, discoveryPort, true, error), name_(FitName(name)), gamePort_(gamePort)
{
}

void Announcer::Service(std::int64_t nowMs)
{
    rendezvous::Endpoint from;
    for (int round = 0; round < 64; ++round) {
        const auto bytes = socket_.Receive(from, kQueryBytes);
        if (!bytes)
            return;
        const auto query = DecodeQuery(bytes->data(), bytes->size());
        // The refill runs for every datagram read, valid or not. With lastMs_ starting at 0, the
        // first refill reaches the cap of 10.
        tokens_ = std::min(kAnswerBurst, tokens_ + kAnswersPerSecond * static_cast<double>(nowMs - lastMs_) / 1000.0);
        lastMs_ = nowMs;
        // Junk, a query over budget, or one from port 0 still counts as one of the 64 reads per
        // call, so a flood cannot hold Service in this loop.
        if (!query || tokens_ < 1 || from.port == 0)
            continue;
        tokens_ -= 1;
        socket_.Send(from, EncodeAnswer({query->nonce, gamePort_, waiting_, name_}));
        ++answered_;
    }
}

Browser::Browser(std::string& error, std::uint16_t discoveryPort)
    : socket_(INADDR_ANY, 0, false, error), discoveryPort_(discoveryPort), nonce_(std::random_device{}() | (std::uint64_t{std::random_device{}()} << 32))
{
    socket_.EnableBroadcast();
}

void Browser::Query()
{
    const auto query = EncodeQuery({nonce_});
    std::vector<std::uint32_t> targets = {INADDR_LOOPBACK, INADDR_BROADCAST};
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_BROADCAST) ||
                !entry->ifa_netmask)
                continue;
            // From the address and its mask: an interface set up without a broadcast
            // address reports none.
            const auto address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            const auto mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            // A mask of 0 would yield the limited broadcast, already listed. All ones would yield
            // the interface's own address.
            if (mask != 0xFFFFFFFF && mask != 0)
                targets.push_back(address | ~mask);
        }
        freeifaddrs(interfaces);
    }
    // Sorting and removing duplicates keeps two interfaces on one subnet from sending the query
    // twice.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (std::uint32_t target : targets)
        socket_.Send({target, discoveryPort_}, query);
}

void Browser::Service()
{
    rendezvous::Endpoint from;
    for (int round = 0; round < 256; ++round) {
        const auto bytes = socket_.Receive(from, 128);
        if (!bytes)
            return;
        const auto answer = DecodeAnswer(bytes->data(), bytes->size());
        if (!answer || answer->nonce != nonce_)
            continue;
        const rendezvous::Endpoint game{from.address, answer->gamePort};
        // A game is known by its sender's address and its announced port, so a new answer from the
        // same game updates its name and waiting flag.
        const auto known = std::find_if(games_.begin(), games_.end(), [&](const LanGame& g) { return g.endpoint == game; });
        if (known != games_.end()) {
            known->name = answer->name;
            known->waiting = answer->waiting;
        } else if (games_.size() < kMaxGames) {
            games_.push_back({game, answer->name, answer->waiting});
        }
    }
}

}  // namespace net::lan
