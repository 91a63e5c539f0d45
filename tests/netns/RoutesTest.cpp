// The routes of a net match between machines made of network namespaces: two machines
// of one home network (found without typing), a host behind a router that maps its
// port (Debian's miniupnpd on nftables), two homes behind masquerading routers with a
// lobby outside (punched), routers that give every destination another port (relayed),
// a router that drops everything, and a watcher that finds a watched host through the
// lobby by the watch code alone. The internet between the routers is a namespace
// that forwards; its addresses look public but exist only inside these namespaces.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "runner/SimRunner.h"
#include "routes/HostRoutes.h"
#include "routes/LanDiscovery.h"
#include "routes/RendezvousClient.h"
#include "net/Transport.h"
#include "net/WatchFeed.h"
#include "net/WatchSession.h"
#include "tests/net/ComputerPlan.h"
#include "tests/netns/Namespaces.h"

using namespace net::rendezvous;

namespace {

constexpr std::uint16_t kGamePort = 24716;
const char* const kCode = "K7Q2-M9PX";
const char* const kWatchCode = "W4TC-HME2";
const Endpoint kLobby{0x144D0001, kDefaultLobbyPort};  // 20.77.0.1, on the internet's loopback
const std::string kLobbyAddress = "20.77.0.1";

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Line(const std::string& key, const std::string& value)
{
    return key + "=" + value + "\n";
}

net::TransportOptions Options()
{
    net::TransportOptions options;
    options.game = {2, 52};
    options.code = kCode;
    return options;
}

// The address of the peer an ENet host is connected with.
Endpoint ConnectedEndpoint(_ENetHost* host)
{
    for (std::size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
            return {ntohl(host->peers[i].address.host), host->peers[i].address.port};
    return {};
}

std::string ConnectedPeer(_ENetHost* host)
{
    return ToString(ConnectedEndpoint(host));
}

constexpr net::Milliseconds kTickMs = 10;

net::MatchSettings Settings()
{
    return net::SettingsFrom(GameOptions{}, 2, 2, kTickMs, 0x5EED1234u);
}

using Peer = net::NetPeer<net::MatchGame>;

// How the side's match ended, and what its replay plays to in the runner.
std::string EndLines(Peer& peer, const net::MatchSettings& settings)
{
    if (!peer.session() || !peer.session()->confirmedState().ended)
        return Line("ended", "0");
    const net::MatchState& end = peer.session()->confirmedState();
    ReplayHeader header;
    header.program = "test";
    const net::NetReplay replay = net::MatchReplay(settings, peer.session()->ConfirmedInputs(), end, header);
    SimRunner runner;
    std::istringstream script(replay.text);
    std::ostringstream out, errors;
    const int status = runner.Run(script, out, errors);
    return Line("ended", "1") + Line("ticks", std::to_string(end.ticksPlayed)) +
           Line("winner", std::to_string(end.winner)) + Line("replay_status", std::to_string(status)) +
           Line("replay_ticks", std::to_string(runner.Ticks())) +
           Line("replay_same", runner.Form().Game() == end.match ? "1" : "0") +
           Line("replay_out", std::to_string(std::hash<std::string>{}(out.str())));
}

// Plays the real match on a connection, the local board by the computer (the host the
// strongest, the guest the weakest, so that it is decided soon), until the confirmed
// match is decided; then writes the side's replay, plays it through the runner and
// tells what it came to. `joinedKey` is told as soon as the peer has joined.
std::string PlayMatch(Peer& peer, std::int64_t startMs, const std::string& joinedKey,
                      const std::function<void()>& beside = {})
{
    const int side = peer.isHost() ? 0 : 1;
    opponent::ComputerPlayer computer(side, opponent::Strength::ForLevel(side == 0 ? 4 : 1));
    const net::MatchSettings settings = Settings();
    const GameOptions options = net::MatchOptions(settings);
    std::string result;
    std::int64_t endedAt = 0;
    for (const std::int64_t until = NowMs() + 90000; NowMs() < until;) {
        const std::int64_t now = NowMs() - startMs;
        if (beside)
            beside();
        peer.Update(
            now, [&](std::uint32_t) { return computer.KeysFor(peer.session()->state().match, options); },
            [](const MatchEvents&) {});
        for (const auto& notice : peer.TakeNotices()) {
            if (notice.kind == net::TransportEvent::Kind::Joined) {
                result += Line(joinedKey, "1") + Line("ms", std::to_string(NowMs() - startMs)) +
                          Line("peer", ConnectedPeer(peer.transport().enetHost()));
                if (peer.isHost())
                    peer.StartMatch(settings, now);
            } else if (notice.kind != net::TransportEvent::Kind::Received) {
                // The peer that finished first may leave first.
                if (peer.session() && peer.session()->confirmedState().ended)
                    break;
                return result + Line(joinedKey, "0") + Line("event", std::to_string(static_cast<int>(notice.kind))) +
                       Line("at_ms", std::to_string(NowMs() - startMs)) +
                       Line("confirmed", std::to_string(peer.session() ? peer.session()->confirmedTicks() : 0));
            }
        }
        if (peer.session()) {
            peer.session()->TakeRedraw();
            if (peer.session()->confirmedState().ended && !endedAt)
                endedAt = NowMs();
        }
        // A second more, so that the peer gets this side's last inputs too.
        if (endedAt && (NowMs() - endedAt > 1000 || !peer.transport().joined()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result + EndLines(peer, settings);
}

// LobbyWatched: registered at the lobby by the match code and the watch code, and
// feeding its watchers.
enum class HostWay { Lan, MappedNatPmp, MappedUpnp, Lobby, LobbyWatched };

// How many of the peers connected to an ENet host came through the lobby's relays.
std::size_t RelayedPeers(_ENetHost* host, const net::HostRoutes& routes)
{
    std::size_t relayed = 0;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& peer = host->peers[i];
        if (peer.state == ENET_PEER_STATE_CONNECTED &&
            routes.RouteOf({ntohl(peer.address.host), peer.address.port}) == Route::Relayed)
            ++relayed;
    }
    return relayed;
}

// A hosting game: waits on the game port, makes itself reachable the given way (as
// the game does, through HostRoutes), says "ready" and plays the match.
std::string HostWork(HostWay way, int reportFd)
{
    std::string error;
    const bool watched = way == HostWay::LobbyWatched;
    net::TransportOptions transportOptions = Options();
    transportOptions.watchCode = watched ? kWatchCode : "";
    auto transport = net::Transport::Host("", kGamePort, transportOptions, error);
    if (!transport)
        return Line("error", "host: " + error);
    net::HostRoutesOptions options;
    options.name = "たろう";
    options.code = kCode;
    options.announce = way == HostWay::Lan;
    options.mapPort = way == HostWay::MappedNatPmp || way == HostWay::MappedUpnp;
    options.mapping.natPmp = way == HostWay::MappedNatPmp;
    if (way == HostWay::Lobby || watched)
        options.lobby = kLobby;
    if (watched)
        options.watchCode = kWatchCode;
    // The routes work on the connection's socket: they go before the connection does.
    std::optional<net::HostRoutes> routes;
    routes.emplace(*transport, options);
    // Until the router or the lobby has answered.
    for (const std::int64_t until = NowMs() + 5000; NowMs() < until;) {
        routes->Service(NowMs(), true);
        transport->Service();
        if ((!options.mapPort || routes->mappingTried()) && (!options.lobby || routes->lobbySees()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string ready = Line("ready", "1");
    if (options.mapPort) {
        if (!routes->mapped())
            return Line("error", "mapping: " + routes->mappingError());
        ready += Line("public", ToString(*routes->mapped())) + Line("method", routes->mappingMethod());
    }
    if (options.lobby) {
        if (!routes->lobbySees())
            return Line("error", "the lobby did not register the host");
        ready += Line("public", ToString(*routes->lobbySees()));
    }
    netns::Network::Write(reportFd, ready);

    // The answers to the local network, the lobby's refreshes and the probes go on
    // beside the match.
    _ENetHost* enet = transport->enetHost();
    Peer peer(std::move(transport), true, [](const net::MatchSettings& match) { return net::MakeMatch(match); });
    std::string route;
    net::WatchFeed feed;
    std::size_t watchers = 0, relayedPeers = 0;
    const std::string result = PlayMatch(peer, NowMs(), "joined", [&] {
        routes->Service(NowMs(), !peer.transport().joined());
        if (route.empty() && peer.transport().joined())
            route = RouteName(routes->RouteOf(ConnectedEndpoint(enet)));
        if (watched && peer.session())
            feed.Update(peer.transport(), net::FedFrom(*peer.session(), peer.matchesBegun(), Settings(), {}), NowMs());
        watchers = std::max(watchers, peer.transport().watcherCount());
        relayedPeers = std::max(relayedPeers, RelayedPeers(enet, *routes));
    });
    routes.reset();
    // The most peers (guest and watchers) that came through the lobby's relays at once.
    return result + Line("host_route", route) + Line("watchers", std::to_string(watchers)) +
           Line("relayed_peers", std::to_string(relayedPeers));
}

// Connects to `address`:`port` from `localPort` (0: any) and waits for the welcome.
std::string Join(const std::string& address, std::uint16_t port, std::uint16_t localPort, std::int64_t startMs)
{
    net::TransportOptions options = Options();
    options.localPort = localPort;
    std::string error;
    auto transport = net::Transport::Join(address, port, options, error);
    if (!transport)
        return Line("error", "join: " + error);
    Peer peer(std::move(transport), false, [](const net::MatchSettings& match) { return net::MakeMatch(match); });
    return PlayMatch(peer, startMs, "connected");
}

// A guest that finds the host on its own network and joins the game listed.
std::string LanGuestWork(int)
{
    const std::int64_t start = NowMs();
    std::string error;
    net::lan::Browser browser(error);
    if (!browser.valid())
        return Line("error", "browser: " + error);
    for (const std::int64_t until = start + 3000; browser.games().empty() && NowMs() < until;) {
        browser.Query();
        browser.Wait(250);
        browser.Service();
    }
    // The machine's own loopback answers only when it hosts itself: here it must not.
    for (const auto& game : browser.games()) {
        if (game.waiting && game.endpoint.address >> 24 != 127) {
            const std::string found = Line("found", ToString(game.endpoint)) + Line("name", game.name);
            const std::string address = ToString(game.endpoint).substr(0, ToString(game.endpoint).find(':'));
            return found + Line("route", RouteName(Route::Local)) + Join(address, game.endpoint.port, 0, start);
        }
    }
    return Line("found", "none");
}

std::string DirectGuestWork(const std::string& address, std::uint16_t port, Route route)
{
    return Line("route", RouteName(route)) + Join(address, port, 0, NowMs());
}

// A guest with only the code and a lobby: punched if it can, relayed if not.
std::string LobbyGuestWork()
{
    const std::int64_t start = NowMs();
    const net::GuestRoute route = net::FindHostByCode(kLobby, kCode);
    const std::string told = Line("told_ms", std::to_string(route.elapsedMs));
    if (!route.found)
        return told + Line("failure", std::to_string(static_cast<int>(route.failure))) + Line("error", route.error);
    const std::string target = ToString(route.connectTo);
    return told + Line("route", RouteName(route.route)) + Line("host_seen", ToString(route.host)) +
           Join(target.substr(0, target.find(':')), route.connectTo.port, route.localPort, start);
}

// A watcher with only the watch code and a lobby: finds the host, joins it as a watcher
// from the port the search opened, and watches the match to its end; then plays its
// replay of it through the runner. What it found is told as soon as it watches.
std::string WatcherWork(int reportFd)
{
    const std::int64_t start = NowMs();
    const net::GuestRoute route = net::FindHostByCode(kLobby, kWatchCode);
    std::string result = Line("told_ms", std::to_string(route.elapsedMs));
    if (!route.found)
        return result + Line("failure", std::to_string(static_cast<int>(route.failure))) + Line("error", route.error);
    result += Line("route", RouteName(route.route));
    net::TransportOptions options = Options();
    options.code = kWatchCode;
    options.watching = true;
    options.localPort = route.localPort;
    std::string error;
    const std::string target = ToString(route.connectTo);
    auto transport = net::Transport::Join(target.substr(0, target.find(':')), route.connectTo.port, options, error);
    if (!transport)
        return result + Line("error", "watch: " + error);
    _ENetHost* enet = transport->enetHost();
    net::WatchSession session(std::move(transport));
    bool told = false;
    for (const std::int64_t until = NowMs() + 90000; NowMs() < until && !session.MatchOver();) {
        session.Update(NowMs() - start, [](const MatchEvents&, const net::MatchState&) {}, [](const net::MatchState&) {});
        if (session.status() != net::WatchStatus::Connecting && session.status() != net::WatchStatus::Watching)
            return result + Line("ended", "0") + Line("status", std::to_string(static_cast<int>(session.status())));
        if (!told && session.status() == net::WatchStatus::Watching) {
            told = true;
            netns::Network::Write(reportFd, result + Line("watching", "1") + Line("ms", std::to_string(NowMs() - start)) +
                                                Line("peer", ConnectedPeer(enet)));
            result.clear();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ReplayHeader header;
    header.program = "test";
    const std::optional<net::NetReplay> replay = session.Replay(header);
    if (!session.MatchOver() || !replay)
        return result + Line("ended", "0");
    SimRunner runner;
    std::istringstream script(replay->text);
    std::ostringstream out, errors;
    const int status = runner.Run(script, out, errors);
    return result + Line("ended", "1") + Line("ticks", std::to_string(runner.Ticks())) +
           Line("replay_status", std::to_string(status)) +
           Line("replay_out", std::to_string(std::hash<std::string>{}(out.str())));
}

class Routes : public testing::Test {
protected:
    // Both sides played the match to the same decided end, and each side's replay plays
    // to it in the runner, printing the same.
    static void ExpectSameMatch(netns::Network::Worker& host, netns::Network::Worker& guest)
    {
        auto& hostSaid = netns::Network::Read(host, "ended", 90000);
        auto& guestSaid = netns::Network::Read(guest, "ended", 90000);
        // What each side told, when a side did not finish.
        for (auto* said : {&hostSaid, &guestSaid}) {
            if ((*said)["ended"] == "1")
                continue;
            std::string all;
            for (const auto& [key, value] : *said)
                all += key + "=" + value + " ";
            std::printf("  %s: %s\n", said == &hostSaid ? "host" : "guest", all.c_str());
        }
        ASSERT_EQ(hostSaid["ended"], "1");
        ASSERT_EQ(guestSaid["ended"], "1");
        for (auto* said : {&hostSaid, &guestSaid}) {
            EXPECT_EQ((*said)["replay_status"], "0");
            EXPECT_EQ((*said)["replay_same"], "1");
            EXPECT_EQ((*said)["replay_ticks"], (*said)["ticks"]);
        }
        EXPECT_EQ(hostSaid["ticks"], guestSaid["ticks"]);
        EXPECT_EQ(hostSaid["winner"], guestSaid["winner"]);
        EXPECT_EQ(hostSaid["replay_out"], guestSaid["replay_out"]);
        // The host names the route the guest came by as the guest does.
        EXPECT_EQ(hostSaid["host_route"], guestSaid["route"]);
        std::printf("  the match: %s ticks, both replays alike\n", hostSaid["ticks"].c_str());
    }

    void SetUp() override
    {
        const std::string why = netns::Network::WhyNot();
        if (!why.empty())
            GTEST_SKIP() << "Skipped: " << why;
    }

    // Two homes, each a machine behind its router, and the internet between the
    // routers: 20.77.1.2 and 20.77.2.2 outside, 192.168.1.0/24 and 192.168.2.0/24 in.
    static void TwoHomes(netns::Network& network, const std::string& home1Rules, const std::string& home2Rules)
    {
        for (const char* machine : {"inet", "r1", "h1", "r2", "h2"})
            ASSERT_TRUE(network.Add(machine)) << machine;
        ASSERT_TRUE(network.In("inet", "ip addr add " + kLobbyAddress + "/32 dev lo"));
        for (const std::string home : {"1", "2"}) {
            ASSERT_TRUE(network.Link("r" + home, "wan", "20.77." + home + ".2/24", "inet", "r" + home,
                                     "20.77." + home + ".1/24"));
            ASSERT_TRUE(network.Link("h" + home, "lan", "192.168." + home + ".2/24", "r" + home, "lan",
                                     "192.168." + home + ".1/24"));
            ASSERT_TRUE(network.In("r" + home, "ip route add default via 20.77." + home + ".1"));
            ASSERT_TRUE(network.In("h" + home, "ip route add default via 192.168." + home + ".1"));
            ASSERT_TRUE(network.Rules("r" + home, home == "1" ? home1Rules : home2Rules)) << "router " << home;
        }
    }

    static std::string Masquerade(bool randomPorts)
    {
        return std::string("table ip nat {\n chain post {\n  type nat hook postrouting priority 100;\n"
                           "  oifname \"wan\" masquerade") +
               (randomPorts ? " random,fully-random" : "") + "\n }\n}\n";
    }

    void StartLobby(netns::Network& network)
    {
        ASSERT_GT(network.Start("inet", {VOZERORE_LOBBY_BINARY, "--address", kLobbyAddress}, "/tmp/" +
                                                                                              network.Name("lobby.log")),
                  0);
        // The lobby says one line once it listens.
        for (int i = 0; i < 200; ++i) {
            if (std::system(("grep -q listening /tmp/" + network.Name("lobby.log")).c_str()) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the lobby did not start";
    }
};

}  // namespace

// Two machines of one home: the guest lists the host's game without typing an
// address (name, port, waiting) and joins it.
TEST_F(Routes, LocalNetworkGameIsFoundAndJoined)
{
    netns::Network network("lan");
    ASSERT_TRUE(network.Add("a"));
    ASSERT_TRUE(network.Add("b"));
    ASSERT_TRUE(network.Link("a", "lan", "192.168.7.2/24", "b", "lan", "192.168.7.3/24"));
    auto host = network.Spawn("a", [](int fd) { return HostWork(HostWay::Lan, fd); });
    ASSERT_EQ(netns::Network::Read(host, "ready", 5000)["ready"], "1") << host.values["error"];
    auto guest = network.Spawn("b", [](int) { return LanGuestWork(0); });
    const auto said = netns::Network::Read(guest, "connected", 8000);
    EXPECT_EQ(said.count("found") ? said.at("found") : "", "192.168.7.2:24716");
    EXPECT_EQ(said.count("name") ? said.at("name") : "", "たろう");
    EXPECT_EQ(said.count("connected") ? said.at("connected") : "", "1");
    EXPECT_EQ(netns::Network::Read(host, "joined", 8000)["joined"], "1");
    std::printf("local: connected in %s ms\n", said.count("ms") ? said.at("ms").c_str() : "?");
    ExpectSameMatch(host, guest);
}

class MappedRoutes : public Routes, public testing::WithParamInterface<HostWay> {};

// The host's router runs miniupnpd: the host maps its port (by NAT-PMP, or by UPnP
// alone), and a guest in another home joins the router's outside address; the mapping
// goes when hosting ends.
TEST_P(MappedRoutes, MappedPortIsJoinedFromOutside)
{
    if (access("/usr/sbin/miniupnpd", X_OK) != 0)
        GTEST_SKIP() << "Skipped: /usr/sbin/miniupnpd (package miniupnpd-nftables) is not installed";
    netns::Network network("map");
    const std::string upnpRules =
        "table inet filter {\n"
        " chain miniupnpd { }\n chain prerouting_miniupnpd { }\n chain postrouting_miniupnpd { }\n"
        " chain forward {\n  type filter hook forward priority 0; policy accept;\n  jump miniupnpd\n }\n"
        " chain prerouting {\n  type nat hook prerouting priority -100;\n  jump prerouting_miniupnpd\n }\n"
        " chain postrouting {\n  type nat hook postrouting priority 100;\n  jump postrouting_miniupnpd\n"
        "  oifname \"wan\" masquerade\n }\n}\n";
    TwoHomes(network, upnpRules, Masquerade(false));
    const std::string config = "/tmp/" + network.Name("miniupnpd.conf");
    if (FILE* out = std::fopen(config.c_str(), "w")) {
        std::fputs("ext_ifname=wan\nlistening_ip=lan\nport=0\nenable_natpmp=yes\nenable_upnp=yes\nsecure_mode=yes\n"
                   "system_uptime=yes\nuuid=3f1d6a2e-6b1c-4c2b-9a1e-5b7d0c3e2f11\n"
                   "allow 1024-65535 192.168.1.0/24 1024-65535\ndeny 0-65535 0.0.0.0/0 0-65535\n",
                   out);
        std::fclose(out);
    }
    ASSERT_GT(network.Start("r1", {"/usr/sbin/miniupnpd", "-d", "-f", config, "-P", "/tmp/" + network.Name("upnp.pid")},
                            "/tmp/" + network.Name("miniupnpd.log")),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const HostWay way = GetParam();
    auto host = network.Spawn("h1", [way](int fd) { return HostWork(way, fd); });
    const auto ready = netns::Network::Read(host, "ready", 8000);
    std::remove(config.c_str());
    ASSERT_EQ(ready.count("ready") ? ready.at("ready") : "", "1") << host.values["error"];
    EXPECT_EQ(ready.at("public"), "20.77.1.2:24716");
    EXPECT_TRUE(network.In("r1", "sh -c \"nft list chain inet filter prerouting_miniupnpd | grep -q 24716\""));
    auto guest = network.Spawn("h2", [](int) { return DirectGuestWork("20.77.1.2", kGamePort, Route::Mapped); });
    const auto said = netns::Network::Read(guest, "connected", 12000);
    EXPECT_EQ(said.count("connected") ? said.at("connected") : "", "1") << said.count("event");
    const auto joined = netns::Network::Read(host, "joined", 12000);
    EXPECT_EQ(joined.count("joined") ? joined.at("joined") : "", "1") << (joined.count("event") ? joined.at("event") : "");
    // The guest came through its own router's outside address.
    EXPECT_EQ(joined.count("peer") ? joined.at("peer").substr(0, 10) : "", "20.77.2.2:");
    EXPECT_EQ(ready.at("method"), way == HostWay::MappedUpnp ? "UPnP" : "NAT-PMP");
    std::printf("mapped (%s): connected in %s ms\n", ready.at("method").c_str(),
                said.count("ms") ? said.at("ms").c_str() : "?");
    ExpectSameMatch(host, guest);

    // Hosting over: the router forwards the port no more.
    waitpid(host.pid, nullptr, 0);
    EXPECT_TRUE(network.In("r1", "sh -c \"! nft list chain inet filter prerouting_miniupnpd | grep -q 24716\""));
}

INSTANTIATE_TEST_SUITE_P(Router, MappedRoutes, testing::Values(HostWay::MappedNatPmp, HostWay::MappedUpnp),
                         [](const testing::TestParamInfo<HostWay>& param) {
                             return std::string(param.param == HostWay::MappedUpnp ? "upnp" : "natpmp");
                         });

struct LobbyCase {
    const char* what;
    bool randomPorts;
    const char* route;
};

class LobbyRoutes : public Routes, public testing::WithParamInterface<LobbyCase> {};

// Two homes behind masquerading routers without UPnP and a lobby outside: the guest
// with only the code reaches the host through a punched hole; when the routers give
// every destination another port, through the lobby's relay.
TEST_P(LobbyRoutes, GuestWithOnlyTheCodeJoins)
{
    const LobbyCase& test = GetParam();
    netns::Network network(test.randomPorts ? "rel" : "pun");
    TwoHomes(network, Masquerade(test.randomPorts), Masquerade(test.randomPorts));
    StartLobby(network);
    auto host = network.Spawn("h1", [](int fd) { return HostWork(HostWay::Lobby, fd); });
    const auto ready = netns::Network::Read(host, "ready", 5000);
    ASSERT_EQ(ready.count("ready") ? ready.at("ready") : "", "1") << host.values["error"];
    EXPECT_EQ(ready.at("public").substr(0, 10), "20.77.1.2:");

    auto guest = network.Spawn("h2", [](int) { return LobbyGuestWork(); });
    const auto said = netns::Network::Read(guest, "connected", 15000);
    EXPECT_EQ(said.count("route") ? said.at("route") : "", test.route) << (said.count("failure") ? said.at("failure") : "");
    EXPECT_EQ(said.count("connected") ? said.at("connected") : "", "1");
    const auto joined = netns::Network::Read(host, "joined", 15000);
    EXPECT_EQ(joined.count("joined") ? joined.at("joined") : "", "1") << (joined.count("event") ? joined.at("event") : "");
    // Punched, the host sees the guest's router; relayed, the lobby.
    const std::string peer = joined.count("peer") ? joined.at("peer") : "";
    EXPECT_EQ(peer.substr(0, peer.find(':')), test.randomPorts ? kLobbyAddress : "20.77.2.2");
    std::printf("%s: connected in %s ms\n", test.route, said.count("ms") ? said.at("ms").c_str() : "?");
    ExpectSameMatch(host, guest);
}

INSTANTIATE_TEST_SUITE_P(Homes, LobbyRoutes,
                         testing::Values(LobbyCase{"masquerade", false, "punched"},
                                         LobbyCase{"random_ports", true, "relayed"}),
                         [](const testing::TestParamInfo<LobbyCase>& param) { return std::string(param.param.what); });

// A router that drops everything: the guest is told within five seconds that the lobby
// does not answer.
TEST_F(Routes, RouterThatDropsEverythingIsToldInSeconds)
{
    netns::Network network("drop");
    TwoHomes(network, Masquerade(false),
             "table inet wall {\n chain forward {\n  type filter hook forward priority 0; policy drop;\n }\n}\n");
    StartLobby(network);
    auto guest = network.Spawn("h2", [](int) { return LobbyGuestWork(); });
    const auto said = netns::Network::Read(guest, "told_ms", 8000);
    ASSERT_TRUE(said.count("told_ms"));
    EXPECT_LE(std::stoi(said.at("told_ms")), 5000);
    EXPECT_EQ(said.count("failure") ? said.at("failure") : "",
              std::to_string(static_cast<int>(GuestRendezvous::Failure::NoLobby)));
}

struct WatcherCase {
    const char* what;
    bool randomPorts;
    const char* route;  // the watcher's
};

class WatcherRoutes : public Routes, public testing::WithParamInterface<WatcherCase> {};

// A watcher in one home finds a watched host in another by the watch code alone, through
// the lobby, and comes in as a guest would: punched through both routers, or relayed by
// the lobby when the routers give every destination another port. The guest is in the
// watcher's home and starts in the same moment, so the host punches toward both, or has
// both relayed at once, each through a port of the lobby's own. The watcher watches the
// match to the players' end, and its replay plays as theirs.
TEST_P(WatcherRoutes, WatcherWithOnlyTheWatchCodeWatches)
{
    const WatcherCase& test = GetParam();
    netns::Network network(test.randomPorts ? "wre" : "wpu");
    TwoHomes(network, Masquerade(test.randomPorts), Masquerade(test.randomPorts));
    StartLobby(network);
    auto host = network.Spawn("h1", [](int fd) { return HostWork(HostWay::LobbyWatched, fd); });
    const auto ready = netns::Network::Read(host, "ready", 5000);
    ASSERT_EQ(ready.count("ready") ? ready.at("ready") : "", "1") << host.values["error"];

    auto watcher = network.Spawn("h2", [](int fd) { return WatcherWork(fd); });
    auto guest = network.Spawn("h2", [](int) { return LobbyGuestWork(); });
    const auto watching = netns::Network::Read(watcher, "watching", 15000);
    EXPECT_EQ(watching.count("route") ? watching.at("route") : "", test.route)
        << (watching.count("failure") ? watching.at("failure") : "");
    ASSERT_EQ(watching.count("watching") ? watching.at("watching") : "", "1");
    // Punched, the watcher sees the host's router; relayed, the lobby.
    const std::string peer = watching.at("peer");
    EXPECT_EQ(peer.substr(0, peer.find(':')), test.randomPorts ? kLobbyAddress : "20.77.1.2");
    std::printf("watcher %s: watching in %s ms\n", test.route, watching.at("ms").c_str());

    ExpectSameMatch(host, guest);
    EXPECT_EQ(guest.values["route"], test.route);
    EXPECT_EQ(host.values["relayed_peers"], test.randomPorts ? "2" : "0");
    auto& watcherSaid = netns::Network::Read(watcher, "ended", 90000);
    ASSERT_EQ(watcherSaid["ended"], "1") << "status " << watcherSaid["status"];
    EXPECT_EQ(watcherSaid["replay_status"], "0");
    EXPECT_EQ(watcherSaid["ticks"], host.values["ticks"]);
    EXPECT_EQ(watcherSaid["replay_out"], host.values["replay_out"]);
    EXPECT_EQ(host.values["watchers"], "1");
}

INSTANTIATE_TEST_SUITE_P(Homes, WatcherRoutes,
                         testing::Values(WatcherCase{"masquerade", false, "punched"},
                                         WatcherCase{"random_ports", true, "relayed"}),
                         [](const testing::TestParamInfo<WatcherCase>& param) { return std::string(param.param.what); });
