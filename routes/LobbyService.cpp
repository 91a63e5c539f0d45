#include "routes/LobbyService.h"

#include <algorithm>

namespace net::rendezvous {

namespace {

// A relay counts as in use while it carried something this recently: another guest
// asking for the host then hears that the host is busy.
constexpr std::int64_t kRelayInUseMs = 5000;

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

void LobbyService::Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                           std::vector<Outgoing>& out)
{
    ++counters_.received;
    if (const auto message = Decode(bytes, size)) {
        if (!Allow(from.address, nowMs)) {
            ++counters_.tooFast;
            return;
        }
        Handle(from, *message, nowMs, out);
        return;
    }
    if (!Forward(from, bytes, size, nowMs, out))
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
    if (const auto relay = relays_.find(host); relay != relays_.end() && relay->second.guest != from) {
        if (nowMs - relay->second.lastMs < kRelayInUseMs) {
            SendRefused(out, from, RefuseReason::HostBusy);
            return;
        }
        RemoveRelayOf(host);
    }
    if (const auto earlier = relayOfGuest_.find(from); earlier != relayOfGuest_.end() && earlier->second != host)
        RemoveRelayOf(earlier->second);
    if (!relays_.count(host)) {
        if (relays_.size() >= limits_.maxRelays || relays_.count(from)) {
            ++counters_.refusedFull;
            SendRefused(out, from, RefuseReason::Full);
            return;
        }
        relays_[host] = Relay{host, from, nowMs, Bucket{limits_.relayBurstBytes, nowMs}};
        relayOfGuest_[from] = host;
    }
    relays_[host].lastMs = nowMs;
    SendPair(out, Kind::RelayReady, host, from);
}

void LobbyService::HandleUnregister(const Endpoint& from, const Tag& tag)
{
    const auto registration = registrations_.find(tag);
    if (registration == registrations_.end() || registration->second.host != from)
        return;
    RemoveRelayOf(from);
    RemoveRegistration(registration);
}

bool LobbyService::Forward(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                           std::vector<Outgoing>& out)
{
    auto relay = relays_.find(from);
    if (relay == relays_.end()) {
        const auto guest = relayOfGuest_.find(from);
        if (guest == relayOfGuest_.end())
            return false;
        relay = relays_.find(guest->second);
        if (relay == relays_.end())
            return false;
    }
    Relay& pair = relay->second;
    if (size > limits_.maxRelayDatagram ||
        !Take(pair.bytes.tokens, pair.bytes.lastMs, nowMs, limits_.relayBytesPerSecond, limits_.relayBurstBytes,
              static_cast<double>(size))) {
        ++counters_.relayDropped;
        return true;
    }
    pair.lastMs = nowMs;
    ++counters_.relayedDatagrams;
    counters_.relayedBytes += size;
    out.push_back({from == pair.host ? pair.guest : pair.host, std::vector<std::uint8_t>(bytes, bytes + size)});
    return true;
}

void LobbyService::RemoveRelayOf(const Endpoint& host)
{
    const auto relay = relays_.find(host);
    if (relay == relays_.end())
        return;
    relayOfGuest_.erase(relay->second.guest);
    relays_.erase(relay);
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
        if (nowMs - relay->second.lastMs >= limits_.relayIdleMs)
            RemoveRelayOf(relay->first);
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
