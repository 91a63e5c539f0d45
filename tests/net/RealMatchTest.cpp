// The game's own match between two machines over ENet through the loopback relay, each
// local board played by the computer opponent: both ends reach the same decided match,
// and the replay each side writes from its confirmed slots plays to that end in the
// runner.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>

#include "runner/SimRunner.h"
#include "net/MatchGame.h"
#include "opponent/ComputerPlayer.h"
#include "opponent/Strength.h"
#include "tests/net/ComputerPlan.h"

using namespace nettest;
using net::NetConditions;
using net::SessionStatus;

namespace {

constexpr std::uint32_t kMostTicks = 6000;  // a match not decided by then fails the test
constexpr net::Milliseconds kLimit = 20 * 60 * 1000;  // of the pair's clock
constexpr net::Milliseconds kTickMs = 50;

struct Replayed {
    int status = -1;
    std::string out, errors;
    GameManager match;
    std::int64_t ticks = 0;
};

// Runs a replay through the runner in this process.
Replayed RunReplay(const std::string& text)
{
    SimRunner runner;
    std::istringstream script(text);
    std::ostringstream out, errors;
    Replayed replayed;
    replayed.status = runner.Run(script, out, errors);
    replayed.out = out.str();
    replayed.errors = errors.str();
    replayed.match = runner.Form().Game();
    replayed.ticks = runner.Ticks();
    return replayed;
}

}  // namespace

