#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "routes/LanDiscovery.h"
#include "routes/LobbyService.h"
#include "routes/RendezvousClient.h"

using namespace net::rendezvous;
namespace lan = net::lan;

// ---- The local network's query and answer ----

TEST(LanDiscovery, QueryAndAnswerComeBackAsTheyWent)
{
    const auto query = lan::EncodeQuery({0x0102030405060708ull});
    EXPECT_EQ(query.size(), lan::kQueryBytes);
    ASSERT_TRUE(lan::DecodeQuery(query.data(), query.size()));
    EXPECT_EQ(lan::DecodeQuery(query.data(), query.size())->nonce, 0x0102030405060708ull);

    const lan::Answer answer{77, 24716, true, "たろうの部屋"};
    const auto bytes = lan::EncodeAnswer(answer);
    // No answer is larger than the query that asks for it.
    EXPECT_LT(bytes.size(), query.size());
    const auto back = lan::DecodeAnswer(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nonce, 77u);
    EXPECT_EQ(back->gamePort, 24716);
    EXPECT_TRUE(back->waiting);
    EXPECT_EQ(back->name, "たろうの部屋");
}

TEST(LanDiscovery, FaultyAnswersAreRefused)
{
    const auto good = lan::EncodeAnswer({1, 24716, false, "abc"});
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"magic", 0, 'x'},     {"version", 4, 9},       {"kind", 5, 1},         {"port 0 (high)", 14, 0},
        {"waiting 2", 16, 2},  {"name length", 17, 4},  {"control character", 18, 0x07},
        {"broken UTF-8", 19, 0xC3},
    };
    for (const Case& fault : cases) {
        auto bytes = good;
        bytes[fault.at] = fault.value;
        if (fault.at == 14)
            bytes[15] = 0;
        EXPECT_FALSE(lan::DecodeAnswer(bytes.data(), bytes.size())) << fault.what;
    }
    auto longer = good;
    longer.push_back('d');
    EXPECT_FALSE(lan::DecodeAnswer(longer.data(), longer.size())) << "a byte beyond the name";
    EXPECT_FALSE(lan::DecodeAnswer(good.data(), 10)) << "cut short";
    auto shortQuery = lan::EncodeQuery({1});
    shortQuery.pop_back();
    EXPECT_FALSE(lan::DecodeQuery(shortQuery.data(), shortQuery.size()));
}

TEST(LanDiscovery, NamesAreCutBetweenCharactersAndCleaned)
{
    const std::string long_name(60, 'a');
    EXPECT_EQ(lan::FitName(long_name).size(), lan::kMaxNameBytes);
    // 14 characters of 3 bytes fit 42 > 40: 13 are kept, none cut in half.
    std::string japanese;
    for (int i = 0; i < 14; ++i)
        japanese += "あ";
    EXPECT_EQ(lan::FitName(japanese).size(), 39u);
    EXPECT_EQ(lan::FitName("a\tb\nc"), "abc");
}

// ---- The games' side of the lobby, over an in-memory network ----

namespace {

const Endpoint kLobby{0x144D0001, kDefaultLobbyPort};
const Endpoint kHost{0x144D0102, 40000};
const Endpoint kGuest{0x144D0202, 41000};

// Three parties and a network between them that may lose what the games send each
// other (a router that lets nothing in), or only the short-lived probes. The lobby's
// relays have ports of their own on its address.
struct Network {
    struct Datagram {
        Endpoint from, to;
        std::vector<std::uint8_t> bytes;
        int ttl;
    };
    struct Ports : RelayPorts {
        std::optional<std::uint16_t> Open() override { return next++; }
        void Close(std::uint16_t) override {}
        std::uint16_t next = 50000;
    };
    Ports ports;
    LobbyService lobby{LobbyLimits{}, &ports};
    HostRendezvous host{kLobby, "ABCD-EFGH"};
    GuestRendezvous guest;
    std::deque<Datagram> inFlight;
    bool peersCutOff = false;
    bool relayBindsLost = false;
    std::int64_t now = 0;
    int shortProbes = 0;

    explicit Network(const std::string& guestCode = "ABCD-EFGH") : guest(kLobby, guestCode, 0) {}

    SendDatagram From(const Endpoint& from)
    {
        return [this, from](const Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl) {
            inFlight.push_back({from, to, bytes, ttl});
        };
    }

