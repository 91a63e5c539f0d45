// The game's own match in a net session: the hash the two sides compare.
#include <gtest/gtest.h>

#include <sstream>

#include "core/SimRunner.h"
#include "net/MatchGame.h"
#include "net/RollbackSession.h"

namespace {

GameManager MatchAfter(int ticks, std::uint16_t keys)
{
    net::MatchGame game;
    net::MatchState state;
    MatchEvents events(false);
    state.match.BeginMatch(game.options, events);
    for (int tick = 0; tick < ticks; ++tick)
        game.Tick(state, TickInput{static_cast<std::uint16_t>(tick % 3 == 0 ? keys : 0)}, events);
    return state.match;
}

TEST(MatchHash, EqualMatchesHashEqually)
{
    const GameManager match = MatchAfter(200, 1u << Drop | 1u << (kActionsPerPlayer + TurnLeft));
    const GameManager copy = match;
    EXPECT_EQ(net::MatchHash(match), net::MatchHash(copy));
    EXPECT_EQ(net::MatchHash(match), net::MatchHash(MatchAfter(200, 1u << Drop | 1u << (kActionsPerPlayer + TurnLeft))));
}

// Any one difference changes the hash: a cell, a mark, the generator, a counter, a
// label's text, a high-score name, the other board.
TEST(MatchHash, ADifferenceAnywhereChangesIt)
{
    const GameManager match = MatchAfter(150, 1u << Drop);
    const std::uint64_t hash = net::MatchHash(match);
    const std::vector<std::pair<const char*, void (*)(GameManager&)>> changes = {
        {"cell", [](GameManager& m) { m.board1P.SetCell(7, 14, 3); }},
        {"mark", [](GameManager& m) { m.board2P.SetMark(1, 1, 1); }},
        {"generator", [](GameManager& m) { m.random.Next(); }},
        {"pending", [](GameManager& m) { ++m.board2P.pending; }},
        {"pair", [](GameManager& m) { m.board1P.pair.x1 += 1; }},
        {"label", [](GameManager& m) { m.labels[3].numbers[0] += 1; }},
        {"high score", [](GameManager& m) { m.highScores[1][4].Name += "x"; }},
        {"weights", [](GameManager& m) { m.weights.breakSoundPlayed = !m.weights.breakSoundPlayed; }},
        {"wins", [](GameManager& m) { ++m.board2P.wins; }},
    };
    for (const auto& [what, change] : changes) {
        GameManager changed = match;
        change(changed);
        ASSERT_FALSE(changed == match) << what;
        EXPECT_NE(net::MatchHash(changed), hash) << what;
    }
}

// A net match starts where its replay's starting lines bring a freshly started runner,
// for any rules, speeds, generator and wins before.
TEST(MatchStart, IsWhereTheReplaysStartingLinesLead)
{
    struct Row {
        const char* what;
        net::MatchSettings settings;
        net::Wins wins;
    };
    const Row rows[] = {
        {"defaults", {}, {}},
        {"groups, offsetting, fast", {.eraseMode = 1, .attack1P = 5, .attack2P = 0, .itemInterval1P = 0,
                                      .itemInterval2P = 3, .isSousai = true, .fallSpeed1P = 50, .fallSpeed2P = 7,
                                      .randomState = 0xDEADBEEFu}, {}},
        {"wins before", {.attack1P = 1, .itemInterval2P = 1, .fallSpeed2P = 20, .randomState = 12345}, {3, 0}},
        {"both won before", {.eraseMode = 1, .randomState = 0}, {65535, 2}},
    };
    for (const Row& row : rows) {
        SimRunner runner;
        std::istringstream script(net::StartingScript(row.settings, row.wins));
        long number = 0;
        for (std::string line; std::getline(script, line);)
            ASSERT_FALSE(runner.RunLine(line, ++number, nullptr)) << row.what << ": " << line;
        const auto [game, start] = net::MakeMatch(row.settings, row.wins);
        EXPECT_TRUE(start.match == runner.Form().Game()) << row.what;
        EXPECT_EQ(net::MatchHash(start.match), net::MatchHash(runner.Form().Game())) << row.what;
        EXPECT_EQ(start.ticksPlayed, 0u);
        EXPECT_FALSE(start.ended);
    }
}

// The real match, noting for every tick whether the list it is handed keeps events.
struct KeptListsNoted {
    using State = net::MatchState;
    using Events = MatchEvents;

    net::MatchGame game;
    std::vector<bool>* kept;

    void Tick(State& state, const TickInput& input, Events& events) const
    {
        kept->push_back(events.Kept());
        game.Tick(state, input, events);
    }
    std::uint64_t Hash(const State& state) const { return game.Hash(state); }
    static Events MutedEvents() { return net::MatchGame::MutedEvents(); }
};

// The ticks a rollback simulates again report to nobody: they are handed a muted list,
// the ticks played for the first time the presenter's own.
TEST(MatchInSession, TicksSimulatedAgainAreMuted)
{
    std::vector<bool> kept;
    const auto [game, start] = net::MakeMatch(net::MatchSettings{});
    net::RollbackSession<KeptListsNoted> host(KeptListsNoted{game, &kept}, start, {.side = 0, .tickMs = 150}, 0);
    net::Milliseconds now = 0;
    for (int tick = 0; tick < 5; ++tick) {
        // A side ahead of its peer stretches its ticks a little: wait for the next.
        for (int waited = 0; !host.TickDue(now) && waited < 150; ++waited)
            ++now;
        ASSERT_TRUE(host.TickDue(now));
        MatchEvents shown;
        host.RunTick(1u << Drop, now, shown);
    }
    net::Input late;  // the guest turned in every tick: the guess of "nothing" was wrong
    late.firstTick = 0;
    late.senderTick = 5;
    late.keySlots = std::vector<std::uint8_t>(5, 1u << TurnLeft);
    ASSERT_TRUE(host.Receive(late, now));
    ASSERT_EQ(host.counters().resimulatedTicks, 5u);
    EXPECT_EQ(kept, (std::vector<bool>{true, true, true, true, true, false, false, false, false, false}));
}

}  // namespace
