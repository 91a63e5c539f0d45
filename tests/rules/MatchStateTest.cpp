// The match as one value: snapshots by copy, restores by assignment, and the events a
// tick reports, each at the tick it belongs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "../support/TestRig.h"
#include "rules/MatchFields.h"

namespace {

struct Played {
    std::vector<GameManager> states;
    std::vector<std::vector<MatchEvent>> events;
};

// Runs `ticks` ticks from `game` with the given inputs, keeping every state and every
// tick's events.
Played PlayTicks(GameManager& game, const GameOptions& options, const std::vector<TickInput>& inputs)
{
    Played played;
    for (const TickInput& input : inputs) {
        MatchEvents events;
        game.Tick(options, input, events);
        played.states.push_back(game);
        played.events.push_back(events.List());
    }
    return played;
}

std::vector<TickInput> RandomInputs(std::mt19937& random, std::size_t count)
{
    std::uniform_int_distribution<int> bits(0, TickInput::kAllSlots);
    std::bernoulli_distribution pressed(0.3);
    std::vector<TickInput> inputs(count);
    for (TickInput& input : inputs)
        input.requested = pressed(random) ? static_cast<std::uint16_t>(bits(random)) : std::uint16_t{0};
    return inputs;
}

struct RandomMatch {
    int players;
    int eraseMode;
    bool offsetting;
};

class SnapshotProperty : public ::testing::TestWithParam<RandomMatch> {};

// From a snapshot taken at a random tick, the same input gives the same states and the
// same events again; and the snapshot never moves with the match it was taken from.
TEST_P(SnapshotProperty, RestoringAndReplayingGivesTheSameStatesAndEvents)
{
    const RandomMatch match = GetParam();
    GameOptions options;
    options.Players = static_cast<std::int16_t>(match.players);
    options.EraseMode = static_cast<std::int16_t>(match.eraseMode);
    options.isSousai = match.offsetting;
    std::mt19937 random(static_cast<unsigned>(match.players * 100 + match.eraseMode * 10 + match.offsetting));
    std::uniform_int_distribution<int> lead(0, 600), span(1, 60);

    for (int trial = 0; trial < 40; ++trial) {
        GameManager game;
        MatchEvents ignored;
        game.BeginMatch(options, ignored);
        PlayTicks(game, options, RandomInputs(random, static_cast<std::size_t>(lead(random))));

        const GameManager snapshot = game;
        const std::vector<TickInput> inputs = RandomInputs(random, static_cast<std::size_t>(span(random)));
        const Played first = PlayTicks(game, options, inputs);
        EXPECT_EQ(snapshot, snapshot);
        if (!first.states.empty() && !(first.states.back() == snapshot)) {
            EXPECT_FALSE(game == snapshot);
        }

        game = snapshot;
        ASSERT_EQ(game, snapshot);
        const Played again = PlayTicks(game, options, inputs);
        ASSERT_EQ(again.states.size(), first.states.size());
        for (std::size_t tick = 0; tick < first.states.size(); ++tick) {
            ASSERT_EQ(again.states[tick], first.states[tick]) << "trial " << trial << ", tick " << tick;
            ASSERT_EQ(again.events[tick], first.events[tick]) << "trial " << trial << ", tick " << tick;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matches, SnapshotProperty,
                         ::testing::Values(RandomMatch{2, 0, false}, RandomMatch{2, 1, false},
                                           RandomMatch{2, 1, true}, RandomMatch{1, 0, false},
                                           RandomMatch{1, 1, false}));

// A copy is a value of its own: changing either never changes the other.
TEST(MatchCopy, IsIndependentOfItsOriginal)
{
    GameOptions options;
    GameManager original;
    MatchEvents events;
    original.BeginMatch(options, events);
    GameManager copy = original;

    copy.board1P.SetCell(3, 1, 4);
    copy.board2P.pair.x1 += 32;
    copy.labels[0] = LabelValue::Plain("changed");
    copy.highScores[0][0].Name = "copy";
    copy.random.Next();
    EXPECT_EQ(original.board1P.Cell(3, 1), 0);
    EXPECT_NE(original.board2P.pair.x1, copy.board2P.pair.x1);
    EXPECT_EQ(original.labels[0], LabelValue::Of(LabelValue::Form::Count, 0));
    EXPECT_NE(original.highScores[0][0].Name, "copy");
    EXPECT_NE(original.random.state, copy.random.state);

    const GameManager before = copy;
    for (int tick = 0; tick < 50; ++tick)
        original.Tick(options, TickInput{1u << Drop}, events);
    EXPECT_EQ(copy, before);
}

// A muted event list keeps nothing, and the state moves exactly as with a kept one.
TEST(MatchEventsMuted, KeepNothingAndChangeNothing)
{
    GameOptions options;
    GameManager kept, muted;
    MatchEvents keptEvents, mutedEvents(false);
    kept.BeginMatch(options, keptEvents);
    muted.BeginMatch(options, mutedEvents);
    for (int tick = 0; tick < 300; ++tick) {
        const TickInput input{static_cast<std::uint16_t>(tick % 7 == 0 ? 1u << Drop | 1u << (6 + TurnLeft) : 0u)};
        kept.Tick(options, input, keptEvents);
        muted.Tick(options, input, mutedEvents);
        ASSERT_EQ(kept, muted) << "tick " << tick;
    }
    EXPECT_FALSE(keptEvents.List().empty());
    EXPECT_TRUE(mutedEvents.List().empty());
}

// ---- Each kind of event at its tick ------------------------------------------------

struct EventFixture : ::testing::Test {
    Rig rig;
    GameManager& game = rig.game;
    GameField& board = rig.game.board1P;
    MovingCharacter& pair = rig.game.board1P.pair;

    void SetUp() override
    {
        rig.records.options.Players = 2;
        rig.records.options.EraseMode = 0;
        board.Reset(rig.Rules());
        rig.game.board2P.Reset(rig.Rules());
        game.isStarting = false;
    }

    // One tick without keys; its events.
    std::vector<MatchEvent> Tick(TickInput input = {})
    {
        MatchEvents events;
        game.Tick(rig.records.options, input, events);
        return events.List();
    }

    template <typename Event>
    static std::vector<Event> Of(const std::vector<MatchEvent>& events)
    {
        std::vector<Event> found;
        for (const MatchEvent& happened : events)
            if (const auto* wanted = std::get_if<Event>(&happened))
                found.push_back(*wanted);
        return found;
    }

    // Ticks until player 1's pair lands and locks (at most 200).
    std::vector<MatchEvent> TickUntilLocked()
    {
        for (int tick = 0; tick < 200; ++tick) {
            const bool wasFalling = board.eraseTimer == 0 && !board.busy;
            std::vector<MatchEvent> events = Tick(TickInput{1u << Drop});
            if (wasFalling && !Of<event::CellsOverlaid>(events).empty())
                return events;
        }
        ADD_FAILURE() << "the pair never landed";
        return {};
    }
};

constexpr int Kind(const VisibleCells& cells, int column, int row)
{
    return cells[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
}

// A line of three: the landing tick sounds the erase; the board blinks for four ticks,
// drawn with the line in the even phases and without it in the odd ones; the cells
// vanish from the state only after the board was drawn at the countdown's last step,
// and the removed count's label changes in that tick.
TEST_F(EventFixture, AnEraseSoundsBlinksAndVanishesAtItsTicks)
{
    SetBoard(board, R"(
        11.....
    )");
    pair.kind1 = 1;
    pair.kind2 = 3;
    pair.x1 = pair.x2 = 64;  // column 3

    const std::vector<MatchEvent> landing = TickUntilLocked();
    const auto sounds = Of<event::SoundPlayed>(landing);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].effect, SoundEffect::Erase);
    EXPECT_EQ(board.eraseTimer, 4);
    EXPECT_EQ(board.Mark(3, 1), 1);

    const bool lineShown[] = {false, true, false};  // countdown 3, 2, 1
    for (int step = 0; step < 3; ++step) {
        const std::vector<MatchEvent> events = Tick();
        const auto drawn = Of<event::BoardDrawn>(events);
        ASSERT_EQ(drawn.size(), 1u) << "countdown step " << step;
        EXPECT_EQ(drawn[0].player, 0);
        for (int column = 1; column <= 3; ++column)
            EXPECT_EQ(Kind(drawn[0].cells, column, 1), lineShown[step] ? 1 : 0) << "column " << column;
        EXPECT_EQ(Kind(drawn[0].cells, 3, 2), 3);  // the cell above is never marked
        const bool vanished = board.Cell(1, 1) == cell::Empty;
        EXPECT_EQ(vanished, step == 2) << "countdown step " << step;
        const auto labels = Of<event::LabelChanged>(events);
        EXPECT_NE(std::find(labels.begin(), labels.end(), event::LabelChanged{Label::lblRemove1}), labels.end());
        EXPECT_EQ(rig.game.LabelText(Label::lblRemove1), step == 2 ? "3" : "0");
    }
    EXPECT_EQ(board.removed, 3);
}

// A landing without an erase: a cell left over a gap falls, and the turn ends with
// the drop sound, given way to any effect still playing; then the next piece comes.
TEST_F(EventFixture, ALandingWithoutEraseSoundsTheDropWhenNothingElsePlays)
{
    SetBoard(board, R"(
        ...2...
    )");
    pair.kind1 = 1;
    pair.kind2 = 3;
    pair.x1 = 96;
    pair.x2 = 128;  // side by side over columns 4 and 5
    pair.y2 = pair.y1;
    std::vector<MatchEvent> all;
    for (int tick = 0; tick < 200 && Of<event::NextDrawn>(all).empty(); ++tick) {
        const auto events = Tick(TickInput{1u << Drop});
        all.insert(all.end(), events.begin(), events.end());
    }
    EXPECT_EQ(Of<event::SoundPlayed>(all), (std::vector<event::SoundPlayed>{
                                               {SoundEffect::Drop, SoundMode::CutOff},        // the touch-down
                                               {SoundEffect::Drop, SoundMode::OnlyIfSilent},  // the turn's end
                                           }));
    EXPECT_EQ(BoardPicture(board, 2), Pic("...1...\n...23.."));
    const auto previews = Of<event::NextDrawn>(all);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].kind1, pair.nextKind1);
    EXPECT_EQ(previews[0].kind2, pair.nextKind2);
}

