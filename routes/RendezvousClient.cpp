#include "routes/RendezvousClient.h"

#include <algorithm>

namespace net::rendezvous {

namespace {

constexpr std::int64_t kRefreshMs = 10000;
constexpr std::int64_t kRetryMs = 1000;
constexpr std::int64_t kAskEveryMs = 500;
constexpr std::int64_t kLookupGiveUpMs = 3000;
constexpr std::int64_t kRelayGiveUpMs = 2000;
// A side binds itself to a relay's port by sending its token there this often until the
// lobby says both sides are bound; the guest gives up as it does asking for the relay,
// the host when the lobby would drop the relay anyway.
constexpr std::int64_t kBindEveryMs = 200;
constexpr std::int64_t kGuestBindGiveUpMs = 2000;
constexpr std::int64_t kHostBindGiveUpMs = 10000;

std::vector<std::uint8_t> TagMessage(Kind kind, const Tag& tag, bool answer = false)
{
    Message message;
    message.kind = kind;
    message.tag = tag;
    message.answer = answer;
    return Encode(message);
}

std::vector<std::uint8_t> BindMessage(const Token& token)
{
    Message message;
    message.kind = Kind::RelayBind;
    message.token = token;
    return Encode(message);
}

}  // namespace

const char* RouteName(Route route)
{
    switch (route) {
    case Route::Local:
        return "local";
    case Route::Direct:
        return "direct";
    case Route::Mapped:
        return "mapped";
    case Route::Punched:
        return "punched";
    case Route::Relayed:
        return "relayed";
    }
    return "?";
}

void Puncher::Start(const Endpoint& peer, std::int64_t nowMs)
{
    if (active_ && peer == peer_)
        return;
    peer_ = peer;
    active_ = true;
    reached_ = false;
    shortSent_ = false;
    startMs_ = nowMs;
}

void Puncher::Update(std::int64_t nowMs, const SendDatagram& send)
{
    if (!active_ || nowMs - startMs_ >= timing_.giveUpMs + 1000)
        return;
    if (!shortSent_) {
        for (int i = 0; i < timing_.shortProbes; ++i)
            send(peer_, TagMessage(Kind::Probe, tag_), timing_.shortTtl);
        shortSent_ = true;
        return;
    }
    if (nowMs - startMs_ >= timing_.settleMs && nowMs - lastProbeMs_ >= timing_.probeEveryMs) {
        send(peer_, TagMessage(Kind::Probe, tag_), 0);
        lastProbeMs_ = nowMs;
    }
}

void Puncher::Receive(const Endpoint& from, const Message& probe, const SendDatagram& send)
{
    if (!active_ || from != peer_ || probe.tag != tag_)
        return;
    reached_ = true;
    if (!probe.answer)
        send(from, TagMessage(Kind::Probe, tag_, true), 0);
}

HostRendezvous::HostRendezvous(const Endpoint& lobby, const std::string& code, PunchTiming timing)
    : lobby_(lobby), tag_(TagOfCode(code)), puncher_(tag_, timing)
{
}

void HostRendezvous::Update(std::int64_t nowMs, const SendDatagram& send)
{
    const std::int64_t every = registered_ ? kRefreshMs : kRetryMs;
    if (!refused_ && nowMs - lastRegisterMs_ >= every) {
        send(lobby_, TagMessage(Kind::Register, tag_), 0);
        lastRegisterMs_ = nowMs;
    }
    puncher_.Update(nowMs, send);
    for (RelayBinding& relay : relays_)
        if (!relay.bound && nowMs - relay.startMs < kHostBindGiveUpMs && nowMs - relay.lastBindMs >= kBindEveryMs)
            SendBind(relay, nowMs, send);
}

void HostRendezvous::SendBind(RelayBinding& relay, std::int64_t nowMs, const SendDatagram& send) const
{
    send({lobby_.address, relay.port}, BindMessage(relay.token), 0);
    relay.lastBindMs = nowMs;
}

void HostRendezvous::AddRelay(const Message& ready, std::int64_t nowMs, const SendDatagram& send)
{
    auto relay = std::find_if(relays_.begin(), relays_.end(),
                              [&](const RelayBinding& known) { return known.port == ready.relayPort; });
    // The same relay told again (the peer asked again) is bound already or on its way.
    if (relay != relays_.end() && relay->token == ready.token)
        return;
    if (relay != relays_.end())
        relays_.erase(relay);  // the port of a relay gone, given to a new one
    else if (relays_.size() >= kMaxRelays)
        relays_.erase(relays_.begin());
    relays_.push_back({ready.relayPort, ready.token, nowMs, 0, false});
    SendBind(relays_.back(), nowMs, send);
}

bool HostRendezvous::RelaysThrough(const Endpoint& peer) const
{
    return peer.address == lobby_.address &&
           std::any_of(relays_.begin(), relays_.end(), [&](const RelayBinding& relay) { return relay.port == peer.port; });
}

std::size_t HostRendezvous::relaysBound() const
{
    return static_cast<std::size_t>(
        std::count_if(relays_.begin(), relays_.end(), [](const RelayBinding& relay) { return relay.bound; }));
}

bool HostRendezvous::Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                             const SendDatagram& send)
{
    const auto message = Decode(bytes, size);
    if (!message)
        return false;
    if (message->kind == Kind::Probe) {
        puncher_.Receive(from, *message, send);
        return true;
    }
    if (message->kind == Kind::RelayBound && RelaysThrough(from)) {
        for (RelayBinding& relay : relays_)
            relay.bound = relay.bound || relay.port == from.port;
        return true;
    }
    if (from != lobby_)
        return false;
    switch (message->kind) {
    case Kind::Registered:
        registered_ = true;
        seen_ = message->seen;
        break;
    case Kind::Introduce:
        puncher_.Start(message->peer, nowMs);
        puncher_.Update(nowMs, send);
        break;
    case Kind::RelayReady:
        AddRelay(*message, nowMs, send);
        break;
    case Kind::Refused:
        // Too fast or full is worth another try at the next refresh; a taken code is not.
        if (message->reason == RefuseReason::TagTaken)
            refused_ = message->reason;
        registered_ = false;
        break;
    default:
        break;
    }
    return true;
}

