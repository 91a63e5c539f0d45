#include "routes/LobbyService.h"

#include <sodium.h>

#include <algorithm>

namespace net::rendezvous {

namespace {

// A relay counts as in use while it carried something this recently: while all of a
// host's relays are, another peer asking for the host hears that the host is busy;
// otherwise the longest idle one gives its place.
constexpr std::int64_t kRelayInUseMs = 5000;

bool SameToken(const Token& a, const Token& b)
{
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Take(double& tokens, std::int64_t& lastMs, std::int64_t nowMs, double perSecond, double burst, double amount)
{
    const double elapsed = static_cast<double>(std::max<std::int64_t>(0, nowMs - lastMs));
    tokens = std::min(burst, tokens + perSecond * elapsed / 1000.0);
    lastMs = nowMs;
    if (tokens < amount)
        return false;
    tokens -= amount;
    return true;
}

void Send(std::vector<Outgoing>& out, const Endpoint& to, const Message& message)
{
    out.push_back({to, Encode(message)});
}

void SendRefused(std::vector<Outgoing>& out, const Endpoint& to, RefuseReason reason)
{
    Message refused;
    refused.kind = Kind::Refused;
    refused.reason = reason;
    Send(out, to, refused);
}

void SendNotFound(std::vector<Outgoing>& out, const Endpoint& to)
{
    Message notFound;
    notFound.kind = Kind::NotFound;
    Send(out, to, notFound);
}

// Tells each side of a pair the other's endpoint and its own as the lobby sees it.
void SendPair(std::vector<Outgoing>& out, Kind kind, const Endpoint& host, const Endpoint& guest)
{
    Message message;
    message.kind = kind;
    message.peer = host;
    message.seen = guest;
    Send(out, guest, message);
    message.peer = guest;
    message.seen = host;
    Send(out, host, message);
}

}  // namespace

LobbyService::LobbyService(LobbyLimits limits, RelayPorts* ports) : limits_(limits), ports_(ports)
{
    // For the relays' tokens.
    if (sodium_init() < 0)
        ports_ = nullptr;
}

LobbyService::~LobbyService()
{
    if (ports_)
        for (const auto& relay : relays_)
            ports_->Close(relay.first);
}

bool LobbyService::Allow(std::uint32_t address, std::int64_t nowMs)
{
    auto bucket = buckets_.find(address);
    if (bucket == buckets_.end()) {
        // Full of addresses that are still paying off their bursts: the newcomer waits
        // for the next expiry, rather than the table growing.
        if (buckets_.size() >= limits_.maxTrackedAddresses)
            return false;
        bucket = buckets_.emplace(address, Bucket{limits_.messageBurst, nowMs}).first;
    }
    return Take(bucket->second.tokens, bucket->second.lastMs, nowMs, limits_.messagesPerSecond, limits_.messageBurst, 1);
}

void LobbyService::Receive(std::uint16_t at, const Endpoint& from, const std::uint8_t* bytes, std::size_t size,
                           std::int64_t nowMs, std::vector<Outgoing>& out)
{
    ++counters_.received;
    if (at != kLobbyPort) {
        ReceiveOnRelay(at, from, bytes, size, nowMs, out);
        return;
    }
    if (const auto message = Decode(bytes, size)) {
        if (!Allow(from.address, nowMs)) {
            ++counters_.tooFast;
            return;
        }
        Handle(from, *message, nowMs, out);
        return;
    }
    ++counters_.junk;
}

void LobbyService::Handle(const Endpoint& from, const Message& message, std::int64_t nowMs, std::vector<Outgoing>& out)
{
    switch (message.kind) {
    case Kind::Register:
        HandleRegister(from, message.tag, nowMs, out);
        break;
    case Kind::Lookup:
        HandleLookup(from, message.tag, nowMs, out);
        break;
    case Kind::RelayRequest:
        HandleRelayRequest(from, message.tag, nowMs, out);
        break;
    case Kind::Unregister:
        HandleUnregister(from, message.tag);
        break;
    default:
        // What only the lobby sends, or what the games send each other.
        ++counters_.junk;
        break;
    }
}

const LobbyService::Registration* LobbyService::LiveRegistration(const Tag& tag, std::int64_t nowMs) const
{
    const auto registration = registrations_.find(tag);
    if (registration == registrations_.end() || registration->second.expiresMs <= nowMs)
        return nullptr;
    return &registration->second;
}

void LobbyService::HandleRegister(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out)
{
    auto registration = registrations_.find(tag);
    if (registration != registrations_.end() && registration->second.host != from) {
        if (registration->second.expiresMs > nowMs) {
            SendRefused(out, from, RefuseReason::TagTaken);
            return;
        }
        RemoveRegistration(registration);
        registration = registrations_.end();
    }
    if (registration == registrations_.end()) {
        if (registrations_.size() >= limits_.maxRegistrations ||
            registrationsPerAddress_[from.address] >= limits_.maxRegistrationsPerAddress) {
            if (registrationsPerAddress_[from.address] == 0)
                registrationsPerAddress_.erase(from.address);
            ++counters_.refusedFull;
            SendRefused(out, from, RefuseReason::Full);
            return;
        }
        Registration fresh;
        fresh.host = from;
        fresh.introductions = {limits_.introductionBurst, nowMs};
        registration = registrations_.emplace(tag, fresh).first;
        ++registrationsPerAddress_[from.address];
    }
    registration->second.expiresMs = nowMs + limits_.registrationLifetimeMs;
    Message registered;
    registered.kind = Kind::Registered;
    registered.seen = from;
    registered.seconds = static_cast<std::uint16_t>(std::min<std::int64_t>(limits_.registrationLifetimeMs / 1000, 65535));
    Send(out, from, registered);
}

void LobbyService::HandleLookup(const Endpoint& from, const Tag& tag, std::int64_t nowMs, std::vector<Outgoing>& out)
{
    auto registration = registrations_.find(tag);
    if (!LiveRegistration(tag, nowMs) || registration->second.host == from) {
        SendNotFound(out, from);
        return;
    }
    // Every introduction makes the host send probes to the endpoint named: a bounded
    // number a second, whoever asks.
    Bucket& bucket = registration->second.introductions;
    if (!Take(bucket.tokens, bucket.lastMs, nowMs, limits_.introductionsPerSecond, limits_.introductionBurst, 1)) {
        ++counters_.tooFast;
        SendRefused(out, from, RefuseReason::TooFast);
        return;
    }
    SendPair(out, Kind::Introduce, registration->second.host, from);
}

void LobbyService::HandleRelayRequest(const Endpoint& from, const Tag& tag, std::int64_t nowMs,
                                      std::vector<Outgoing>& out)
{
    auto registration = registrations_.find(tag);
    if (!LiveRegistration(tag, nowMs) || registration->second.host == from) {
        SendNotFound(out, from);
        return;
    }
    const Endpoint host = registration->second.host;
    // Asked again (an answer was lost): the same port and tokens.
    if (const auto known = relayOfPair_.find({host, from}); known != relayOfPair_.end()) {
        SendRelayReady(known->second, relays_.at(known->second), out);
        return;
    }
    std::optional<RefuseReason> refusal;
    const auto port = OpenRelay(host, from, tag, nowMs, refusal);
    if (!port) {
        if (refusal == RefuseReason::Full)
            ++counters_.refusedFull;
        SendRefused(out, from, refusal.value_or(RefuseReason::Full));
        return;
    }
    SendRelayReady(*port, relays_.at(*port), out);
}

std::optional<std::uint16_t> LobbyService::OpenRelay(const Endpoint& host, const Endpoint& peer, const Tag& tag,
                                                     std::int64_t nowMs, std::optional<RefuseReason>& refusal)
{
    if (!MakeRoomForHost(host, tag, nowMs)) {
        refusal = RefuseReason::HostBusy;
        return std::nullopt;
    }
    refusal = RefuseReason::Full;
    if (ports_ == nullptr || relays_.size() >= limits_.maxRelays)
        return std::nullopt;
    const auto port = ports_->Open();
    if (!port)
        return std::nullopt;
    if (*port == kLobbyPort || relays_.count(*port))
        return std::nullopt;  // not a port of a new relay: nothing of ours to close
    Relay relay;
    relay.tag = tag;
    relay.host.asked = host;
    relay.peer.asked = peer;
    randombytes_buf(relay.host.token.data(), relay.host.token.size());
    randombytes_buf(relay.peer.token.data(), relay.peer.token.size());
    relay.createdMs = nowMs;
    relay.lastMs = nowMs;
    relay.bytes = {limits_.relayBurstBytes, nowMs};
    relays_.emplace(*port, relay);
    relayOfPair_[{host, peer}] = *port;
    refusal.reset();
    return port;
}

// A host's relays are shared by its codes: those asking by one code (the watch code,
// which is meant to be handed out) can hold all of its places but one, so that they
// never keep the other code's peer (the guest) out.
bool LobbyService::MakeRoomForHost(const Endpoint& host, const Tag& tag, std::int64_t nowMs)
{
    std::size_t ofHost = 0;
    std::size_t ofCode = 0;
    std::optional<std::uint16_t> oldest;        // the host's longest idle relay
    std::optional<std::uint16_t> oldestOfCode;  // … of those asked by this code
    for (const auto& [port, relay] : relays_) {
        if (relay.host.asked != host)
            continue;
        ++ofHost;
        if (!oldest || relay.lastMs < relays_.at(*oldest).lastMs)
            oldest = port;
        if (relay.tag != tag)
            continue;
        ++ofCode;
        if (!oldestOfCode || relay.lastMs < relays_.at(*oldestOfCode).lastMs)
            oldestOfCode = port;
    }
    const bool codeFull = ofCode + 1 >= limits_.maxRelaysPerHost;
    if (!codeFull && ofHost < limits_.maxRelaysPerHost)
        return true;
    // A peer that left (or started again from another port) leaves its relay behind
    // until it expires: the longest idle one gives its place once it is not in use.
    const std::optional<std::uint16_t> leaving = codeFull ? oldestOfCode : oldest;
    if (!leaving || nowMs - relays_.at(*leaving).lastMs < kRelayInUseMs)
        return false;
    RemoveRelay(*leaving);
    return true;
}

void LobbyService::SendRelayReady(std::uint16_t port, const Relay& relay, std::vector<Outgoing>& out) const
{
    Message message;
    message.kind = Kind::RelayReady;
    message.relayPort = port;
    message.peer = relay.host.asked;
    message.seen = relay.peer.asked;
    message.token = relay.peer.token;
    Send(out, relay.peer.asked, message);
    message.peer = relay.peer.asked;
    message.seen = relay.host.asked;
    message.token = relay.host.token;
    Send(out, relay.host.asked, message);
}

void LobbyService::HandleUnregister(const Endpoint& from, const Tag& tag)
{
    const auto registration = registrations_.find(tag);
    if (registration == registrations_.end() || registration->second.host != from)
        return;
    // The relays made under this registration go with it; the host's others stay.
    std::vector<std::uint16_t> gone;
    for (const auto& [port, relay] : relays_)
        if (relay.host.asked == from && relay.tag == tag)
            gone.push_back(port);
    for (const std::uint16_t port : gone)
        RemoveRelay(port);
    RemoveRegistration(registration);
}

bool LobbyService::Charge(Relay& relay, std::size_t size, std::int64_t nowMs)
{
    return Take(relay.bytes.tokens, relay.bytes.lastMs, nowMs, limits_.relayBytesPerSecond, limits_.relayBurstBytes,
                static_cast<double>(size));
}

void LobbyService::ReceiveOnRelay(std::uint16_t port, const Endpoint& from, const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t nowMs, std::vector<Outgoing>& out)
{
    const auto found = relays_.find(port);
    if (found == relays_.end()) {
        ++counters_.junk;
        return;
    }
    Relay& relay = found->second;
    if (const auto message = Decode(bytes, size); message && message->kind == Kind::RelayBind) {
        if (!Bind(port, relay, from, message->token, nowMs, out))
            ++counters_.junk;
        return;
    }
    // Only what comes from a bound side goes on, to the other side, from this port.
    const Side* to = relay.host.bound == from ? &relay.peer : relay.peer.bound == from ? &relay.host : nullptr;
    if (to == nullptr) {
        ++counters_.junk;
        return;
    }
    if (!to->bound || size > limits_.maxRelayDatagram || !Charge(relay, size, nowMs)) {
        ++counters_.relayDropped;
        return;
    }
    relay.lastMs = nowMs;
    ++counters_.relayedDatagrams;
    counters_.relayedBytes += size;
    out.push_back({*to->bound, std::vector<std::uint8_t>(bytes, bytes + size), port});
}

// A side's token from where it sends on the relay's port: that endpoint is the side's
// from now on. Both told once both sides are bound (and a side again whenever it asks),
// so that neither sends into a relay that cannot deliver yet. False for a bind that is
// nobody's.
bool LobbyService::Bind(std::uint16_t port, Relay& relay, const Endpoint& from, const Token& token, std::int64_t nowMs,
                        std::vector<Outgoing>& out)
{
    Side* side = SameToken(token, relay.host.token) ? &relay.host : SameToken(token, relay.peer.token) ? &relay.peer : nullptr;
    // A side binds once: a token seen on the way cannot take the side over.
    if (side == nullptr || (side->bound && *side->bound != from))
        return false;
    if (!Charge(relay, kHeaderBytes + kTokenBytes, nowMs)) {
        ++counters_.relayDropped;
        return true;
    }
    const Side& other = side == &relay.host ? relay.peer : relay.host;
    const bool completes = !side->bound && other.bound;
    side->bound = from;
    relay.lastMs = nowMs;
    if (!other.bound)
        return true;
    Message bound;
    bound.kind = Kind::RelayBound;
    bound.seen = from;
    out.push_back({from, Encode(bound), port});
    if (completes) {
        bound.seen = *other.bound;
        out.push_back({*other.bound, Encode(bound), port});
    }
    return true;
}

void LobbyService::RemoveRelay(std::uint16_t port)
{
    const auto relay = relays_.find(port);
    if (relay == relays_.end())
        return;
    const Endpoint host = relay->second.host.asked;
    relayOfPair_.erase({host, relay->second.peer.asked});
    relays_.erase(relay);
    if (ports_)
        ports_->Close(port);
}

void LobbyService::RemoveRegistration(std::map<Tag, Registration>::iterator registration)
{
    const auto count = registrationsPerAddress_.find(registration->second.host.address);
    if (count != registrationsPerAddress_.end() && --count->second == 0)
        registrationsPerAddress_.erase(count);
    registrations_.erase(registration);
}

void LobbyService::Expire(std::int64_t nowMs)
{
    for (auto registration = registrations_.begin(); registration != registrations_.end();) {
        const auto next = std::next(registration);
        if (registration->second.expiresMs <= nowMs)
            RemoveRegistration(registration);
        registration = next;
    }
    for (auto relay = relays_.begin(); relay != relays_.end();) {
        const auto next = std::next(relay);
        const Relay& pair = relay->second;
        const bool unbound = !pair.host.bound || !pair.peer.bound;
        if (nowMs - pair.lastMs >= limits_.relayIdleMs || (unbound && nowMs - pair.createdMs >= limits_.relayBindMs))
            RemoveRelay(relay->first);
        relay = next;
    }
    // An address whose bucket has filled up again is as good as new.
    std::erase_if(buckets_, [&](const auto& entry) {
        const double refilled =
            entry.second.tokens + limits_.messagesPerSecond * static_cast<double>(nowMs - entry.second.lastMs) / 1000.0;
        return refilled >= limits_.messageBurst;
    });
}

}  // namespace net::rendezvous