// The end of a match: the result is shown (the joystick timer stops) at the tick a
// board fills up; the game-over frames follow with the win and lose pictures; the
// tenth frame reports the outcome, darkens the loser and counts the win.
TEST_F(EventFixture, TheEndOfAMatchIsReportedAtItsTicks)
{
    SetBoard(rig.game.board2P, R"(
        ...1...
        ...2...
        ...3...
        ...4...
        ...1...
        ...2...
        ...3...
        ...4...
        ...1...
    )");
    GameField& right = rig.game.board2P;
    right.pair.kind1 = 2;
    right.pair.kind2 = 2;
    std::vector<MatchEvent> events;
    int tick = 0;
    for (; tick < 200 && !game.isGameOver; ++tick)
        events = Tick(TickInput{1u << (kActionsPerPlayer + Drop)});
    ASSERT_TRUE(game.isGameOver);
    EXPECT_EQ(Of<event::ResultShowing>(events).size(), 1u);
    EXPECT_TRUE(Of<event::MatchOver>(events).empty());

    for (int frame = 1; frame <= 10; ++frame) {
        events = Tick();
        const auto pictures = Of<event::PictureDrawn>(events);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0].picture, Picture::Win);
        EXPECT_EQ(pictures[1].picture, Picture::Lose);
        const auto sounds = Of<event::SoundPlayed>(events);
        const auto over = Of<event::MatchOver>(events);
        if (frame == 1) {
            EXPECT_EQ(sounds, (std::vector<event::SoundPlayed>{{SoundEffect::FlyUp, SoundMode::CutOff}}));
        }
        if (frame < 10) {
            EXPECT_TRUE(over.empty()) << "frame " << frame;
            continue;
        }
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0].outcome.loser, 1);
        EXPECT_EQ(Of<event::BoardDarkened>(events), (std::vector<event::BoardDarkened>{{1}}));
        EXPECT_EQ(sounds, (std::vector<event::SoundPlayed>{{SoundEffect::Break, SoundMode::CutOff}}));
        EXPECT_EQ(rig.game.LabelText(Label::lblWin1), "1");
    }
    EXPECT_FALSE(game.isGameOver);
    EXPECT_EQ(rig.game.board1P.wins, 1);
}

