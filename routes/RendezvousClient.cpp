/*
 * Drives the client side of rendezvous on the caller's clock: each Update may send datagrams
 * through the given callback, and each Receive takes in one datagram. Puncher sends probes to one
 * peer and notes when a probe carrying a known tag arrives from it. HostRendezvous keeps a
 * registration per code refreshed with at most one Register awaiting an answer, runs a Puncher per
 * introduced peer up to a cap, and binds to each relay the lobby reports. GuestRendezvous moves
 * through Looking, Punching, AskingRelay and Binding to Punched, Relayed or a failure; each phase
 * has its own give-up time, measured from phaseStartMs_.
 */
#include "routes/RendezvousClient.h"

#include <algorithm>
#include <iterator>

namespace net::rendezvous {

namespace {

// A live registration is refreshed every 10 s, well inside the 30 s default lifetime the lobby
// gives it.
constexpr std::int64_t kRefreshMs = 10000;
constexpr std::int64_t kRetryMs = 1000;
constexpr std::int64_t kAskEveryMs = 500;
// At one Lookup every 500 ms, about six are sent before the guest gives up.
constexpr std::int64_t kLookupGiveUpMs = 3000;
// Told "too fast": a registration introduces three peers at once, then one a second, so
// eight watchers arriving together are all introduced within about six seconds.
constexpr std::int64_t kTooFastGiveUpMs = 10000;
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
    // A repeated Start for the same active peer keeps its progress, so introducing the peer again
    // does not restart probing.
    if (active_ && peer == peer_)
        return;
    peer_ = peer;
    active_ = true;
    reached_ = false;
    shortSent_ = false;
    // Which tag the new peer knows has to be learned again from its own probes.
    peerTag_.reset();
    startMs_ = nowMs;
}

void Puncher::SendProbes(const SendDatagram& send, int ttl) const
{
    // With one tag, or once the peer has shown which tag it knows, every probe carries that tag.
    if (peerTag_ || tags_.size() == 1) {
        send(peer_, TagMessage(Kind::Probe, peerTag_.value_or(tags_.front())), ttl);
        return;
    }
    // Several tags (a watched host): the peer is told none it has not shown it knows. A
    // watcher must not learn the match code's tag, which would let it search the code
    // away from the host's limits. The probes that only open this side's router carry no
    // tag; the others wait for the peer's own, which this side answers.
    if (ttl != 0)
        send(peer_, TagMessage(Kind::Probe, Tag{}), ttl);
}

void Puncher::Update(std::int64_t nowMs, const SendDatagram& send)
{
    // Probing stops for good once giveUpMs + 1000 ms have passed since Start.
    if (!active_ || nowMs - startMs_ >= timing_.giveUpMs + 1000)
        return;
    // The first Update after Start sends only the burst of shortProbes at shortTtl; regular probes
    // begin on a later call.
    if (!shortSent_) {
        for (int i = 0; i < timing_.shortProbes; ++i)
            SendProbes(send, timing_.shortTtl);
        shortSent_ = true;
        return;
    }
    // Regular probes, at ttl 0, start once settleMs has passed and then go out at most every
    // probeEveryMs.
    if (nowMs - startMs_ >= timing_.settleMs && nowMs - lastProbeMs_ >= timing_.probeEveryMs) {
        SendProbes(send, 0);
        lastProbeMs_ = nowMs;
    }
}

void Puncher::Receive(const Endpoint& from, const Message& probe, const SendDatagram& send)
{
    // A probe counts only if it comes from the peer itself and carries one of this side's tags; an
    // untagged probe matches only if Tag{} is among them.
    if (!active_ || from != peer_ || std::find(tags_.begin(), tags_.end(), probe.tag) == tags_.end())
        return;
    reached_ = true;
    peerTag_ = probe.tag;
    // Only probes that are not themselves answers are answered, so two sides never echo each other
    // forever.
    if (!probe.answer)
        send(from, TagMessage(Kind::Probe, probe.tag, true), 0);
}

HostRendezvous::HostRendezvous(const Endpoint& lobby, const std::string& code, PunchTiming timing)
    : HostRendezvous(lobby, std::vector<std::string>{code}, timing)
{
}

HostRendezvous::HostRendezvous(const Endpoint& lobby, const std::vector<std::string>& codes, PunchTiming timing,
                               std::size_t mostPeers)
    : lobby_(lobby), timing_(timing), mostPeers_(std::max<std::size_t>(1, mostPeers))
{
    for (const std::string& code : codes) {
        Registration registration;
        // TagOfCode is the slow hash, so it runs here once per code rather than per message.
        registration.tag = TagOfCode(code);
        registrations_.push_back(registration);
        tags_.push_back(registration.tag);
    }
}

bool HostRendezvous::registered() const
{
    // With no codes, this reports not registered.
    return !registrations_.empty() && std::all_of(registrations_.begin(), registrations_.end(),
                                                  [](const Registration& each) { return each.registered; });
}

std::optional<RefuseReason> HostRendezvous::refused() const
{
    for (const Registration& registration : registrations_)
        if (registration.refused)
            return registration.refused;
    return std::nullopt;
}

const Puncher* HostRendezvous::PuncherOf(const Endpoint& peer) const
{
    const auto found = std::find_if(punchers_.begin(), punchers_.end(),
                                    [&](const Puncher& puncher) { return puncher.peer() == peer; });
    return found == punchers_.end() ? nullptr : &*found;
}

void HostRendezvous::Update(std::int64_t nowMs, const SendDatagram& send)
{
    // An answer that has not come within the retry time was lost: the next one may go.
    if (asking_ && nowMs - askedMs_ >= kRetryMs)
        asking_.reset();
    // The loop stops at the first Register sent, so one at most is ever awaited and Answered can
    // pair the answer with asking_. With two codes, the second is asked for only after the first's
    // answer or retry timeout.
    for (std::size_t i = 0; i < registrations_.size() && !asking_; ++i) {
        Registration& registration = registrations_[i];
        // A registered code is refreshed every 10 s and an unregistered one retried every 1 s; a
        // refused one is never asked for again.
        const std::int64_t every = registration.registered ? kRefreshMs : kRetryMs;
        if (registration.refused || nowMs - registration.lastAskMs < every)
            continue;
        send(lobby_, TagMessage(Kind::Register, registration.tag), 0);
        registration.lastAskMs = askedMs_ = nowMs;
        asking_ = i;
    }
    for (Puncher& puncher : punchers_)
        puncher.Update(nowMs, send);
    // Each unbound relay is re-bound every 200 ms until RelayBound comes back or 10 s have passed.
    for (RelayBinding& relay : relays_)
        if (!relay.bound && nowMs - relay.startMs < kHostBindGiveUpMs && nowMs - relay.lastBindMs >= kBindEveryMs)
            SendBind(relay, nowMs, send);
}

void HostRendezvous::SendBind(RelayBinding& relay, std::int64_t nowMs, const SendDatagram& send) const
{
    // The relay's port sits on the lobby's own address.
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
    // Matches any known relay port on the lobby's address, whether or not it is bound yet.
    return peer.address == lobby_.address &&
           std::any_of(relays_.begin(), relays_.end(), [&](const RelayBinding& relay) { return relay.port == peer.port; });
}

std::size_t HostRendezvous::relaysBound() const
{
    return static_cast<std::size_t>(
        std::count_if(relays_.begin(), relays_.end(), [](const RelayBinding& relay) { return relay.bound; }));
}

// The lobby's answer to the registration asked for last.
void HostRendezvous::Answered(const Message& message)
{
    if (!asking_)
        return;
    Registration& registration = registrations_[*asking_];
    asking_.reset();
    if (message.kind == Kind::Registered) {
        registration.registered = true;
        // seen_ holds the endpoint from the latest Registered, whichever code it answered.
        seen_ = message.seen;
        return;
    }
    // Too fast or full is worth another try at the next refresh; a taken code is not.
    if (message.reason == RefuseReason::TagTaken)
        registration.refused = message.reason;
    // Any refusal clears `registered`; only TagTaken stops further tries.
    registration.registered = false;
}

void HostRendezvous::Introduced(const Endpoint& peer, std::int64_t nowMs, const SendDatagram& send)
{
    auto puncher = std::find_if(punchers_.begin(), punchers_.end(),
                                [&](const Puncher& each) { return each.peer() == peer; });
    if (puncher == punchers_.end()) {
        if (punchers_.size() >= mostPeers_) {
            // The oldest that has finished makes room; when none has, the oldest of all.
            auto oldest = std::min_element(punchers_.begin(), punchers_.end(), [&](const Puncher& a, const Puncher& b) {
                // Finished punchers sort first because !finished is false. For example, with A
                // finished (started at 0) and B active (started at 5), (false, 0) < (true, 5), so
                // A is erased.
                return std::pair(!a.finished(nowMs), a.startMs()) < std::pair(!b.finished(nowMs), b.startMs());
            });
            punchers_.erase(oldest);
        }
        punchers_.emplace_back(tags_, timing_);
        puncher = std::prev(punchers_.end());
    }
    puncher->Start(peer, nowMs);
    puncher->Update(nowMs, send);
}

bool HostRendezvous::Receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t size, std::int64_t nowMs,
                             const SendDatagram& send)
{
    const auto message = Decode(bytes, size);
    if (!message)
        return false;
    if (message->kind == Kind::Probe) {
        for (Puncher& puncher : punchers_)
            puncher.Receive(from, *message, send);
        return true;
    }
    // A RelayBound is taken from any known relay port, not only from lobby_, and marks just that
    // port's binding.
    if (message->kind == Kind::RelayBound && RelaysThrough(from)) {
        for (RelayBinding& relay : relays_)
            relay.bound = relay.bound || relay.port == from.port;
        return true;
    }
    // False tells the caller the datagram was not a message this side takes from that sender.
    if (from != lobby_)
        return false;
    switch (message->kind) {
    case Kind::Registered:
    case Kind::Refused:
        Answered(*message);
        break;
    case Kind::Introduce:
        Introduced(message->peer, nowMs, send);
        break;
    case Kind::RelayReady:
        AddRelay(*message, nowMs, send);
        break;
    default:
        break;
    }
    return true;
}

