// The lobby's relays, without sockets: a port of the lobby's own per relayed peer, both
// sides bound there by their tokens, traffic forwarded on that port only.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "routes/LobbyService.h"
#include "routes/Rendezvous.h"

using namespace net::rendezvous;

namespace {

// Ports handed out as numbers, the way the program's sockets would be.
class NumberedPorts : public RelayPorts {
public:
    NumberedPorts(std::uint16_t first, std::uint16_t count) : first_(first), count_(count) {}
    std::optional<std::uint16_t> Open() override
    {
        for (std::uint16_t port = first_; port < first_ + count_; ++port)
            if (open.insert(port).second)
                return port;
        return std::nullopt;
    }
    void Close(std::uint16_t port) override { EXPECT_EQ(open.erase(port), 1u) << "port " << port << " was not open"; }

    std::set<std::uint16_t> open;

private:
    std::uint16_t first_, count_;
};

Tag SomeTag(std::uint8_t seed)
{
    Tag tag{};
    for (std::size_t i = 0; i < tag.size(); ++i)
        tag[i] = static_cast<std::uint8_t>(seed * 17 + i);
    return tag;
}

std::vector<std::uint8_t> Bytes(Kind kind, const Tag& tag = {}, const Token& token = {})
{
    Message message;
    message.kind = kind;
    message.tag = tag;
    message.token = token;
    return Encode(message);
}

// The host as the lobby's own port sees it, and as it appears on its relays' ports:
// its router gives every destination another port.
const Endpoint kHost{0x144D0102, 40000};
const Endpoint kHostAtRelay1{0x144D0102, 40001};
const Endpoint kHostAtRelay2{0x144D0102, 40002};
const Endpoint kGuest{0x144D0202, 41000};
const Endpoint kGuestAtRelay{0x144D0202, 41001};
const Endpoint kWatcher{0x144D0402, 43000};
const Endpoint kWatcherAtRelay{0x144D0402, 43001};
const Endpoint kStranger{0x144D0302, 42000};
const std::vector<std::uint8_t> kGame(100, 0x42);

struct Relay {
    std::uint16_t port = 0;
    Token hostToken{};
    Token peerToken{};
};

struct Lobby {
    explicit Lobby(LobbyLimits limits = {}, std::uint16_t portCount = 1000)
        : ports(50000, portCount), service(limits, &ports)
    {
    }

    std::vector<Outgoing> Send(std::uint16_t at, const Endpoint& from, const std::vector<std::uint8_t>& bytes)
    {
        std::vector<Outgoing> out;
        service.Receive(at, from, bytes.data(), bytes.size(), now, out);
        return out;
    }

    // A relay asked for by `peer`: both sides told the same port, each its own token.
    std::optional<Relay> Ask(const Endpoint& peer, const Tag& tag, std::optional<RefuseReason>* refused = nullptr,
                             const Endpoint& host = kHost)
    {
        const auto out = Send(kLobbyPort, peer, Bytes(Kind::RelayRequest, tag));
        if (out.size() == 1 && refused) {
            const auto message = Decode(out[0].bytes.data(), out[0].bytes.size());
            if (message && message->kind == Kind::Refused)
                *refused = message->reason;
        }
        if (out.size() != 2)
            return std::nullopt;
        Relay relay;
        std::uint16_t told[2] = {};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out[i].via, kLobbyPort);
            const auto message = Decode(out[i].bytes.data(), out[i].bytes.size());
            EXPECT_TRUE(message && message->kind == Kind::RelayReady);
            if (!message)
                return std::nullopt;
            told[i] = message->relayPort;
            (out[i].to == peer ? relay.peerToken : relay.hostToken) = message->token;
            EXPECT_EQ(message->peer, out[i].to == peer ? host : peer);
        }
        EXPECT_EQ(told[0], told[1]);
        EXPECT_NE(relay.hostToken, relay.peerToken);
        relay.port = told[0];
        return relay;
    }

    // Both sides bind from where their routers put them; both are told once both are.
    void Bind(const Relay& relay, const Endpoint& hostAt, const Endpoint& peerAt)
    {
        EXPECT_TRUE(Send(relay.port, hostAt, Bytes(Kind::RelayBind, {}, relay.hostToken)).empty());
        const auto out = Send(relay.port, peerAt, Bytes(Kind::RelayBind, {}, relay.peerToken));
        ASSERT_EQ(out.size(), 2u);
        for (const auto& told : out) {
            EXPECT_EQ(told.via, relay.port);
            const auto message = Decode(told.bytes.data(), told.bytes.size());
            ASSERT_TRUE(message);
            EXPECT_EQ(message->kind, Kind::RelayBound);
            EXPECT_EQ(message->seen, told.to);
        }
        EXPECT_TRUE((out[0].to == peerAt && out[1].to == hostAt) || (out[0].to == hostAt && out[1].to == peerAt));
    }

    NumberedPorts ports;
    LobbyService service;
    std::int64_t now = 1000;
};

