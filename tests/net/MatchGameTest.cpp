// The game's own match in a net session: the hash the two sides compare.
#include <gtest/gtest.h>

#include <sstream>

#include "rules/MatchFields.h"
#include "runner/SimRunner.h"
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

// Changes one field of the match, the `target`-th one the descriptions reach (walking
// into the described parts: the boards, their pairs, the generator, ...).
class OneFieldChanged {
public:
    explicit OneFieldChanged(int target) : target_(target) {}

    template <class Field>
    void operator()(const char* name, Field& field)
    {
        if constexpr (DescribedPart<Field>) {
            DescribeFields(field, *this);
        } else if (reached_++ == target_) {
            Change(field);
            changed_ = name;
        }
    }
    int Reached() const { return reached_; }
    const std::string& Changed() const { return changed_; }

private:
    template <class Number>
        requires std::is_integral_v<Number>
    static void Change(Number& value)
    {
        if constexpr (std::is_same_v<Number, bool>)
            value = !value;
        else
            value = static_cast<Number>(value ^ 1);
    }
    static void Change(std::string& text) { text += "x"; }
    static void Change(LabelValue& value) { value.numbers[0] ^= 1; }
    static void Change(shighScore& entry) { entry.Score ^= 1; }
    static void Change(CellGrid& cells) { cells.Set(1, 1, cells.At(1, 1) ^ 1); }
    static void Change(std::optional<Label>& label)
    {
        label = label ? std::nullopt : std::optional<Label>(Label::lblWin2);
    }
    template <class Element, std::size_t Size>
    static void Change(std::array<Element, Size>& values)
    {
        Change(values[Size - 1]);
    }

    int target_;
    int reached_ = 0;
    std::string changed_;
};

// The hash sees every field of the match: each one the descriptions name, changed
// alone, changes the match and its hash.
TEST(MatchHash, SeesEveryDescribedField)
{
    const GameManager match = MatchAfter(150, 1u << Drop);
    const std::uint64_t hash = net::MatchHash(match);
    GameManager counted = match;
    OneFieldChanged none(-1);
    DescribeFields(counted, none);
    ASSERT_GT(none.Reached(), 100);  // both boards, their pairs and everything around them
    for (int field = 0; field < none.Reached(); ++field) {
        GameManager changed = match;
        OneFieldChanged change(field);
        DescribeFields(changed, change);
        ASSERT_FALSE(changed == match) << change.Changed();
        EXPECT_NE(net::MatchHash(changed), hash) << "field " << field << ": " << change.Changed();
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