// A one-player score that enters its table is entered by the tick that ends the match;
// the name is the presenter's to ask, and it is asked once.
TEST_F(EventFixture, AHighScoreWaitsForItsNameFromThePresenter)
{
    rig.records.options.Players = 1;
    board.Reset(rig.Rules());
    board.score = 20000;
    board.gameOver = true;
    game.isGameOver = true;
    rig.view.nameToType = "ねこ";
    for (int frame = 1; frame <= 10; ++frame) {
        game.Tick(rig.records.options, {}, rig.events);
        if (frame < 10)
            rig.events.Clear();
    }
    EXPECT_EQ(game.highScores[0][0].Score, 20000);
    EXPECT_NE(game.highScores[0][0].Name, "ねこ");
    rig.Present();
    EXPECT_EQ(game.highScores[0][0].Name, "ねこ");
    EXPECT_EQ(rig.view.asked, (std::vector<std::pair<int, int>>{{0, 1}}));
}

// Each description names as many members as its struct holds (the structured binding
// beside it fails to build when a member is added without being counted there).
TEST(MatchFields, EachDescriptionNamesEveryMember)
{
    const auto described = [](auto& part) {
        std::size_t count = 0;
        DescribeFields(part, [&count](const FieldUse&, const auto&) { ++count; });
        return count;
    };
    GameManager match;
    EXPECT_EQ(described(match), kMatchFieldCount);
    EXPECT_EQ(described(match.random), kSharedRandomFieldCount);
    EXPECT_EQ(described(match.weights), kWeightSequenceFieldCount);
    EXPECT_EQ(described(match.highScores[0][0]), kHighScoreFieldCount);
    EXPECT_EQ(described(match.board2P), kBoardFieldCount);
    EXPECT_EQ(described(match.board2P.pair), kPairFieldCount);
}