// Where a datagram goes, if anywhere: (to, via).
std::optional<std::pair<Endpoint, std::uint16_t>> Forwarded(const std::vector<Outgoing>& out)
{
    if (out.empty())
        return std::nullopt;
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, kGame);
    return std::make_pair(out[0].to, out[0].via);
}

}  // namespace

// A host with its guest and a watcher relayed at once: each on a port of its own, each
// datagram to the right one, from the port it belongs to.
TEST(LobbyRelay, TwoPeersOfOneHostGoEachToTheRightOne)
{
    Lobby lobby;
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    const auto guest = lobby.Ask(kGuest, SomeTag(1));
    const auto watcher = lobby.Ask(kWatcher, SomeTag(1));
    ASSERT_TRUE(guest && watcher);
    EXPECT_NE(guest->port, watcher->port);
    EXPECT_EQ(lobby.service.relays(), 2u);
    EXPECT_EQ(lobby.ports.open, (std::set<std::uint16_t>{guest->port, watcher->port}));
    lobby.Bind(*guest, kHostAtRelay1, kGuestAtRelay);
    lobby.Bind(*watcher, kHostAtRelay2, kWatcherAtRelay);

    struct Case {
        const char* what;
        std::uint16_t at;
        Endpoint from;
        std::optional<Endpoint> to;
    };
    const Case cases[] = {
        {"guest to host", guest->port, kGuestAtRelay, kHostAtRelay1},
        {"host to guest", guest->port, kHostAtRelay1, kGuestAtRelay},
        {"watcher to host", watcher->port, kWatcherAtRelay, kHostAtRelay2},
        {"host to watcher", watcher->port, kHostAtRelay2, kWatcherAtRelay},
        {"guest on the watcher's port", watcher->port, kGuestAtRelay, std::nullopt},
        {"host bound elsewhere on the watcher's port", watcher->port, kHostAtRelay1, std::nullopt},
        {"a stranger", guest->port, kStranger, std::nullopt},
        {"the host from where the lobby saw it", guest->port, kHost, std::nullopt},
        {"the guest from where the lobby saw it", guest->port, kGuest, std::nullopt},
        {"a bound guest on the lobby's own port", kLobbyPort, kGuestAtRelay, std::nullopt},
        {"a port of no relay", 50999, kGuestAtRelay, std::nullopt},
    };
    for (const Case& test : cases) {
        const auto junkBefore = lobby.service.counters().junk;
        const auto forwarded = Forwarded(lobby.Send(test.at, test.from, kGame));
        ASSERT_EQ(forwarded.has_value(), test.to.has_value()) << test.what;
        if (forwarded) {
            EXPECT_EQ(forwarded->first, *test.to) << test.what;
            EXPECT_EQ(forwarded->second, test.at) << test.what;
        } else {
            EXPECT_EQ(lobby.service.counters().junk, junkBefore + 1) << test.what;
        }
    }
    EXPECT_EQ(lobby.service.counters().relayedDatagrams, 4u);
}

