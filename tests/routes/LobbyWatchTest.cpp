// Watching through a lobby on loopback: a hosting game that may be watched registers its
// watch code beside its match code; eight watchers arriving together find it by the watch
// code alone, connect from the ports their search opened, and receive its match. The lobby
// finds the host by either code, but the host takes each code only for its own role.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/Transport.h"
#include "net/WatchFeed.h"
#include "net/WatchSession.h"
#include "routes/HostRoutes.h"
#include "routes/LobbyService.h"
#include "routes/UdpSocket.h"

using namespace net::rendezvous;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
const char* const kPlayCode = "K7Q2-M9PX";
const char* const kWatchCode = "W4TC-HME2";
constexpr std::uint32_t kFedTicks = 300;

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A lobby on 127.0.0.1, served from the test's loop. Every machine of the test has the
// one address 127.0.0.1, so the lobby's limit of messages per address is made the whole
// test's; its limit of introductions per registration is the real one.
class LoopbackLobby {
public:
    LoopbackLobby() : service_(Limits()), socket_(kLoopback, 0, false, error_) {}
    Endpoint endpoint() const { return {kLoopback, socket_.port()}; }
    const LobbyService& service() const { return service_; }

    void Serve(std::int64_t nowMs)
    {
        Endpoint from;
        std::vector<Outgoing> out;
        while (auto bytes = socket_.Receive(from)) {
            out.clear();
            service_.Receive(from, bytes->data(), bytes->size(), nowMs, out);
            for (const auto& datagram : out)
                socket_.Send(datagram.to, datagram.bytes);
        }
    }

private:
    static LobbyLimits Limits()
    {
        LobbyLimits limits;
        limits.messagesPerSecond = 500;
        limits.messageBurst = 1000;
        return limits;
    }
    LobbyService service_;
    std::string error_;
    net::UdpSocket socket_;
};

net::TransportOptions Options(const std::string& code)
{
    net::TransportOptions options;
    options.game = net::ThisGameVersion();
    options.code = code;
    return options;
}

// A hosting game that may be watched, registered at the lobby by both codes, feeding
// its watchers a match in which nobody presses a key, a tick every 10 ms up to
// kFedTicks.
class WatchedHost {
public:
    explicit WatchedHost(const Endpoint& lobby)
    {
        net::TransportOptions options = Options(kPlayCode);
        options.watchCode = kWatchCode;
        transport_ = net::Transport::Host("", 0, options, error_);
        if (!transport_)
            return;
        net::HostRoutesOptions routes;
        routes.code = kPlayCode;
        routes.watchCode = kWatchCode;
        routes.lobby = lobby;
        routes.announce = routes.mapPort = false;
        routes_ = std::make_unique<net::HostRoutes>(*transport_, routes);
        settings_ = net::SettingsFrom(GameOptions{}, 2, 2, 10, 0x5EED1234u);
    }
    ~WatchedHost() { routes_.reset(); }

    bool valid() const { return transport_ != nullptr; }
    const std::string& error() const { return error_; }
    net::HostRoutes& routes() { return *routes_; }
    net::Transport& transport() { return *transport_; }

    void Service(std::int64_t nowMs)
    {
        routes_->Service(nowMs, true);
        for (const net::TransportEvent& event : transport_->Service())
            if (event.kind == net::TransportEvent::Kind::RefusedGuest)
                refused_.push_back(event.reason);
        if (!feedingSince_ && transport_->watcherCount() > 0)
            feedingSince_ = nowMs;
        net::FedMatch match;
        match.number = feedingSince_ ? 1 : 0;
        match.settings = settings_;
        match.confirmed = feedingSince_ ? static_cast<std::uint32_t>(std::min<std::int64_t>(kFedTicks, (nowMs - *feedingSince_) / 10)) : 0;
        match.inputAt = [](std::uint32_t) { return TickInput{}; };
        feed_.Update(*transport_, match, nowMs);
    }
    const std::vector<net::RefuseReason>& refused() const { return refused_; }

private:
    std::string error_;
    std::unique_ptr<net::Transport> transport_;
    std::unique_ptr<net::HostRoutes> routes_;  // on the transport's socket: goes first
    net::MatchSettings settings_;
    net::WatchFeed feed_;
    std::optional<std::int64_t> feedingSince_;
    std::vector<net::RefuseReason> refused_;
};