    void Deliver(const Datagram& datagram)
    {
        const bool betweenPeers = datagram.to.address != kLobby.address && datagram.from.address != kLobby.address;
        if (datagram.ttl > 0 && datagram.ttl < 3) {
            ++shortProbes;  // dies between the routers
            return;
        }
        if (betweenPeers && peersCutOff)
            return;
        if (datagram.to.address == kLobby.address) {
            const std::uint16_t at = datagram.to.port == kLobby.port ? kLobbyPort : datagram.to.port;
            if (at != kLobbyPort && relayBindsLost)
                return;
            std::vector<Outgoing> out;
            lobby.Receive(at, datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, out);
            for (auto& reply : out)
                inFlight.push_back({{kLobby.address, reply.via == kLobbyPort ? kLobby.port : reply.via}, reply.to,
                                    reply.bytes, 0});
        } else if (datagram.to == kHost) {
            host.Receive(datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, From(kHost));
        } else if (datagram.to == kGuest) {
            guest.Receive(datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, From(kGuest));
        }
    }

    void RunUntilGuestDone(std::int64_t limitMs)
    {
        for (; now < limitMs && !guest.done(); now += 10) {
            host.Update(now, From(kHost));
            if (now >= 100)  // the host has registered before the guest starts
                guest.Update(now, From(kGuest));
            while (!inFlight.empty()) {
                const Datagram datagram = inFlight.front();
                inFlight.pop_front();
                Deliver(datagram);
            }
        }
    }
};

}  // namespace

struct RouteCase {
    const char* what;
    bool peersCutOff;
    bool relayBindsLost;
    const char* guestCode;
    GuestRendezvous::State state;
    GuestRendezvous::Failure failure;
};

class GuestRoutes : public testing::TestWithParam<RouteCase> {};