// A bind counts only with a side's own token, on its own relay's port, once: a wrong
// token, the other relay's, or a token seen on the way and sent from elsewhere binds
// nothing. Until both sides are bound nothing is forwarded and nobody is told.
TEST(LobbyRelay, OnlyASidesOwnTokenBindsIt)
{
    Lobby lobby;
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    const auto guest = lobby.Ask(kGuest, SomeTag(1));
    const auto watcher = lobby.Ask(kWatcher, SomeTag(1));
    ASSERT_TRUE(guest && watcher);

    Token wrong = guest->peerToken;
    wrong[7] ^= 1;
    EXPECT_TRUE(lobby.Send(guest->port, kStranger, Bytes(Kind::RelayBind, {}, wrong)).empty());
    EXPECT_TRUE(lobby.Send(guest->port, kStranger, Bytes(Kind::RelayBind, {}, watcher->peerToken)).empty());
    EXPECT_TRUE(lobby.Send(kLobbyPort, kGuest, Bytes(Kind::RelayBind, {}, guest->peerToken)).empty());
    EXPECT_EQ(lobby.service.counters().junk, 3u);

    // One side bound: what it sends has nowhere to go yet, and it is not told it is bound.
    EXPECT_TRUE(lobby.Send(guest->port, kGuestAtRelay, Bytes(Kind::RelayBind, {}, guest->peerToken)).empty());
    EXPECT_TRUE(lobby.Send(guest->port, kGuestAtRelay, kGame).empty());
    EXPECT_EQ(lobby.service.counters().relayDropped, 1u);
    EXPECT_TRUE(lobby.Send(guest->port, kStranger, kGame).empty());

    // The host binds: both are told now, the guest without asking again.
    const auto both = lobby.Send(guest->port, kHostAtRelay1, Bytes(Kind::RelayBind, {}, guest->hostToken));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].to, kHostAtRelay1);
    EXPECT_EQ(both[1].to, kGuestAtRelay);
    // The guest's token from another place takes nothing over.
    EXPECT_TRUE(lobby.Send(guest->port, kStranger, Bytes(Kind::RelayBind, {}, guest->peerToken)).empty());
    EXPECT_TRUE(lobby.Send(guest->port, kStranger, kGame).empty());
    EXPECT_EQ(Forwarded(lobby.Send(guest->port, kHostAtRelay1, kGame))->first, kGuestAtRelay);
    // A side that asks again (its answer was lost) is told again.
    const auto again = lobby.Send(guest->port, kGuestAtRelay, Bytes(Kind::RelayBind, {}, guest->peerToken));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].to, kGuestAtRelay);
}

