// Machines watching a net match of the game's own rules: they are let in only with the
// watch code, are fed the confirmed slots, show the match a delay behind without ever
// going back, and keep a replay that ends where the players' do; a watcher that is slow,
// vanishes or sends anything never changes or stops the match.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/WatchedPair.h"

using namespace nettest;
using net::NetConditions;
using net::SessionStatus;
using net::WatchStatus;

namespace {

constexpr std::uint32_t kMostTicks = 6000;
constexpr net::Milliseconds kLimit = 20 * 60 * 1000;

net::MatchSettings Settings(std::uint32_t seed, std::uint16_t tickMs = 50)
{
    return net::SettingsFrom(GameOptions{}, 2, 2, tickMs, seed);
}

// The players' match without anybody watching, for comparison: its host's replay.
std::string UnwatchedReplay(NetConditions conditions, const net::MatchSettings& settings)
{
    WatchedPair pair(conditions, settings, kMostTicks);
    EXPECT_TRUE(pair.ready()) << pair.pair().error;
    pair.RunToEnd(kLimit, 0);
    return pair.HostReplay();
}

}  // namespace

TEST(Watching, WatchersSeeTheMatchAndKeepThePlayersReplay)
{
    struct Row {
        const char* name;
        NetConditions players;   // between host and guest
        NetConditions watchers;  // between host and each watcher
        int watcherCount;
        std::uint32_t joinAtTick;  // the watchers arrive once the host has run this many
    };
    const Row rows[] = {
        {"one watcher, delay and loss", {.delayMs = 30, .seed = 11}, {.delayMs = 80, .jitterMs = 20, .drop = 0.1, .seed = 12}, 1, 0},
        {"a watcher joining at tick 500", {.delayMs = 20, .seed = 13}, {.delayMs = 40, .drop = 0.05, .seed = 14}, 1, 500},
        {"eight at once", {.delayMs = 20, .drop = 0.05, .seed = 15}, {.delayMs = 50, .jitterMs = 10, .drop = 0.05, .seed = 16}, 8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const net::MatchSettings settings = Settings(0x5EE00000u + static_cast<std::uint32_t>(row.players.seed));
        WatchedPair pair(row.players, settings, kMostTicks);
        ASSERT_TRUE(pair.ready()) << pair.pair().error;
        while (row.joinAtTick > 0 && (!pair.pair().host().session() || pair.pair().host().session()->tick() < row.joinAtTick))
            pair.Step();
        for (int i = 0; i < row.watcherCount; ++i) {
            NetConditions conditions = row.watchers;
            conditions.seed += static_cast<std::uint64_t>(i) * 100;
            std::string error;
            ASSERT_TRUE(pair.AddWatcher(conditions, error)) << error;
        }
        pair.RunToEnd(kLimit);

        const RealSession& host = *pair.pair().host().session();
        ASSERT_EQ(host.status(), SessionStatus::Running);
        ASSERT_TRUE(host.confirmedState().ended);
        const std::string hostReplay = pair.HostReplay();
        EXPECT_EQ(hostReplay, UnwatchedReplay(row.players, settings)) << "the watchers changed the match";
        EXPECT_EQ(pair.pair().host().transport()->watcherCount(), static_cast<std::size_t>(row.watcherCount));
        for (WatchingMachine& machine : pair.watchers()) {
            const net::WatchSession& watcher = *machine.session;
            ASSERT_EQ(watcher.status(), WatchStatus::Watching);
            ASSERT_TRUE(watcher.MatchOver());
            // Shown to the end, each tick once, the same match as the players'.
            EXPECT_EQ(*watcher.shown(), host.confirmedState());
            EXPECT_GE(watcher.shownTicks(), host.confirmedState().ticksPlayed);
            EXPECT_GT(machine.presented, 0u);
            if (row.joinAtTick > 0)
                EXPECT_GE(watcher.caughtUpTicks(), row.joinAtTick - 100);
            else
                EXPECT_EQ(watcher.caughtUpTicks(), 0u);
            const auto replay = watcher.Replay(WatchedPair::Header());
            ASSERT_TRUE(replay);
            EXPECT_EQ(replay->text, hostReplay);
            EXPECT_EQ(replay->header.ending, ReplayHeader::Ending::GameOver);
        }
    }
}

// The line between the players cut: the host tells the watchers where the players'
// replays of a match cut short end, and theirs end there too.
TEST(Watching, AWatchersReplayOfAMatchCutShortEndsWhereThePlayersDo)
{
    const net::MatchSettings settings = Settings(0x5EED4321u);
    WatchedPair pair({.delayMs = 30, .seed = 21}, settings, kMostTicks, 1, 1);
    ASSERT_TRUE(pair.ready()) << pair.pair().error;
    std::string error;
    ASSERT_TRUE(pair.AddWatcher({.delayMs = 40, .drop = 0.05, .seed = 22}, error)) << error;
    pair.RunFor(7345);
    pair.pair().relay().Cut();
    pair.RunFor(8000);
    const RealSession& host = *pair.pair().host().session();
    ASSERT_EQ(host.status(), SessionStatus::Lost);
    ASSERT_GT(host.checkpointTicks(), 0u);
    const auto replay = pair.watchers()[0].session->Replay(WatchedPair::Header());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->header.ending, ReplayHeader::Ending::Abandoned);
    EXPECT_EQ(replay->header.ticks, host.checkpointTicks());
    EXPECT_EQ(replay->text, pair.HostReplay());
}

