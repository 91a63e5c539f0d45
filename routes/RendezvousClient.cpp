#include "routes/RendezvousClient.h"

namespace net::rendezvous {

namespace {

constexpr std::int64_t kRefreshMs = 10000;
constexpr std::int64_t kRetryMs = 1000;
constexpr std::int64_t kAskEveryMs = 500;
constexpr std::int64_t kLookupGiveUpMs = 3000;
constexpr std::int64_t kRelayGiveUpMs = 2000;

std::vector<std::uint8_t> TagMessage(Kind kind, const Tag& tag, bool answer = false)
{
    Message message;
    message.kind = kind;
    message.tag = tag;
    message.answer = answer;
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
        relayed_ = true;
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
            return;
        }
        if (!allowPunch_ || puncher_.givenUp(nowMs)) {
            state_ = State::AskingRelay;
            phaseStartMs_ = nowMs;
            lastAskMs_ = -1000000;
        } else {
            puncher_.Update(nowMs, send);
            break;
        }
        [[fallthrough]];
    case State::AskingRelay:
        if (nowMs - phaseStartMs_ >= kRelayGiveUpMs)
            return Fail(Failure::NoRelay);
        if (nowMs - lastAskMs_ >= kAskEveryMs) {
            send(lobby_, TagMessage(Kind::RelayRequest, tag_), 0);
            lastAskMs_ = nowMs;
        }
        break;
    default:
        break;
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
    if (from != lobby_)
        return false;
    if (message->kind == Kind::Introduce && state_ == State::Looking) {
        state_ = State::Punching;
        phaseStartMs_ = nowMs;
        puncher_.Start(message->peer, nowMs);
        if (allowPunch_)
            puncher_.Update(nowMs, send);
    } else if (message->kind == Kind::RelayReady && state_ == State::AskingRelay) {
        state_ = State::Relayed;
    } else if (message->kind == Kind::NotFound && state_ == State::Looking) {
        Fail(Failure::NotFound);
    } else if (message->kind == Kind::Refused && (state_ == State::Looking || state_ == State::AskingRelay) &&
               message->reason != RefuseReason::TooFast) {
        refused_ = message->reason;
        Fail(Failure::Refused);
    }
    return true;
}

}  // namespace net::rendezvous