// A peer asking again (the answer was lost) gets the same relay, not another port.
TEST(LobbyRelay, AskingAgainGivesTheSameRelay)
{
    Lobby lobby;
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    const auto first = lobby.Ask(kGuest, SomeTag(1));
    const auto second = lobby.Ask(kGuest, SomeTag(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->port, second->port);
    EXPECT_EQ(first->hostToken, second->hostToken);
    EXPECT_EQ(first->peerToken, second->peerToken);
    EXPECT_EQ(lobby.service.relays(), 1u);
    EXPECT_EQ(lobby.ports.open.size(), 1u);
}

// A host's relays are capped (its two codes share them, and one code's peers can hold
// all places but one, so that those with the watch code, which is handed out, never keep
// the guest out), and so are all relays; an idle relay gives its place.
TEST(LobbyRelay, RelaysAreCappedPerHostInAllAndByPorts)
{
    LobbyLimits limits;
    limits.maxRelaysPerHost = 3;
    limits.maxRelays = 4;
    Lobby lobby(limits);
    const Endpoint otherHost{0x144D0502, 40000};
    const Tag watchCode = SomeTag(1);
    const Tag matchCode = SomeTag(3);
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, watchCode));
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, matchCode));
    lobby.Send(kLobbyPort, otherHost, Bytes(Kind::Register, SomeTag(2)));
    auto peer = [](std::uint32_t i) { return Endpoint{0x0A000000 + i, 1000}; };
    std::vector<Relay> ofHost;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto relay = lobby.Ask(peer(i), watchCode);
        ASSERT_TRUE(relay) << i;
        ofHost.push_back(*relay);
    }
    // The watch code's peers hold all places but one: the last is the guest's.
    std::optional<RefuseReason> refused;
    EXPECT_FALSE(lobby.Ask(peer(5), watchCode, &refused));
    EXPECT_EQ(refused, RefuseReason::HostBusy);
    const auto guest = lobby.Ask(peer(2), matchCode);
    ASSERT_TRUE(guest);
    ofHost.push_back(*guest);
    refused.reset();
    EXPECT_FALSE(lobby.Ask(peer(3), matchCode, &refused));
    EXPECT_EQ(refused, RefuseReason::HostBusy);

    EXPECT_TRUE(lobby.Ask(peer(10), SomeTag(2), nullptr, otherHost));
    refused.reset();
    EXPECT_FALSE(lobby.Ask(peer(11), SomeTag(2), &refused, otherHost));
    EXPECT_EQ(refused, RefuseReason::Full);
    EXPECT_EQ(lobby.service.relays(), 4u);
    EXPECT_EQ(lobby.ports.open.size(), 4u);

    // Six seconds on, the second watcher's relay and the guest's carry traffic and the
    // first watcher's does not: a newcomer takes its place (and its port is closed).
    lobby.now += 6000;
    for (std::size_t i = 1; i < 3; ++i) {
        lobby.Bind(ofHost[i], {kHost.address, static_cast<std::uint16_t>(40001 + i)}, {peer(i).address, 1001});
    }
    const auto newcomer = lobby.Ask(peer(3), watchCode);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(lobby.service.relays(), 4u);
    EXPECT_EQ(lobby.ports.open.size(), 4u);
    EXPECT_TRUE(lobby.ports.open.count(newcomer->port));
    // The first watcher's token binds nothing any more: it is junk there.
    const auto junk = lobby.service.counters().junk;
    EXPECT_TRUE(lobby.Send(newcomer->port, peer(0), Bytes(Kind::RelayBind, {}, ofHost[0].peerToken)).empty());
    EXPECT_EQ(lobby.service.counters().junk, junk + 1);
    refused.reset();
    EXPECT_FALSE(lobby.Ask(peer(4), watchCode, &refused));
    EXPECT_EQ(refused, RefuseReason::HostBusy);

    // No port left (a range a firewall allows, all taken): refused as full.
    Lobby narrow(LobbyLimits{}, 1);
    narrow.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    EXPECT_TRUE(narrow.Ask(kGuest, SomeTag(1)));
    refused.reset();
    EXPECT_FALSE(narrow.Ask(kWatcher, SomeTag(1), &refused));
    EXPECT_EQ(refused, RefuseReason::Full);
    EXPECT_EQ(narrow.service.counters().refusedFull, 1u);

    // A lobby without relay ports relays nobody.
    LobbyService portless;
    std::vector<Outgoing> out;
    const auto registration = Bytes(Kind::Register, SomeTag(1));
    portless.Receive(kHost, registration.data(), registration.size(), 0, out);
    out.clear();
    const auto request = Bytes(Kind::RelayRequest, SomeTag(1));
    portless.Receive(kGuest, request.data(), request.size(), 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Decode(out[0].bytes.data(), out[0].bytes.size())->reason, RefuseReason::Full);
}

// Each relay has its own byte budget (binds count too): one flooded relay drops what is
// over, the other relay of the same host carries on; oversized datagrams are dropped.
TEST(LobbyRelay, EachRelayHasItsOwnByteBudget)
{
    LobbyLimits limits;
    limits.relayBurstBytes = 1000;
    limits.relayBytesPerSecond = 1000;
    Lobby lobby(limits);
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    const auto guest = lobby.Ask(kGuest, SomeTag(1));
    const auto watcher = lobby.Ask(kWatcher, SomeTag(1));
    ASSERT_TRUE(guest && watcher);
    lobby.Bind(*guest, kHostAtRelay1, kGuestAtRelay);
    lobby.Bind(*watcher, kHostAtRelay2, kWatcherAtRelay);

    // 1000 bytes less two binds of 22: nine datagrams of 100.
    int forwarded = 0;
    for (int i = 0; i < 20; ++i)
        forwarded += !lobby.Send(guest->port, kGuestAtRelay, kGame).empty();
    EXPECT_EQ(forwarded, 9);
    EXPECT_EQ(lobby.service.counters().relayDropped, 11u);
    EXPECT_TRUE(Forwarded(lobby.Send(watcher->port, kWatcherAtRelay, kGame)));
    EXPECT_TRUE(lobby.Send(watcher->port, kWatcherAtRelay, std::vector<std::uint8_t>(1501, 1)).empty());
    // A second later the budget has grown back by a second's worth.
    lobby.now += 1000;
    forwarded = 0;
    for (int i = 0; i < 20; ++i)
        forwarded += !lobby.Send(guest->port, kHostAtRelay1, kGame).empty();
    EXPECT_EQ(forwarded, 10);
}