// A watcher that stops reading, one that vanishes and one that sends anything at all
// are let go; the match and the other watchers go on as if they had never come.
TEST(Watching, AWatcherThatMisbehavesIsLetGoAndChangesNothing)
{
    enum class Fault { StopsReading, Vanishes, SendsGarbage, SendsSealedInput };
    const Fault faults[] = {Fault::StopsReading, Fault::Vanishes, Fault::SendsGarbage, Fault::SendsSealedInput};
    const NetConditions players{.delayMs = 20, .seed = 31};
    const net::MatchSettings settings = Settings(0x5EED0031u);
    const std::string unwatched = UnwatchedReplay(players, settings);
    for (const Fault fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        WatchedPair pair(players, settings, kMostTicks);
        ASSERT_TRUE(pair.ready()) << pair.pair().error;
        std::string error;
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(pair.AddWatcher({.delayMs = 30, .seed = 32u + static_cast<std::uint64_t>(i)}, error)) << error;
        pair.RunFor(3000);
        ASSERT_EQ(pair.pair().host().transport()->watcherCount(), 2u);
        WatchingMachine& bad = pair.watchers()[0];
        switch (fault) {
        case Fault::StopsReading: bad.reading = false; break;
        case Fault::Vanishes: bad.relay->Cut(); break;
        case Fault::SendsGarbage:
            bad.session->transport().SendBytesForTest({0x06, 0x02, 0xFF, 0x00}, true, false);
            break;
        case Fault::SendsSealedInput: {
            net::Input input;
            input.keySlots = {0x3F};
            input.senderTick = 1;
            bad.session->transport().SendBytesForTest(net::Encode(input), false, true);
            break;
        }
        }
        pair.RunToEnd(kLimit);
        EXPECT_EQ(pair.pair().host().transport()->watcherCount(), 1u);
        EXPECT_EQ(pair.HostReplay(), unwatched);
        const net::WatchSession& good = *pair.watchers()[1].session;
        ASSERT_EQ(good.status(), WatchStatus::Watching);
        const auto replay = good.Replay(WatchedPair::Header());
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->text, unwatched);
    }
}