void HostRendezvous::Unregister(const SendDatagram& send)
{
    // Every code is unregistered, but `refused` is left as it is.
    for (Registration& registration : registrations_) {
        send(lobby_, TagMessage(Kind::Unregister, registration.tag), 0);
        registration.registered = false;
    }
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
        Look(nowMs, send);
        break;
    case State::Punching:
        if (puncher_.reached()) {
            state_ = State::Punched;
        } else if (!allowPunch_ || puncher_.givenUp(nowMs)) {
            state_ = State::AskingRelay;
            phaseStartMs_ = nowMs;
            // lastAskMs_ is pushed far back so the RelayRequest goes out at once instead of 500 ms
            // after the last Lookup.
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

void GuestRendezvous::Look(std::int64_t nowMs, const SendDatagram& send)
{
    // Once told TooFast, the guest keeps looking for up to 10 s from the start of Looking instead
    // of 3 s.
    if (toldTooFast_ && nowMs - phaseStartMs_ >= kTooFastGiveUpMs) {
        refused_ = RefuseReason::TooFast;
        return Fail(Failure::Refused);
    }
    if (!toldTooFast_ && nowMs - phaseStartMs_ >= kLookupGiveUpMs)
        return Fail(Failure::NoLobby);
    if (nowMs - lastAskMs_ >= kAskEveryMs) {
        send(lobby_, TagMessage(Kind::Lookup, tag_), 0);
        lastAskMs_ = nowMs;
    }
}

void GuestRendezvous::AskRelay(std::int64_t nowMs, const SendDatagram& send)
{
    // The guest gives up 2 s after entering AskingRelay.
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
        // The state is checked so that a probe arriving in a later phase changes nothing.
        if (state_ == State::Punching && puncher_.reached())
            state_ = State::Punched;
        return true;
    }
    // RelayBound counts only while Binding, and only from the relay's own endpoint.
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
    // Any refusal other than TooFast ends the attempt; TooFast only slows it.
    const bool refusedForGood = message.kind == Kind::Refused && message.reason != RefuseReason::TooFast;
    if (message.kind == Kind::Introduce && state_ == State::Looking) {
        state_ = State::Punching;
        phaseStartMs_ = nowMs;
        puncher_.Start(message.peer, nowMs);
        // The puncher is started even when punching is not allowed, and the next Update then moves
        // straight to asking for a relay.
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
    } else if (message.kind == Kind::Refused && state_ == State::Looking && !refusedForGood) {
        toldTooFast_ = true;
    } else if (refusedForGood && (state_ == State::Looking || state_ == State::AskingRelay)) {
        refused_ = message.reason;
        Fail(Failure::Refused);
    }
}

}  // namespace net::rendezvous