// Idle relays go and their ports are closed; a relay whose sides never both bound goes
// sooner; one in use stays. A host leaving takes the relays of that registration with
// it and keeps those of its other one (a watch code beside the match code).
TEST(LobbyRelay, ExpiryAndLeavingCloseThePorts)
{
    Lobby lobby;
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(2)));
    const auto guest = lobby.Ask(kGuest, SomeTag(1));
    const auto watcher = lobby.Ask(kWatcher, SomeTag(2));
    const auto unbound = lobby.Ask(kStranger, SomeTag(2));
    ASSERT_TRUE(guest && watcher && unbound);
    lobby.Bind(*guest, kHostAtRelay1, kGuestAtRelay);
    lobby.Bind(*watcher, kHostAtRelay2, kWatcherAtRelay);
    EXPECT_EQ(lobby.ports.open.size(), 3u);

    lobby.now += 10000;
    lobby.service.Expire(lobby.now);
    EXPECT_EQ(lobby.ports.open, (std::set<std::uint16_t>{guest->port, watcher->port}));

    // The guest's relay carries on; the watcher's falls silent.
    lobby.now += 15000;
    EXPECT_TRUE(Forwarded(lobby.Send(guest->port, kGuestAtRelay, kGame)));
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(1)));
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Register, SomeTag(2)));
    lobby.now += 15000;
    lobby.service.Expire(lobby.now);
    EXPECT_EQ(lobby.ports.open, (std::set<std::uint16_t>{guest->port}));
    EXPECT_TRUE(lobby.Send(watcher->port, kWatcherAtRelay, kGame).empty());

    const auto secondWatcher = lobby.Ask(kWatcher, SomeTag(2));
    ASSERT_TRUE(secondWatcher);
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Unregister, SomeTag(2)));
    EXPECT_EQ(lobby.ports.open, (std::set<std::uint16_t>{guest->port}));
    EXPECT_TRUE(Forwarded(lobby.Send(guest->port, kHostAtRelay1, kGame)));
    lobby.Send(kLobbyPort, kHost, Bytes(Kind::Unregister, SomeTag(1)));
    EXPECT_TRUE(lobby.ports.open.empty());
    EXPECT_EQ(lobby.service.relays(), 0u);

    // The lobby closes what it still holds when it goes.
    NumberedPorts ports(60000, 10);
    {
        LobbyService service({}, &ports);
        std::vector<Outgoing> out;
        const auto registration = Bytes(Kind::Register, SomeTag(1));
        service.Receive(kHost, registration.data(), registration.size(), 0, out);
        const auto request = Bytes(Kind::RelayRequest, SomeTag(1));
        service.Receive(kGuest, request.data(), request.size(), 0, out);
        EXPECT_EQ(ports.open.size(), 1u);
    }
    EXPECT_TRUE(ports.open.empty());
}

// A game of the version before relay ports is answered with nothing, as any datagram
// that is not the lobby's.
TEST(LobbyRelay, OlderGamesAreAnsweredWithNothing)
{
    Lobby lobby;
    for (Kind kind : {Kind::Register, Kind::Lookup, Kind::RelayRequest}) {
        auto bytes = Bytes(kind, SomeTag(1));
        bytes[4] = 1;
        EXPECT_TRUE(lobby.Send(kLobbyPort, kHost, bytes).empty()) << static_cast<int>(kind);
    }
    EXPECT_EQ(lobby.service.registrations(), 0u);
    EXPECT_EQ(lobby.service.counters().junk, 3u);
}