// The guest punches when the games' probes get through, asks for the relay when they
// do not, and is told when nobody hosts under its code.
TEST_P(GuestRoutes, GuestTakesTheFirstRouteThatWorks)
{
    const RouteCase& route = GetParam();
    Network network(route.guestCode);
    network.peersCutOff = route.peersCutOff;
    network.relayBindsLost = route.relayBindsLost;
    network.RunUntilGuestDone(10000);
    EXPECT_EQ(network.guest.state(), route.state);
    EXPECT_EQ(network.guest.failure(), route.failure);
    EXPECT_TRUE(network.host.registered());
    EXPECT_EQ(network.host.seen(), kHost);
    if (route.state == GuestRendezvous::State::Punched) {
        EXPECT_EQ(network.guest.connectTo(), kHost);
        ASSERT_TRUE(network.host.PuncherOf(kGuest));
        EXPECT_TRUE(network.host.PuncherOf(kGuest)->reached());
        // Both sent their short probes before any normal one.
        EXPECT_EQ(network.shortProbes, 6);
        EXPECT_LT(network.now, 1000);
    }
    if (route.state == GuestRendezvous::State::Relayed) {
        // The guest connects to the relay's own port; both sides are bound there, and
        // the host knows a peer coming from that port as relayed.
        const Endpoint relay = network.guest.connectTo();
        EXPECT_EQ(relay, (Endpoint{kLobby.address, 50000}));
        EXPECT_EQ(network.lobby.relays(), 1u);
        EXPECT_EQ(network.host.relaysBound(), 1u);
        EXPECT_TRUE(network.host.RelaysThrough(relay));
        EXPECT_FALSE(network.host.RelaysThrough(kLobby));
        // The relay carries what the guest sends next to the host.
        std::vector<Outgoing> out;
        const std::vector<std::uint8_t> game = {1, 2, 3};
        network.lobby.Receive(relay.port, kGuest, game.data(), game.size(), network.now, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].to, kHost);
        EXPECT_EQ(out[0].via, relay.port);
    }
    if (route.relayBindsLost) {
        // Told the relay but never bound: the guest gives up, and in time the lobby too.
        EXPECT_EQ(network.lobby.relays(), 1u);
        EXPECT_FALSE(network.host.RelaysThrough(kLobby));
        network.lobby.Expire(network.now + network.lobby.limits().relayBindMs);
        EXPECT_EQ(network.lobby.relays(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, GuestRoutes,
    testing::Values(RouteCase{"punched", false, false, "ABCD-EFGH", GuestRendezvous::State::Punched,
                              GuestRendezvous::Failure::None},
                    RouteCase{"relayed", true, false, "ABCD-EFGH", GuestRendezvous::State::Relayed,
                              GuestRendezvous::Failure::None},
                    RouteCase{"relay port unreachable", true, true, "ABCD-EFGH", GuestRendezvous::State::Failed,
                              GuestRendezvous::Failure::NoRelay},
                    RouteCase{"wrong code", false, false, "ABCD-EFGX", GuestRendezvous::State::Failed,
                              GuestRendezvous::Failure::NotFound}),
    [](const testing::TestParamInfo<RouteCase>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A lobby that never answers is told within a few seconds.
TEST(GuestRoutes, SilentLobbyIsToldInSeconds)
{
    GuestRendezvous guest(kLobby, "ABCD", 0);
    int sent = 0;
    const SendDatagram count = [&](const Endpoint&, const std::vector<std::uint8_t>&, int) { ++sent; };
    std::int64_t now = 0;
    for (; now < 10000 && !guest.done(); now += 10)
        guest.Update(now, count);
    EXPECT_EQ(guest.failure(), GuestRendezvous::Failure::NoLobby);
    EXPECT_LE(now, 3100);
    EXPECT_LE(sent, 7);
}

// Probes from anyone but the introduced peer, or with another tag, open nothing.
TEST(GuestRoutes, StrangersProbesOpenNothing)
{
    HostRendezvous host(kLobby, "ABCD");
    std::vector<Endpoint> answeredTo;
    const SendDatagram send = [&](const Endpoint& to, const std::vector<std::uint8_t>&, int) { answeredTo.push_back(to); };
    Message introduce;
    introduce.kind = Kind::Introduce;
    introduce.peer = kGuest;
    introduce.seen = kHost;
    const auto bytes = Encode(introduce);
    host.Receive(kLobby, bytes.data(), bytes.size(), 0, send);
    answeredTo.clear();

    Message probe;
    probe.kind = Kind::Probe;
    probe.tag = TagOfCode("ABCD");
    const auto fromStranger = Encode(probe);
    host.Receive({0x01020304, 5}, fromStranger.data(), fromStranger.size(), 10, send);
    probe.tag = TagOfCode("ABCE");
    const auto wrongTag = Encode(probe);
    host.Receive(kGuest, wrongTag.data(), wrongTag.size(), 10, send);
    ASSERT_TRUE(host.PuncherOf(kGuest));
    EXPECT_FALSE(host.PuncherOf(kGuest)->reached());
    EXPECT_TRUE(answeredTo.empty());
    // An introduction that does not come from the lobby is not taken.
    HostRendezvous other(kLobby, "ABCD");
    EXPECT_FALSE(other.Receive(kGuest, bytes.data(), bytes.size(), 0, send));
    EXPECT_EQ(other.punchers(), 0u);
}

// ---- A host that may be watched: its two codes, and many arriving at once ----

namespace {

const char* const kPlayCode = "ABCD-EFGH";
const char* const kWatchCode = "W4TC-HME2";

// A lobby with its default limits, a host registered under the play code and the watch
// code, and any number of others looking for it, each from an address of its own.
struct Crowd {
    struct Datagram {
        Endpoint from, to;
        std::vector<std::uint8_t> bytes;
    };
    LobbyService lobby;
    HostRendezvous host{kLobby, std::vector<std::string>{kPlayCode, kWatchCode}};
    std::vector<std::pair<Endpoint, GuestRendezvous>> seekers;
    std::vector<std::int64_t> doneAt;
    std::vector<std::set<Tag>> tagsShown;  // the tags of the host's probes each seeker got
    std::deque<Datagram> inFlight;
    std::int64_t now = 0;

    void Add(const std::string& code)
    {
        const Endpoint at{0x144D0300u + static_cast<std::uint32_t>(seekers.size()), 41000};
        seekers.emplace_back(at, GuestRendezvous(kLobby, code, now));
        doneAt.push_back(-1);
        tagsShown.emplace_back();
    }

    SendDatagram From(const Endpoint& from)
    {
        return [this, from](const Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl) {
            if (ttl == 0 || ttl >= 3)  // the short probes die between the routers
                inFlight.push_back({from, to, bytes});
        };
    }

    void Deliver(const Datagram& datagram)
    {
        if (datagram.to == kLobby) {
            std::vector<Outgoing> out;
            lobby.Receive(datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, out);
            for (auto& reply : out)
                inFlight.push_back({kLobby, reply.to, reply.bytes});
        } else if (datagram.to == kHost) {
            host.Receive(datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, From(kHost));
        }
        for (std::size_t i = 0; i < seekers.size(); ++i) {
            auto& [at, seeker] = seekers[i];
            if (datagram.to != at)
                continue;
            const auto message = Decode(datagram.bytes.data(), datagram.bytes.size());
            if (datagram.from == kHost && message && message->kind == Kind::Probe)
                tagsShown[i].insert(message->tag);
            seeker.Receive(datagram.from, datagram.bytes.data(), datagram.bytes.size(), now, From(at));
        }
    }

    void Step()
    {
        host.Update(now, From(kHost));
        for (std::size_t i = 0; i < seekers.size(); ++i) {
            auto& [at, seeker] = seekers[i];
            seeker.Update(now, From(at));
            if (seeker.done() && doneAt[i] < 0)
                doneAt[i] = now;
        }
        while (!inFlight.empty()) {
            const Datagram datagram = inFlight.front();
            inFlight.pop_front();
            Deliver(datagram);
        }
        now += 10;
    }

    bool AllDone() const
    {
        return std::all_of(seekers.begin(), seekers.end(), [](const auto& seeker) { return seeker.second.done(); });
    }
};

}  // namespace

// The host registers the watch code beside the play code. The guest and eight watchers
// ask the lobby in the same moment: the lobby introduces a few of them at once and
// tells the rest it goes too fast; they ask again and are all introduced within
// seconds, and the host punches toward every one of them, not only the last. None is
// shown the tag of the code it did not look up: a watcher learns nothing of the match
// code's.
TEST(WatchedHost, TheGuestAndEightWatchersArrivingTogetherAreAllPunched)
{
    Crowd crowd;
    while (crowd.now < 500)
        crowd.Step();
    ASSERT_TRUE(crowd.host.registered());
    EXPECT_EQ(crowd.lobby.registrations(), 2u);
    EXPECT_EQ(crowd.host.seen(), kHost);

    crowd.Add(kPlayCode);
    for (int i = 0; i < 8; ++i)
        crowd.Add(kWatchCode);
    while (crowd.now < 20000 && !crowd.AllDone())
        crowd.Step();
    EXPECT_GT(crowd.lobby.counters().tooFast, 0u);
    for (std::size_t i = 0; i < crowd.seekers.size(); ++i) {
        const auto& [at, seeker] = crowd.seekers[i];
        EXPECT_EQ(seeker.state(), GuestRendezvous::State::Punched) << "seeker " << i;
        EXPECT_EQ(seeker.connectTo(), kHost) << "seeker " << i;
        const Puncher* puncher = crowd.host.PuncherOf(at);
        ASSERT_NE(puncher, nullptr) << "seeker " << i;
        EXPECT_TRUE(puncher->reached()) << "seeker " << i;
        EXPECT_LE(crowd.doneAt[i], 500 + 7000) << "seeker " << i;
        EXPECT_EQ(crowd.tagsShown[i], std::set<Tag>{TagOfCode(i == 0 ? kPlayCode : kWatchCode)}) << "seeker " << i;
    }
    EXPECT_EQ(crowd.host.punchers(), 9u);
}

// Each answer of the lobby goes to the code it was asked for: another host holds the
// watch code already, so this host's watch code is refused for good while its play code
// stays registered and found; the lobby keeps the watch code for the other host.
TEST(WatchedHost, ARefusedCodeIsTheOneAskedFor)
{
    Crowd crowd;
    const Endpoint other{0x144D0402, 40000};
    std::vector<Outgoing> out;
    const auto registerWatch = Encode([] {
        Message message;
        message.kind = Kind::Register;
        message.tag = TagOfCode(kWatchCode);
        return message;
    }());
    crowd.lobby.Receive(other, registerWatch.data(), registerWatch.size(), 0, out);
    ASSERT_EQ(crowd.lobby.registrations(), 1u);
    while (crowd.now < 25000) {
        // The other host refreshes its registration as a host does.
        if (crowd.now % 10000 == 0)
            crowd.lobby.Receive(other, registerWatch.data(), registerWatch.size(), crowd.now, out);
        crowd.Step();
    }
    EXPECT_EQ(crowd.host.refused(), RefuseReason::TagTaken);
    EXPECT_FALSE(crowd.host.registered());
    EXPECT_EQ(crowd.lobby.registrations(), 2u);

    crowd.Add(kPlayCode);
    crowd.Add(kWatchCode);
    while (crowd.now < 40000 && !crowd.AllDone())
        crowd.Step();
    EXPECT_EQ(crowd.seekers[0].second.state(), GuestRendezvous::State::Punched);
    EXPECT_EQ(crowd.seekers[0].second.host(), kHost);
    // The watcher was introduced to the other host, whose probes never come.
    EXPECT_EQ(crowd.seekers[1].second.host(), other);
}

// A lobby that keeps saying "too fast" is told as a busy lobby (not as a silent one),
// after the watcher has asked again for ten seconds.
TEST(GuestRoutes, ALobbyThatKeepsSayingTooFastIsToldAsBusy)
{
    GuestRendezvous guest(kLobby, kWatchCode, 0);
    Message tooFast;
    tooFast.kind = Kind::Refused;
    tooFast.reason = RefuseReason::TooFast;
    const auto refusal = Encode(tooFast);
    int asked = 0;
    const SendDatagram count = [&](const Endpoint&, const std::vector<std::uint8_t>&, int) { ++asked; };
    std::int64_t now = 0;
    for (; now < 20000 && !guest.done(); now += 10) {
        const int before = asked;
        guest.Update(now, count);
        if (asked != before)
            guest.Receive(kLobby, refusal.data(), refusal.size(), now, count);
    }
    EXPECT_EQ(guest.failure(), GuestRendezvous::Failure::Refused);
    EXPECT_EQ(guest.refused(), RefuseReason::TooFast);
    EXPECT_GE(now, 9900);
    EXPECT_LE(now, 10100);
    EXPECT_LE(asked, 21);
}

// A host binds itself to every relay the lobby tells it of, from its own socket, again
// every 0.2 s until the lobby says the relay is bound (or for 10 s); what does not come
// from the lobby's own port, or names a relay it does not know, is not taken.
TEST(HostRelays, HostBindsEveryRelayItIsToldOfUntilBound)
{
    HostRendezvous host(kLobby, "ABCD");
    std::map<std::uint16_t, int> binds;
    std::map<std::uint16_t, Token> tokens;
    const SendDatagram send = [&](const Endpoint& to, const std::vector<std::uint8_t>& bytes, int) {
        const auto message = Decode(bytes.data(), bytes.size());
        if (message && message->kind == Kind::RelayBind) {
            EXPECT_EQ(to.address, kLobby.address);
            ++binds[to.port];
            tokens[to.port] = message->token;
        }
    };
    std::int64_t now = 0;
    const auto tell = [&](Kind kind, std::uint16_t port, std::uint8_t seed, const Endpoint& from) {
        Message message;
        message.kind = kind;
        message.peer = kGuest;
        message.seen = kHost;
        message.relayPort = port;
        message.token.fill(seed);
        const auto bytes = Encode(message);
        return host.Receive(from, bytes.data(), bytes.size(), now, send);
    };
    EXPECT_TRUE(tell(Kind::RelayReady, 50001, 1, kLobby));
    EXPECT_TRUE(tell(Kind::RelayReady, 50002, 2, kLobby));
    EXPECT_FALSE(tell(Kind::RelayReady, 50003, 3, {kLobby.address, 50001}));
    EXPECT_FALSE(tell(Kind::RelayReady, 50004, 4, kGuest));
    EXPECT_EQ(binds, (std::map<std::uint16_t, int>{{50001, 1}, {50002, 1}}));
    Token one;
    one.fill(1);
    EXPECT_EQ(tokens[50001], one);

    for (now = 10; now <= 1000; now += 10)
        host.Update(now, send);
    EXPECT_EQ(binds[50001], 6);
    EXPECT_EQ(host.relaysBound(), 0u);

    EXPECT_TRUE(tell(Kind::RelayBound, 0, 0, {kLobby.address, 50001}));
    EXPECT_FALSE(tell(Kind::RelayBound, 0, 0, {kLobby.address, 50009}));
    EXPECT_FALSE(tell(Kind::RelayBound, 0, 0, {kGuest.address, 50002}));
    EXPECT_EQ(host.relaysBound(), 1u);
    // Told again of a relay it has (the peer asked again): nothing more to do.
    EXPECT_TRUE(tell(Kind::RelayReady, 50001, 1, kLobby));
    for (; now <= 20000; now += 10)
        host.Update(now, send);
    EXPECT_EQ(binds[50001], 6);
    EXPECT_EQ(binds[50002], 50);
    EXPECT_EQ(host.relaysBound(), 1u);

    struct Case {
        Endpoint peer;
        bool relayed;
    };
    const Case cases[] = {
        {{kLobby.address, 50001}, true}, {{kLobby.address, 50002}, true}, {{kLobby.address, 50003}, false},
        {kLobby, false},                 {{kGuest.address, 50001}, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(host.RelaysThrough(test.peer), test.relayed) << ToString(test.peer);
}
