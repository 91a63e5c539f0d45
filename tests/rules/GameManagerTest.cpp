/*
 * Tests whole matches through GameManager by calling rig.Tick and reading the canvas log, label
 * texts, sounds, view state and board members. Play resets both boards for a player count and
 * clears isStarting, so ticks go straight to play. PlayStarted starts the game through the rig
 * first, so the window's timers and menus are in their match state before Play resets the boards.
 * The tests cover the opening, fall speed and the rest before fixing, erase timing per player,
 * blinking, one-player level and speed, key mapping, chain scoring, game over and high scores.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/TestRig.h"

namespace {

struct MatchFixture : ::testing::Test {
    Rig rig;
    GameManager& game = rig.game;
    GameOptions& options = rig.records.options;

    // Both boards reset for a match that is already past its opening.
    void Play(int players)
    {
        options.Players = static_cast<std::int16_t>(players);
        game.board1P.Reset(rig.Rules());
        game.board2P.Reset(rig.Rules());
        // Without this, the next ticks would run the ten-tick opening instead of play.
        game.isStarting = false;
    }

    // As Play, in a match the window started: its timers run.
    void PlayStarted(int players)
    {
        options.Players = static_cast<std::int16_t>(players);
        // A failed StartGame ends only this helper, because ASSERT returns from the function it is
        // in.
        ASSERT_TRUE(rig.StartGame());
        Play(players);
    }

    int PicturesDrawn(const std::string& prefix) const
    {
        // rfind(prefix, 0) == 0 is a starts-with test on each logged drawing command.
        return static_cast<int>(std::count_if(rig.canvas.log.begin(), rig.canvas.log.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(MatchFixture, OpeningRisesSlowsAndDropsBackForTenTicks)
{
    ASSERT_TRUE(rig.StartGame());
    // The layout argument is 2.
    EXPECT_EQ(rig.view.arranged, (std::vector<int>{2})) << "the window is laid out once";
    EXPECT_TRUE(rig.view.TimerEnabled(Timer::Main));
    EXPECT_TRUE(rig.view.TimerEnabled(Timer::Joystick));
    EXPECT_TRUE(rig.view.MenuEnabled(MenuItem::Pause));
    // The picture's y for each tick falls by 55, 45, 35, 25, 15 and 5, then rises by 5, 15 and 25.
    // Each step changes by 10.
    const int expectedY[] = {245, 190, 145, 110, 85, 70, 65, 70, 85, 110};
    for (int frame = 1; frame <= 10; ++frame) {
        EXPECT_TRUE(game.isStarting);
        rig.canvas.log.clear();
        rig.Tick();
        for (int player = 0; player < 2; ++player) {
            const std::string expected = "picture " + std::to_string(player) + " 0 12 " +
                                         std::to_string(expectedY[frame - 1]);
            EXPECT_NE(std::find(rig.canvas.log.begin(), rig.canvas.log.end(), expected), rig.canvas.log.end())
                << "frame " << frame << ": " << expected;
        }
    }
    EXPECT_FALSE(game.isStarting);
    EXPECT_EQ(game.openingCounter, 0);
    const int y = game.board1P.pair.y1;
    rig.Tick();
    // The pair falls by the two-player speed of 2.
    EXPECT_EQ(game.board1P.pair.y1, y + 2) << "play begins on the eleventh tick";
}

TEST_F(MatchFixture, APairAtSpeedTwoFallsARowInSixteenTicksAndRestsThreeTicks)
{
    Play(2);
    MovingCharacter& pair = game.board1P.pair;
    for (int tick = 0; tick < 16; ++tick)
        rig.Tick();
    // At speed 2, sixteen ticks move the pair 32 pixels, from -32 to 0.
    EXPECT_EQ(pair.y1, 0);

    // Two pixels above row 1's y of 288, so the next tick touches down in column 4, the spawn
    // column at x 96.
    pair.y1 = 286;
    pair.y2 = 254;
    rig.Tick();
    EXPECT_EQ(pair.grace, 2) << "touch-down tick";
    rig.Tick();
    EXPECT_EQ(pair.grace, 1);
    EXPECT_EQ(game.board1P.Cell(4, 1), 0);
    rig.Tick();
    EXPECT_NE(game.board1P.Cell(4, 1), 0) << "fixed in the third tick counting the touch-down";
}

TEST_F(MatchFixture, DropDuringTheRestFixesThePairInTheSameTick)
{
    Play(2);
    MovingCharacter& pair = game.board1P.pair;
    pair.y1 = 286;
    pair.y2 = 254;
    rig.Tick();
    ASSERT_EQ(pair.grace, 2);
    // 'X' is the Drop key for player 1, and it fixes the pair without waiting for grace to run
    // out.
    rig.keys.down = {'X'};  // player 1's Drop
    rig.Tick();
    EXPECT_NE(game.board1P.Cell(4, 1), 0);
}

// Each pair lands on two 1s, making a vertical three. Player 1's 2 holds row 4 for four ticks,
// then falls one row per tick. Player 2 follows one tick behind.
TEST_F(MatchFixture, PlayerTwoResumesOneTickLaterAfterAnErase)
{
    Play(2);
    for (GameField* board : {&game.board1P, &game.board2P}) {
        SetBoard(*board, "1......\n1......");
        MovingCharacter& pair = board->pair;
        pair.kind1 = 1;
        pair.kind2 = 2;
        pair.x1 = pair.x2 = 0;
        pair.y1 = (10 - 3) * 32;
        pair.y2 = (10 - 4) * 32;
        pair.grace = 1;
    }
    // Returns the lowest row in column 1 holding kind 2, or 0 if none.
    auto rowOfTwo = [](const GameField& board) {
        for (int row = 1; row <= kRows; ++row)
            if (board.Cell(1, row) == 2)
                return row;
        return 0;
    };
    rig.Tick();  // T: both pairs land and find a line of three
    ASSERT_EQ(game.board1P.eraseTimer, 4);
    ASSERT_EQ(game.board2P.eraseTimer, 4);
    std::vector<int> rows1, rows2;
    for (int tick = 1; tick <= 7; ++tick) {
        rig.Tick();
        rows1.push_back(rowOfTwo(game.board1P));
        rows2.push_back(rowOfTwo(game.board2P));
    }
    EXPECT_EQ(rows1, (std::vector<int>{4, 4, 4, 4, 3, 2, 1}));
    EXPECT_EQ(rows2, (std::vector<int>{4, 4, 4, 4, 4, 3, 2}));
    EXPECT_EQ(game.board1P.removed, 3);
    EXPECT_EQ(game.board2P.removed, 3);
}

TEST_F(MatchFixture, MarkedCellsBlinkAndVanishInTheLastDrawing)
{
    Play(2);
    // The pair's 1 lands in column 3, row 1 (x 64, y 288), completing a horizontal three.
    SetBoard(game.board1P, "11.....");
    MovingCharacter& pair = game.board1P.pair;
    pair.kind1 = 1;
    pair.kind2 = 3;
    pair.x1 = pair.x2 = 64;
    pair.y1 = 288;
    pair.y2 = 256;
    pair.grace = 1;
    auto markedCellDrawn = [&] {
        // This is the marked cell at column 1, row 1 (x 0, y 288) drawn to the work canvas.
        return std::find(rig.canvas.log.begin(), rig.canvas.log.end(), "cell>work 0 1 0 288") != rig.canvas.log.end();
    };
    std::vector<bool> shown;
    for (int tick = 0; tick < 4; ++tick) {
        rig.canvas.log.clear();
        rig.Tick();
        shown.push_back(markedCellDrawn());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(game.board1P.Cell(1, 1), 0) << "removed in the drawing where the countdown is 1";
    EXPECT_EQ(game.board1P.removed, 3);
}

// The expected values fit level = removed / 10 + 1 and speed = twice the level, capped at 40. For
// example, 45 removed gives level 5 and speed 10, and 200 gives level 21 but speed 40.
TEST_F(MatchFixture, OnePlayerLevelAndSpeedFollowTheRemovedCells)
{
    struct Case {
        int removed, level, speed;
    } cases[] = {{0, 1, 2}, {45, 5, 10}, {100, 11, 22}, {190, 20, 40}, {200, 21, 40}, {1000, 101, 40}};
    for (const Case& c : cases) {
        Play(1);
        game.board1P.removed = c.removed;
        // The first tick updates the level and the labels; the second measures the fall at the new
        // speed.
        rig.Tick();
        EXPECT_EQ(game.board1P.level, c.level) << "removed " << c.removed;
        EXPECT_EQ(game.board1P.pair.onePlayerSpeed, c.speed) << "removed " << c.removed;
        EXPECT_EQ(rig.labels.Text(Label::lbl1pLevel), "Level\n" + std::to_string(c.level));
        EXPECT_EQ(rig.labels.Text(Label::lbl1pKillnum), std::to_string(c.removed) + " 匹");
        const int y = game.board1P.pair.y1;
        rig.Tick();
        EXPECT_EQ(game.board1P.pair.y1, y + c.speed);
    }
}

TEST_F(MatchFixture, AMatchStartingAtRemovedHundredShowsLevelElevenAndFallsAtTwentyTwo)
{
    // Diff1P 2 starts the match at 100 removed, as the Reset test shows.
    options.Diff1P = 2;
    Play(1);
    const int y = game.board1P.pair.y1;
    rig.Tick();
    EXPECT_EQ(rig.labels.Text(Label::lbl1pLevel), "Level\n11");
    EXPECT_EQ(game.board1P.pair.y1, y + 2) << "the first tick of the first match still falls by its two-player speed";
    rig.Tick();
    EXPECT_EQ(game.board1P.pair.y1, y + 2 + 22);
    EXPECT_EQ(rig.labels.Text(Label::lbl1pScore), "Score\n0");
}

TEST_F(MatchFixture, InAOnePlayerMatchBothPlayersKeysMoveThePair)
{
    Play(1);
    // In one-player play, each key moves the pair one column, so x goes from 96 to 32. With two
    // players, Left moves only player 2's pair.
    rig.keys.down = {'S', vk::Left};  // slot 0 and slot 6: move left
    rig.Tick();
    EXPECT_EQ(game.board1P.pair.x1, 96 - 64) << "two moves in one tick";

    Play(2);
    rig.keys.down = {vk::Left};
    rig.Tick();
    EXPECT_EQ(game.board1P.pair.x1, 96);
    EXPECT_EQ(game.board2P.pair.x1, 64);
}

struct ChainCase {
    const char* name;
    const char* board;
    // removed is the cell count, chain is the highest chain seen during the run, and score is the
    // final score, which must also equal lastGain.
    int removed, chain, score;
    const char* bonus;
    const char* chainText;
};

class ChainTable : public MatchFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTable, ScoresTheTurnAndShowsItsBreakdown)
{
    const ChainCase& c = GetParam();
    // EraseMode 1 erases groups of four. The bonus text shows 10 × removed × chain, for example
    // 10×8×2 = 160.
    options.EraseMode = 1;
    Play(1);
    SetBoard(game.board1P, c.board);
    MovingCharacter& pair = game.board1P.pair;
    pair.kind1 = 1;
    pair.kind2 = 2;
    pair.x1 = pair.x2 = 0;
    pair.y1 = (10 - 4) * 32;
    pair.y2 = (10 - 5) * 32;
    pair.grace = 1;
    int maxChain = 0;
    // Forty ticks are run, and the highest chain value over all of them is compared.
    for (int tick = 0; tick < 40; ++tick) {
        rig.Tick();
        maxChain = std::max(maxChain, game.board1P.chain);
    }
    EXPECT_EQ(game.board1P.removed, c.removed);
    EXPECT_EQ(maxChain, c.chain);
    EXPECT_EQ(game.board1P.score, c.score);
    EXPECT_EQ(game.board1P.lastGain, c.score);
    EXPECT_EQ(WordLabel(game.board1P.bonusText), c.bonus);
    EXPECT_EQ(WordLabel(game.board1P.chainText), c.chainText);
    EXPECT_EQ(rig.labels.Text(Label::lbl1pBonus), c.bonus);
    EXPECT_EQ(rig.labels.Text(Label::lbl1pChain), c.chainText);
    EXPECT_EQ(rig.labels.Text(Label::lbl1pScore), "Score\n" + std::to_string(c.score));
}

// A pair (1 under 2) lands on column 1 at rows 4 and 5.
INSTANTIATE_TEST_SUITE_P(Match, ChainTable,
                         ::testing::Values(ChainCase{"four_at_level_one", R"(
                                                         1......
                                                         1......
                                                         1......)",
                                                     4, 1, 40, "10×4×1\n=40", "1 れんさ"},
                                           ChainCase{"eight_in_a_chain_of_two", R"(
                                                         12.....
                                                         12.....
                                                         12.....)",
                                                     8, 2, 160, "10×8×2\n=160", "2 れんさ"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MatchFixture, BothBoardsFillingInOneTickMakesPlayerOneTheLoser)
{
    // PlayStarted is used so the timer and menu changes at the end of the match can be checked.
    PlayStarted(2);
    game.board1P.gameOver = true;
    game.board2P.gameOver = true;
    rig.Tick();
    EXPECT_TRUE(game.isGameOver);
    EXPECT_TRUE(rig.view.TimerEnabled(Timer::Main)) << "the game timer runs the animation";
    EXPECT_FALSE(rig.view.TimerEnabled(Timer::Joystick));
    rig.waves.played.clear();
    rig.canvas.log.clear();
    // The ten-tick end animation draws picture 3 for player 1 and picture 2 for player 2 every
    // frame, and darkens once. After it, player 2 gets the win and both boards are reset.
    for (int frame = 1; frame <= 10; ++frame)
        rig.Tick();
    EXPECT_EQ(rig.Sounds(), (std::vector<std::string>{"ID_WAVEFLYUP", "ID_WAVEBREAK"}));
    EXPECT_EQ(PicturesDrawn("picture 0 3 "), 10) << "player 1 is shown the losing picture";
    EXPECT_EQ(PicturesDrawn("picture 1 2 "), 10);
    EXPECT_EQ(PicturesDrawn("darken 0"), 1);
    EXPECT_EQ(game.board2P.wins, 1);
    EXPECT_EQ(game.board1P.wins, 0);
    EXPECT_EQ(rig.labels.Text(Label::lblWin2), "1");
    EXPECT_FALSE(game.isGameOver);
    EXPECT_FALSE(rig.view.TimerEnabled(Timer::Main));
    EXPECT_FALSE(rig.view.MenuEnabled(MenuItem::Pause));
    EXPECT_FALSE(game.board1P.gameOver) << "both boards are reset";
}

TEST_F(MatchFixture, AOnePlayerScoreIsRankedAndNamed)
{
    struct Case {
        int score;
        int rank;
        std::vector<int> scores;
    } cases[] = {{8500, 3, {10000, 9000, 8500, 8000, 7000}},
                 {6000, 0, {10000, 9000, 8000, 7000, 6000}},
                 {20000, 1, {20000, 10000, 9000, 8000, 7000}}};
    for (const Case& c : cases) {
        rig.records.match.highScores = DefaultHighScoreTables();
        rig.view.asked.clear();
        Play(1);
        game.board1P.score = c.score;
        game.board1P.gameOver = true;
        // Eleven ticks cover the tick that finds the game over plus the ten-frame end.
        for (int tick = 0; tick < 11; ++tick)
            rig.Tick();
        const HighScoreTable& table = rig.records.match.highScores[0];
        std::vector<int> scores;
        for (const auto& entry : table)
            scores.push_back(entry.Score);
        EXPECT_EQ(scores, c.scores) << "score " << c.score;
        if (c.rank == 0) {
            EXPECT_TRUE(rig.view.asked.empty());
        } else {
            ASSERT_EQ(rig.view.asked.size(), 1u);
            EXPECT_EQ(rig.view.asked[0], std::make_pair(0, c.rank));
            // The name stored at the new rank is the one the rig's view returns when asked.
            EXPECT_EQ(table[static_cast<std::size_t>(c.rank - 1)].Name, "Tester");
        }
        EXPECT_EQ(rig.records.match.highScores[1], DefaultHighScoreTables()[1]) << "the other rule set's table stays";
    }
}

TEST_F(MatchFixture, AStartDuringTheGameOverAnimationDiscardsTheOldEnd)
{
    Play(2);
    game.board2P.gameOver = true;
    rig.Tick();
    rig.Tick();
    ASSERT_TRUE(game.isGameOver);
    // The second start comes while the end animation of the first match is running.
    ASSERT_TRUE(rig.StartGame());
    for (int tick = 0; tick < 12; ++tick)
        rig.Tick();
    EXPECT_FALSE(game.isGameOver);
    // No win is counted, and the main timer keeps running for the new match.
    EXPECT_EQ(game.board1P.wins, 0) << "the abandoned match has no result";
    EXPECT_TRUE(rig.view.TimerEnabled(Timer::Main)) << "the new match keeps running";
}

}  // namespace