TEST(RealNetMatch, BothEndsAndBothReplaysReachTheSameDecidedMatch)
{
    struct Row {
        const char* name;
        NetConditions conditions;
        std::int16_t eraseMode;
        bool offsetting;
        int hostLevel, guestLevel;
    };
    const Row rows[] = {
        {"clean", {}, 0, false, 3, 1},
        {"60 ms", {.delayMs = 60, .seed = 2}, 1, false, 1, 2},
        {"150 ms, 30 ms jitter", {.delayMs = 150, .jitterMs = 30, .seed = 3}, 0, true, 2, 4},
        {"10 % loss", {.delayMs = 30, .drop = 0.10, .seed = 4}, 1, true, 4, 2},
        {"duplication", {.delayMs = 30, .jitterMs = 10, .duplicate = 0.25, .seed = 5}, 0, false, 1, 3},
        {"reordering", {.delayMs = 30, .jitterMs = 10, .reorder = 0.25, .seed = 6}, 1, false, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameOptions rules;
        rules.EraseMode = row.eraseMode;
        rules.isSousai = row.offsetting;
        const net::MatchSettings settings =
            net::SettingsFrom(rules, 2, 2, kTickMs, static_cast<std::uint32_t>(0x5EED0000u + row.conditions.seed));
        RealPair pair(row.conditions, kMostTicks + 64, RealPair::Options(), RealPair::Options(), kTickMs,
                      ComputerPlan(settings, row.hostLevel, row.guestLevel, kMostTicks));
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.Run(kLimit);

        ASSERT_TRUE(pair.host().session() && pair.guest().session());
        const RealSession& host = *pair.host().session();
        const RealSession& guest = *pair.guest().session();
        ASSERT_EQ(host.status(), SessionStatus::Running);
        ASSERT_EQ(guest.status(), SessionStatus::Running);
        const net::MatchState& end = host.confirmedState();
        ASSERT_TRUE(end.ended) << "undecided after " << end.ticksPlayed << " ticks";
        EXPECT_TRUE(guest.confirmedState().ended);
        EXPECT_EQ(guest.confirmedState(), end);
        // What each side shows is the decided match, not a guess past it.
        EXPECT_EQ(host.state(), end);
        EXPECT_EQ(guest.state(), end);
        EXPECT_EQ(end.match.board1P.wins + end.match.board2P.wins, 1);
        EXPECT_GT(pair.host().presentedEvents, 0u);

        std::string texts[2];
        for (const RealSession* side : {&host, &guest}) {
            ReplayHeader header;
            header.program = "test";
            const net::NetReplay replay =
                net::MatchReplay(settings, side->ConfirmedInputs(), side->confirmedState(), header);
            EXPECT_EQ(replay.header.ticks, end.ticksPlayed);
            EXPECT_EQ(replay.header.ending, ReplayHeader::Ending::GameOver);
            EXPECT_EQ(replay.header.winner, end.match.board1P.wins == 1 ? 1 : 2);
            EXPECT_EQ(replay.header.winner, end.winner);
            const Replayed replayed = RunReplay(replay.text);
            ASSERT_EQ(replayed.status, 0) << replayed.errors;
            EXPECT_EQ(replayed.ticks, end.ticksPlayed);
            EXPECT_TRUE(replayed.match == end.match);
            texts[side == &host ? 0 : 1] = replayed.out;
        }
        EXPECT_EQ(texts[0], texts[1]);
    }
}

// The line cut in the middle of the game's own match: both sides write the replay of
// a match cut short from their last checkpoint, and the two files are the same and
// play in the runner to the state both sides held there.
TEST(RealNetMatch, BothReplaysOfAMatchCutShortAreTheSame)
{
    for (const net::Milliseconds cutAt : {4100, 6330, 8765}) {
        SCOPED_TRACE(cutAt);
        const NetConditions conditions{.delayMs = 40, .jitterMs = 30, .drop = 0.05, .seed = static_cast<std::uint64_t>(cutAt)};
        const net::MatchSettings settings = net::SettingsFrom(GameOptions{}, 2, 2, kTickMs, 0x5EED1234u);
        RealPair pair(conditions, kMostTicks + 64, RealPair::Options(), RealPair::Options(), kTickMs,
                      ComputerPlan(settings, 1, 1, kMostTicks));
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.RunFor(cutAt);
        pair.relay().Cut();
        pair.RunFor(6000);
        ASSERT_TRUE(pair.host().session() && pair.guest().session());
        const RealSession& host = *pair.host().session();
        const RealSession& guest = *pair.guest().session();
        ASSERT_EQ(host.status(), SessionStatus::Lost);
        ASSERT_EQ(guest.status(), SessionStatus::Lost);
        ASSERT_FALSE(host.CheckpointState().ended);
        ASSERT_GT(host.checkpointTicks(), 0u);

        std::string texts[2];
        for (const RealSession* side : {&host, &guest}) {
            ReplayHeader header;
            header.program = "test";
            const net::NetReplay replay =
                net::MatchReplay(settings, side->CheckpointInputs(), side->CheckpointState(), header);
            EXPECT_EQ(replay.header.ending, ReplayHeader::Ending::Abandoned);
            EXPECT_EQ(replay.header.ticks, side->checkpointTicks());
            const Replayed replayed = RunReplay(replay.text);
            ASSERT_EQ(replayed.status, 0) << replayed.errors;
            EXPECT_TRUE(replayed.match == side->CheckpointState().match);
            texts[side == &host ? 0 : 1] = replay.text;
        }
        EXPECT_EQ(texts[0], texts[1]);
    }
}

// A replay written before the end (the connection lost) plays the confirmed ticks and
// stops where they stop; the wins counted before on the connection go with it.
TEST(RealNetMatch, AReplayOfAnUndecidedMatchPlaysItsConfirmedTicks)
{
    const net::MatchSettings settings = net::SettingsFrom(GameOptions{}, 6, 4, 150, 77);
    const net::Wins winsBefore{3, 11};
    auto [game, state] = net::MakeMatch(settings, winsBefore);
    EXPECT_EQ(state.match.board1P.wins, 3);
    EXPECT_EQ(state.match.LabelText(Label::lblWin2), "11");
    opponent::ComputerPlayer left(0, opponent::Strength::ForLevel(2));
    opponent::ComputerPlayer right(1, opponent::Strength::ForLevel(3));
    std::vector<TickInput> inputs;
    for (int tick = 0; tick < 120; ++tick) {
        const auto keys = static_cast<std::uint16_t>(left.KeysFor(state.match, game.options) |
                                                     right.KeysFor(state.match, game.options) << kActionsPerPlayer);
        inputs.push_back(TickInput{keys});
        MatchEvents events(false);
        game.Tick(state, inputs.back(), events);
    }
    ASSERT_FALSE(state.ended);
    const net::NetReplay replay = net::MatchReplay(settings, inputs, state, ReplayHeader{}, winsBefore);
    EXPECT_EQ(replay.header.ending, ReplayHeader::Ending::Abandoned);
    EXPECT_EQ(replay.header.ticks, 120);
    const Replayed replayed = RunReplay(replay.text);
    ASSERT_EQ(replayed.status, 0) << replayed.errors;
    EXPECT_TRUE(replayed.match == state.match);
    EXPECT_EQ(replayed.match.board1P.pair.twoPlayerSpeed, 6);
    EXPECT_EQ(replayed.match.board2P.pair.twoPlayerSpeed, 4);
}

// The host's stored settings go into a match only as far as the settings dialog offers
// them: anything else plays the default, so the guest can take every value.
TEST(RealNetMatch, SettingsOutOfRangePlayTheDefault)
{
    GameOptions stored;
    stored.EraseMode = 7;
    stored.Attack1P = 9;
    stored.Attack2P = -1;
    stored.ItemInterval1P = 4;
    stored.ItemInterval2P = 1;
    const net::MatchSettings settings = net::SettingsFrom(stored, 1, 51, 5, 3);
    const net::MatchSettings defaults;
    EXPECT_EQ(settings.eraseMode, 1);
    EXPECT_EQ(settings.attack1P, defaults.attack1P);
    EXPECT_EQ(settings.attack2P, defaults.attack2P);
    EXPECT_EQ(settings.itemInterval1P, defaults.itemInterval1P);
    EXPECT_EQ(settings.itemInterval2P, 1);
    EXPECT_EQ(settings.fallSpeed1P, defaults.fallSpeed1P);
    EXPECT_EQ(settings.fallSpeed2P, defaults.fallSpeed2P);
    EXPECT_EQ(settings.tickMs, defaults.tickMs);
    EXPECT_EQ(net::Decode(net::Encode(settings)), net::Packet(settings));
}