void HostRendezvous::Unregister(const SendDatagram& send)
{
    send(lobby_, TagMessage(Kind::Unregister, tag_), 0);
    registered_ = false;
}

GuestRendezvous::GuestRendezvous(const Endpoint& lobby, const std::string& code, std::int64_t nowMs, PunchTiming timing,
                                 bool allowPunch)
    : lobby_(lobby), tag_(TagOfCode(code)), puncher_(tag_, timing), allowPunch_(allowPunch), phaseStartMs_(nowMs)
{
}

void GuestRendezvous::Update(std::int64_t nowMs, const SendDatagram& send)
{
    switch (state_) {
    case State::Looking:
        if (nowMs - phaseStartMs_ >= kLookupGiveUpMs)
            return Fail(Failure::NoLobby);
        if (nowMs - lastAskMs_ >= kAskEveryMs) {
            send(lobby_, TagMessage(Kind::Lookup, tag_), 0);
            lastAskMs_ = nowMs;
        }
        break;
    case State::Punching:
        if (puncher_.reached()) {
            state_ = State::Punched;
        } else if (!allowPunch_ || puncher_.givenUp(nowMs)) {
            state_ = State::AskingRelay;
            phaseStartMs_ = nowMs;
            lastAskMs_ = -1000000;
            AskRelay(nowMs, send);
        } else {
            puncher_.Update(nowMs, send);
        }
        break;
    case State::AskingRelay:
        AskRelay(nowMs, send);
        break;
    case State::Binding:
        BindRelay(nowMs, send);
        break;
    default:
        break;
    }
}

void GuestRendezvous::AskRelay(std::int64_t nowMs, const SendDatagram& send)
{
    if (nowMs - phaseStartMs_ >= kRelayGiveUpMs)
        return Fail(Failure::NoRelay);
    if (nowMs - lastAskMs_ >= kAskEveryMs) {
        send(lobby_, TagMessage(Kind::RelayRequest, tag_), 0);
        lastAskMs_ = nowMs;
    }
}

void GuestRendezvous::BindRelay(std::int64_t nowMs, const SendDatagram& send)
{
    if (nowMs - phaseStartMs_ >= kGuestBindGiveUpMs)
        return Fail(Failure::NoRelay);
    if (nowMs - lastAskMs_ >= kBindEveryMs) {
        send(relay(), BindMessage(relayToken_), 0);
        lastAskMs_ = nowMs;
    }
}

bool GuestRendezvous::Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                              const SendDatagram& send)
{
    const auto message = Decode(bytes, size);
    if (!message)
        return false;
    if (message->kind == Kind::Probe) {
        puncher_.Receive(from, *message, send);
        if (state_ == State::Punching && puncher_.reached())
            state_ = State::Punched;
        return true;
    }
    if (state_ == State::Binding && message->kind == Kind::RelayBound && from == relay()) {
        state_ = State::Relayed;
        return true;
    }
    if (from != lobby_)
        return false;
    ReceiveFromLobby(*message, nowMs, send);
    return true;
}

void GuestRendezvous::ReceiveFromLobby(const Message& message, std::int64_t nowMs, const SendDatagram& send)
{
    if (message.kind == Kind::Introduce && state_ == State::Looking) {
        state_ = State::Punching;
        phaseStartMs_ = nowMs;
        puncher_.Start(message.peer, nowMs);
        if (allowPunch_)
            puncher_.Update(nowMs, send);
    } else if (message.kind == Kind::RelayReady && state_ == State::AskingRelay) {
        state_ = State::Binding;
        relayPort_ = message.relayPort;
        relayToken_ = message.token;
        phaseStartMs_ = nowMs;
        lastAskMs_ = -1000000;
        BindRelay(nowMs, send);
    } else if (message.kind == Kind::NotFound && state_ == State::Looking) {
        Fail(Failure::NotFound);
    } else if (message.kind == Kind::Refused && (state_ == State::Looking || state_ == State::AskingRelay) &&
               message.reason != RefuseReason::TooFast) {
        refused_ = message.reason;
        Fail(Failure::Refused);
    }
}

}  // namespace net::rendezvous