// The host registered under both codes, with the lobby and the host served meanwhile.
bool AwaitRegistered(LoopbackLobby& lobby, WatchedHost& host)
{
    for (const std::int64_t until = NowMs() + 5000; NowMs() < until;) {
        lobby.Serve(NowMs());
        host.Service(NowMs());
        if (host.routes().lobbySees() && lobby.service().registrations() == 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

// Eight watchers ask the lobby for the watch code in the same moment. The lobby
// introduces a few at once and tells the others it goes too fast; they ask again, all
// are punched to the host and each receives the whole match fed. (How long the last
// took is printed, not checked: the lobby's pace is checked on simulated time.)
TEST(LobbyWatch, EightWatchersFindTheHostByTheWatchCodeAloneAndReceiveTheMatch)
{
    LoopbackLobby lobby;
    WatchedHost host(lobby.endpoint());
    ASSERT_TRUE(host.valid()) << host.error();
    ASSERT_TRUE(AwaitRegistered(lobby, host));

    constexpr int kWatchers = 8;
    const std::int64_t start = NowMs();
    std::vector<std::future<net::GuestRoute>> searches;
    for (int i = 0; i < kWatchers; ++i)
        searches.push_back(std::async(std::launch::async, [&lobby] { return net::FindHostByCode(lobby.endpoint(), kWatchCode); }));
    std::vector<std::optional<net::GuestRoute>> found(kWatchers);
    std::vector<std::unique_ptr<net::WatchSession>> watchers(kWatchers);
    const auto allReceived = [&] {
        for (const auto& watcher : watchers)
            if (!watcher || watcher->receivedTicks() < kFedTicks)
                return false;
        return true;
    };
    for (const std::int64_t until = start + 30000; NowMs() < until && !allReceived();) {
        const std::int64_t now = NowMs();
        lobby.Serve(now);
        host.Service(now);
        for (int i = 0; i < kWatchers; ++i) {
            if (!found[i] && searches[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                found[i] = searches[i].get();
                ASSERT_TRUE(found[i]->found) << "watcher " << i << ": failure " << int(found[i]->failure);
                net::TransportOptions options = Options(kWatchCode);
                options.watching = true;
                options.localPort = found[i]->localPort;
                std::string error;
                const std::string target = ToString(found[i]->connectTo);
                auto transport =
                    net::Transport::Join(target.substr(0, target.find(':')), found[i]->connectTo.port, options, error);
                ASSERT_TRUE(transport) << error;
                watchers[i] = std::make_unique<net::WatchSession>(std::move(transport));
            }
            if (watchers[i])
                watchers[i]->Update(now, [](const MatchEvents&, const net::MatchState&) {}, [](const net::MatchState&) {});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::int64_t slowest = 0;
    for (int i = 0; i < kWatchers; ++i) {
        ASSERT_TRUE(found[i]) << "watcher " << i << " still looking";
        EXPECT_EQ(found[i]->route, Route::Punched) << "watcher " << i;
        EXPECT_EQ(found[i]->connectTo.port, host.transport().port()) << "watcher " << i;
        slowest = std::max(slowest, found[i]->elapsedMs);
        ASSERT_TRUE(watchers[i]) << "watcher " << i;
        EXPECT_EQ(watchers[i]->status(), net::WatchStatus::Watching) << "watcher " << i;
        EXPECT_EQ(watchers[i]->receivedTicks(), kFedTicks) << "watcher " << i;
        EXPECT_EQ(watchers[i]->matchNumber(), 1u) << "watcher " << i;
    }
    EXPECT_EQ(host.transport().watcherCount(), std::size_t{kWatchers});
    EXPECT_GT(lobby.service().counters().tooFast, 0u);  // not all were introduced at once
    std::printf("eight watchers through the lobby: the slowest found the host after %lld ms\n",
                static_cast<long long>(slowest));
}

struct WrongCodeCase {
    const char* what;
    const char* code;
    bool watching;
};

class LobbyWrongCode : public testing::TestWithParam<WrongCodeCase> {};

// The lobby cannot tell the two codes apart and finds the host by either; the host
// refuses the match code from a watcher and the watch code from a player.
TEST_P(LobbyWrongCode, TheOtherCodeIsAWrongCodeAtTheHost)
{
    const WrongCodeCase& test = GetParam();
    LoopbackLobby lobby;
    WatchedHost host(lobby.endpoint());
    ASSERT_TRUE(host.valid()) << host.error();
    ASSERT_TRUE(AwaitRegistered(lobby, host));

    auto search = std::async(std::launch::async, [&lobby, &test] { return net::FindHostByCode(lobby.endpoint(), test.code); });
    while (search.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        lobby.Serve(NowMs());
        host.Service(NowMs());
    }
    const net::GuestRoute found = search.get();
    ASSERT_TRUE(found.found) << "failure " << int(found.failure);
    net::TransportOptions options = Options(test.code);
    options.watching = test.watching;
    options.localPort = found.localPort;
    std::string error;
    auto transport = net::Transport::Join("127.0.0.1", found.connectTo.port, options, error);
    ASSERT_TRUE(transport) << error;

    std::optional<net::RefuseReason> refused;
    for (const std::int64_t until = NowMs() + 10000; NowMs() < until && !refused;) {
        lobby.Serve(NowMs());
        host.Service(NowMs());
        for (const net::TransportEvent& event : transport->Service()) {
            ASSERT_NE(event.kind, net::TransportEvent::Kind::Joined);
            if (event.kind == net::TransportEvent::Kind::Refused)
                refused = event.reason;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(refused, net::RefuseReason::WrongCode);
    EXPECT_EQ(host.transport().watcherCount(), 0u);
    EXPECT_FALSE(host.transport().joined());
}

INSTANTIATE_TEST_SUITE_P(Codes, LobbyWrongCode,
                         testing::Values(WrongCodeCase{"match_code_as_a_watcher", kPlayCode, true},
                                         WrongCodeCase{"watch_code_as_a_player", kWatchCode, false}),
                         [](const testing::TestParamInfo<WrongCodeCase>& param) { return std::string(param.param.what); });