// Who may come in: the watch code as a watcher, the play code as the player, nothing
// else; a host that gave no watch code is busy with its guest; a full house is busy.
TEST(Watching, OnlyTheWatchCodeLetsAWatcherIn)
{
    struct Row {
        const char* name;
        net::TransportOptions host;
        net::TransportOptions watcher;
        std::optional<net::RefuseReason> refused;
    };
    net::TransportOptions noWatching = RealPair::Options();
    net::TransportOptions playCodeAsWatcher = WatcherOptions(RealPair::Options().code);
    net::TransportOptions watchCodeAsPlayer = RealPair::Options(kWatchCode);
    const Row rows[] = {
        {"the watch code", HostWithWatchers(), WatcherOptions(), std::nullopt},
        {"the play code as a watcher", HostWithWatchers(), playCodeAsWatcher, net::RefuseReason::WrongCode},
        {"the watch code as a player", HostWithWatchers(), watchCodeAsPlayer, net::RefuseReason::WrongCode},
        {"a host nobody may watch", noWatching, WatcherOptions(), net::RefuseReason::Busy},
        {"a wrong watch code", HostWithWatchers(), WatcherOptions("W4TC-HME3"), net::RefuseReason::WrongCode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchedPair pair({}, Settings(5), 400, 1, 1, row.host);
        ASSERT_TRUE(pair.ready()) << pair.pair().error;
        std::string error;
        ASSERT_TRUE(pair.AddWatcher({}, error, row.watcher)) << error;
        pair.RunFor(2000);
        const net::WatchSession& watcher = *pair.watchers()[0].session;
        if (row.refused) {
            EXPECT_EQ(watcher.status(), WatchStatus::Refused);
            EXPECT_EQ(watcher.refuseReason(), *row.refused);
            EXPECT_EQ(pair.pair().host().transport()->watcherCount(), 0u);
        } else {
            EXPECT_EQ(watcher.status(), WatchStatus::Watching);
            EXPECT_GT(watcher.receivedTicks(), 0u);
        }
        // The players' match goes on either way.
        EXPECT_EQ(pair.pair().guest().session()->status(), SessionStatus::Running);
    }

    WatchedPair full({}, Settings(6), 400, 1, 1);
    ASSERT_TRUE(full.ready()) << full.pair().error;
    std::string error;
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(full.AddWatcher({.seed = 40u + static_cast<std::uint64_t>(i)}, error)) << error;
    full.RunFor(2000);
    int busy = 0;
    for (WatchingMachine& machine : full.watchers())
        busy += machine.session->status() == WatchStatus::Refused &&
                machine.session->refuseReason() == net::RefuseReason::Busy;
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(full.pair().host().transport()->watcherCount(), 8u);
}

// Everything from the host is checked: a stream that does not fit ends the watching.
TEST(Watching, AHostStreamThatDoesNotFitEndsTheWatching)
{
    struct Row {
        const char* name;
        std::vector<net::Packet> packets;
    };
    const net::WatchMatch begin{1, Settings(7), {0, 0}};
    const Row rows[] = {
        {"slots before a match", {net::Watched{0, {1, 2}}}},
        {"a gap", {begin, net::Watched{0, {1, 2}}, net::Watched{3, {1}}}},
        {"a tick sent again", {begin, net::Watched{0, {1, 2}}, net::Watched{1, {2}}}},
        {"an end past the slots", {begin, net::Watched{0, {1, 2}}, net::WatchEnd{3}}},
        {"an older match", {begin, net::WatchMatch{1, Settings(8), {0, 0}}}},
        {"a player's hash", {begin, net::Hash{20, 5}}},
        {"more ticks than a watcher holds", {begin, net::Watched{0, std::vector<std::uint16_t>(64, 1)}, net::Watched{64, std::vector<std::uint16_t>(64, 1)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchedPair pair({}, Settings(9), 100, 1, 1);
        ASSERT_TRUE(pair.ready()) << pair.pair().error;
        std::string error;
        ASSERT_TRUE(pair.AddWatcher({}, error, WatcherOptions(), {.mostTicks = 100})) << error;
        net::Transport& host = *pair.pair().host().transport();
        while (host.watcherCount() == 0 && pair.pair().now() < 3000)
            pair.pair().Step(), pair.watchers()[0].relay->Pump(pair.pair().now()),
                pair.watchers()[0].session->Update(pair.pair().now(), [](auto&&...) {}, [](auto&&...) {});
        ASSERT_EQ(host.watcherCount(), 1u);
        for (const net::Packet& packet : row.packets)
            host.SendToWatcher(host.Watchers()[0], packet);
        host.Flush();
        net::WatchSession& watcher = *pair.watchers()[0].session;
        for (int i = 0; i < 200 && watcher.status() == WatchStatus::Watching; ++i) {
            pair.pair().Step();
            pair.watchers()[0].relay->Pump(pair.pair().now());
            watcher.Update(pair.pair().now(), [](auto&&...) {}, [](auto&&...) {});
        }
        EXPECT_EQ(watcher.status(), WatchStatus::BadHost);
    }
}

// A watcher whose line keeps it behind (few packets may wait for its slow
// acknowledgements) is still in the last match when the host begins the next: it gets
// the rest of the last one first, and keeps both matches' replays as the host does.
TEST(Watching, AWatcherBehindWhenTheNextMatchBeginsGetsTheRestOfTheLastFirst)
{
    const net::MatchSettings settings = Settings(0x5EED0051u, 10);
    WatchedPair pair({.delayMs = 10, .seed = 51}, settings, kMostTicks, 4, 3);
    ASSERT_TRUE(pair.ready()) << pair.pair().error;
    pair.feed() = net::WatchFeed({.backlogCap = 1, .sendEveryMs = 100, .stuckMs = 600'000});
    std::string error;
    ASSERT_TRUE(pair.AddWatcher({.delayMs = 300, .seed = 52}, error)) << error;
    while (pair.watchers()[0].session->receivedTicks() == 0 && pair.pair().now() < 10'000)
        pair.Step();
    ASSERT_GT(pair.watchers()[0].session->receivedTicks(), 0u);
    pair.RunToEnd(kLimit, 0);
    const RealSession* first = pair.pair().host().session();
    ASSERT_TRUE(first && first->confirmedState().ended);
    const std::string firstReplay = pair.HostReplay();
    while (first->peerHolds() < first->confirmedState().ticksPlayed)
        pair.Step();
    const std::uint32_t behind = pair.watchers()[0].session->receivedTicks();
    ASSERT_LT(behind, first->confirmedState().ticksPlayed) << "the watcher was not behind";
    ASSERT_GT(behind, 0u);
    ASSERT_TRUE(pair.pair().host().peer->StartMatch(settings, pair.pair().now()));
    pair.RunFor(120'000);

    net::WatchSession& watcher = *pair.watchers()[0].session;
    ASSERT_EQ(watcher.status(), WatchStatus::Watching);
    EXPECT_EQ(watcher.matchNumber(), 2u);
    const std::vector<net::NetReplay> finished = watcher.TakeFinishedReplays(WatchedPair::Header());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].text, firstReplay);
    ASSERT_TRUE(pair.pair().host().session()->confirmedState().ended);
    const auto second = watcher.Replay(WatchedPair::Header());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, pair.HostReplay());
}
