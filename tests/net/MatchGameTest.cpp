// The game's own match in a net session: the hash the two sides compare.
#include <gtest/gtest.h>

#include "net/MatchGame.h"

namespace {

GameManager MatchAfter(int ticks, std::uint16_t keys)
{
    net::MatchGame game;
    net::MatchState state;
    MatchEvents events(false);
    state.match.StartGame(game.options, events);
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

}  // namespace