// A start is one operation of the rules: both boards afresh, laid out for the players
// (weight intervals, attacks, the mode's read-outs) and afresh again, so it deals eight
// draws of the generator, whatever the match was doing.
TEST(MatchStart, LaysOutTheBoardsAndDealsEightDraws)
{
    struct Row {
        const char* what;
        std::int16_t players;
        std::int32_t interval1P, interval2P, intervalSingle, attack1P, attack2P;
        int weightInterval1P, weightInterval2P, attackShown1P, attackShown2P;
    };
    const Row rows[] = {
        {"two players", 2, 0, 3, 1, 5, 0, 999999, 25, 5, 0},
        {"one player", 1, 0, 3, 1, 5, 0, 100, 10, 0, 0},
    };
    for (const Row& row : rows) {
        GameOptions options;
        options.Players = row.players;
        options.ItemInterval1P = row.interval1P;
        options.ItemInterval2P = row.interval2P;
        options.ItemIntervalSingle = row.intervalSingle;
        options.Attack1P = row.attack1P;
        options.Attack2P = row.attack2P;
        GameManager match;
        MatchEvents events;
        for (int tick = 0; tick < 40; ++tick)  // somewhere in a match before
            match.Tick(options, TickInput{static_cast<std::uint16_t>(1u << Drop)}, events);
        SharedRandom expected = match.random;
        for (int draw = 0; draw < 8; ++draw)
            expected.Next();

        match.BeginMatch(options, events);
        EXPECT_EQ(match.random, expected) << row.what;
        EXPECT_TRUE(match.isStarting) << row.what;
        EXPECT_EQ(match.board1P.weightInterval, row.weightInterval1P) << row.what;
        EXPECT_EQ(match.board2P.weightInterval, row.weightInterval2P) << row.what;
        EXPECT_EQ(match.board1P.attack, row.attackShown1P) << row.what;
        EXPECT_EQ(match.board2P.attack, row.attackShown2P) << row.what;
        EXPECT_EQ(match.board1P.nextWeightAt, match.board1P.removed + row.weightInterval1P) << row.what;
    }
}

}  // namespace
