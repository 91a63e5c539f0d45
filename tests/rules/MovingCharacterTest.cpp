/*
 * Checks the falling pair of player 1's board one rule at a time: where it spawns, how a y
 * coordinate maps to a row, when walls and stacks refuse a sideways move, how the down key and the
 * speeds add to the fall, how a weight differs, when a touch-down starts the countdown, and how
 * turns, flips and the next-piece preview behave. PairFixture sets two players and a column-height
 * array, and Place writes the four coordinates and then refreshes the cell fields such as r1 and
 * c1, so each test sets heights and grace before placing the pair.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "../support/TestRig.h"

namespace {

// y of a cell resting exactly in row r.
constexpr int Y(int row) { return (10 - row) * 32; }
// Left edge of a column, 32 pixels per column from x 0: X(4) is 96, the spawn column; with Y, row
// 1 rests at y 288 and row 10 at y 0.
constexpr int X(int column) { return (column - 1) * 32; }

// A fresh Rig per test, so heights, speeds, grace and the logged sounds and drawing start over
// each time.
struct PairFixture : ::testing::Test {
    Rig rig;
    // A reference into the rig's game, so every change made here is a change to player 1's board
    // in that game.
    MovingCharacter& pair = rig.game.board1P.pair;

    void SetUp() override
    {
        rig.records.options.Players = 2;
        // Indexes 0 and 8 stand either side of columns 1 to 7 at height 99, which is what refuses
        // moves past column 1 or column 7; indexes 1 to 7 are the column stacks, all empty here.
        pair.heights = {99, 0, 0, 0, 0, 0, 0, 0, 99};
    }
    void Place(int x1, int y1, int x2, int y2)
    {
        pair.x1 = x1;
        pair.y1 = y1;
        pair.x2 = x2;
        pair.y2 = y2;
        // Refreshes r1, c1 and the other cell fields from the new coordinates; the row test reads
        // r1 right after this call.
        pair.UpdateCells();
    }
};

TEST_F(PairFixture, SpawnsAboveTheBoardInColumnFour)
{
    // Both cells start in column 4 above the board's ten rows: y -32 is row 11 and the second
    // cell, one cell higher at -64, is row 12.
    pair.Spawn();
    EXPECT_EQ(pair.x1, 96);
    EXPECT_EQ(pair.x2, 96);
    EXPECT_EQ(pair.y1, -32);
    EXPECT_EQ(pair.y2, -64);
    EXPECT_EQ(pair.c1, 4);
    EXPECT_EQ(pair.r1, 11);
    EXPECT_EQ(pair.r2, 12);
}

TEST_F(PairFixture, CellRowsCountTheBandHoldingTheTopEdge)
{
    struct Case {
        int y, row;
    } cases[] = {{288, 1}, {319, 1}, {0, 10}, {31, 10}, {-1, 11}, {-32, 11}, {-33, 12}, {-64, 12}};
    for (const Case& c : cases) {
        Place(0, c.y, 0, c.y);
        EXPECT_EQ(pair.r1, c.row) << "y " << c.y;
    }
}

TEST_F(PairFixture, WallsRefuseSidewaysMoves)
{
    // An upright pair against the left wall: moving left would reach index 0, so both x stay at
    // X(1).
    Place(X(1), Y(8), X(1), Y(9));
    pair.Move(rig.Rules(), MoveLeft);
    EXPECT_EQ(pair.x1, X(1));
    EXPECT_EQ(pair.x2, X(1));

    // A lying pair with its second cell in column 7 cannot go right, and the refusal still leaves
    // it free to go left one column.
    Place(X(6), Y(8), X(7), Y(8));
    pair.Move(rig.Rules(), MoveRight);
    EXPECT_EQ(pair.x1, X(6));
    EXPECT_EQ(pair.x2, X(7));
    pair.Move(rig.Rules(), MoveLeft);
    EXPECT_EQ(pair.x1, X(5));
    EXPECT_EQ(pair.x2, X(6));
}

TEST_F(PairFixture, RestingPairSlidesOntoAnEqualColumnButAFallingOneNeedsAFreeBandBelow)
{
    // Columns 3 and 4 hold stacks two high, so their top cells are in row 2.
    pair.heights[3] = 2;
    pair.heights[4] = 2;
    // Falling, its lower cell in row 3 just above the stacks: column 3 is refused.
    Place(X(4), Y(3), X(4), Y(4));
    // Even with the lower cell exactly on row 3, a falling pair needs the band below free as well,
    // and in column 3 that band is the stack's row 2, so x stays at X(4).
    pair.Move(rig.Rules(), MoveLeft);
    EXPECT_EQ(pair.x1, X(4));

    // Resting (countdown running) at the same place: the rows count one higher.
    pair.grace = 3;
    // A nonzero grace marks the pair as resting, and from the very same coordinates the move to
    // column 3 now succeeds.
    pair.Move(rig.Rules(), MoveLeft);
    EXPECT_EQ(pair.x1, X(3));
    EXPECT_EQ(pair.x2, X(3));
    EXPECT_EQ(pair.grace, 0) << "a successful move restarts the fall";
}

TEST_F(PairFixture, DownDuringTheCountdownFixesAtTheNextCount)
{
    Place(X(4), Y(1), X(4), Y(2));
    pair.grace = 3;
    // From a countdown of 3, pressing down cuts it to 1 rather than fixing the pair within this
    // call.
    pair.Move(rig.Rules(), Drop);
    EXPECT_EQ(pair.grace, 1);
}

TEST_F(PairFixture, DownAddsUpToFortyPixelsPerTick)
{
    Place(X(4), -32, X(4), -64);
    pair.twoPlayerSpeed = 10;
    pair.Fall(0, true);
    // At two-player speed 10 a Drop adds 40 pixels; at speed 40 it adds none, and at one-player
    // speed 10 it adds 30.
    pair.Move(rig.Rules(), Drop);
    EXPECT_EQ(pair.y1, -32 + 40);

    pair.twoPlayerSpeed = 40;
    Place(X(4), -32, X(4), -64);
    pair.Move(rig.Rules(), Drop);
    EXPECT_EQ(pair.y1, -32) << "at a speed of 40 down adds nothing";

    // From here the one-player speed is the one that counts: twoPlayerSpeed is still 40, yet the
    // drop below moves the pair.
    rig.records.options.Players = 1;
    pair.onePlayerSpeed = 10;
    Place(X(4), -32, X(4), -64);
    pair.Move(rig.Rules(), Drop);
    EXPECT_EQ(pair.y1, -32 + 30);
}

TEST_F(PairFixture, WeightFallsTwoPixelsWhateverTheSpeedAndNeverTurns)
{
    // Kind 10 over kind 0 is a weight, the same pair NextWeight puts in the preview.
    pair.kind1 = 10;
    pair.kind2 = 0;
    pair.twoPlayerSpeed = 50;
    Place(X(4), -32, X(4), -64);
    // Even at speed 50 a fall step moves a weight 2 pixels, -32 to -30; the down key then adds 38,
    // reaching 8.
    pair.Fall(0, true);
    EXPECT_EQ(pair.y1, -30);
    pair.Move(rig.Rules(), Drop);
    EXPECT_EQ(pair.y1, -30 + 38);

    const int x1 = pair.x1, y1 = pair.y1, x2 = pair.x2, y2 = pair.y2;
    // None of the three turning calls moves a weight's cells.
    pair.Rotate(TurnLeft);
    pair.Rotate(TurnRight);
    pair.Flip();
    EXPECT_EQ(std::tie(pair.x1, pair.y1, pair.x2, pair.y2), std::tie(x1, y1, x2, y2));
}

TEST_F(PairFixture, LargeStepsStopOneCellIntoTheStack)
{
    pair.heights[4] = 3;
    Place(X(4), 182, X(4), 150);
    // Column 4 stacks three high, its top cell in row 3 at y 224; 182 plus 50 would be 232, but
    // the fall stops at 224, one cell deep into the stack.
    pair.Fall(50, true);
    EXPECT_EQ(pair.y1, (10 - 3) * 32);
    // The landing check pulls the pair back up a row, the lower cell onto row 4 at 192 and the
    // other onto row 5 at 160.
    EXPECT_TRUE(pair.IsLanded(rig.Rules()));
    EXPECT_EQ(pair.y1, Y(4)) << "touching down snaps the pair onto the stack";
    EXPECT_EQ(pair.y2, Y(5));
}

TEST_F(PairFixture, TouchDownStartsTheCountdownWithASoundUntilTheEighth)
{
    // Both cells in column 4, the lower one on row 1, the floor of an empty column.
    Place(X(4), Y(1), X(4), Y(2));
    EXPECT_TRUE(pair.IsLanded(rig.Rules()));
    EXPECT_EQ(pair.grace, 3);
    EXPECT_EQ(pair.landings, 1);
    EXPECT_EQ(rig.Sounds(), std::vector<std::string>{"ID_WAVEDROP"});
    EXPECT_TRUE(pair.IsLanded(rig.Rules())) << "the countdown is already running";
    EXPECT_EQ(pair.grace, 3);

    pair.grace = 0;
    // Seven earlier landings make this the eighth: grace goes straight to 1 and the count of
    // sounds stays at one.
    pair.landings = 7;
    EXPECT_TRUE(pair.IsLanded(rig.Rules()));
    EXPECT_EQ(pair.grace, 1) << "from the eighth touch-down on the pair is fixed at once";
    EXPECT_EQ(rig.Sounds().size(), 1u);

    // Raised to rows 3 and 4 over an empty column the pair is in the air, so no landing is
    // reported.
    Place(X(4), Y(3), X(4), Y(4));
    pair.grace = 0;
    EXPECT_FALSE(pair.IsLanded(rig.Rules()));
}

// One row of the turn table: the pair before, the stacks, the grace it starts with, and the
// coordinates, turnArmed and grace expected after one turn.
struct RotateCase {
    const char* name;
    KeyAction direction;
    int x1, y1, x2, y2;                  // before
    std::array<int, 9> heights;
    int grace;
    int ex1, ey1, ex2, ey2;              // after
    bool armed;                          // turnArmed after
    int expectedGrace;
};

class RotateTable : public PairFixture, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateTable, FollowsTheTurnRules)
{
    const RotateCase& c = GetParam();
    pair.kind1 = 1;
    pair.kind2 = 2;
    // Each case brings its own stacks, replacing the fixture's flat ones, before Place refreshes
    // the cells.
    pair.heights = c.heights;
    pair.grace = c.grace;
    Place(c.x1, c.y1, c.x2, c.y2);
    pair.Rotate(c.direction);
    EXPECT_EQ(pair.x1, c.ex1);
    EXPECT_EQ(pair.y1, c.ey1);
    EXPECT_EQ(pair.x2, c.ex2);
    EXPECT_EQ(pair.y2, c.ey2);
    EXPECT_EQ(pair.turnArmed, c.armed);
    EXPECT_EQ(pair.grace, c.expectedGrace);
}

// No stacks and walls at both sides, the same heights the fixture starts with.
constexpr std::array<int, 9> Flat{99, 0, 0, 0, 0, 0, 0, 0, 99};
// Stacks only in columns 3, 4 and 5, the pivot's column and its two neighbours when the pivot is
// in column 4.
constexpr std::array<int, 9> Heights(int h3, int h4, int h5) { return {99, 0, 0, h3, h4, h5, 0, 0, 99}; }

// The pivot sits in column 4, row 8 unless said otherwise: x 96, y 64.
INSTANTIATE_TEST_SUITE_P(
    Pair, RotateTable,
    ::testing::Values(
        RotateCase{"ccw_right_goes_above", TurnLeft, 96, 64, 128, 64, Flat, 0, 96, 64, 96, 32, false, 0},
        RotateCase{"ccw_left_goes_below", TurnLeft, 96, 64, 64, 64, Flat, 0, 96, 64, 96, 96, false, 0},
        RotateCase{"ccw_left_kicks_pivot_up", TurnLeft, 96, 64, 64, 64, Heights(0, 7, 0), 0, 64, 32, 64, 64, false, 0},
        RotateCase{"ccw_below_goes_right", TurnLeft, 96, 64, 96, 96, Flat, 0, 96, 64, 128, 64, false, 0},
        RotateCase{"ccw_below_pivot_moves_left", TurnLeft, 96, 64, 96, 96, Heights(0, 0, 7), 0, 64, 96, 96, 96, false, 0},
        RotateCase{"ccw_below_blocked_arms", TurnLeft, 96, 64, 96, 96, Heights(6, 0, 7), 0, 96, 64, 96, 96, true, 0},
        RotateCase{"ccw_above_goes_left", TurnLeft, 96, 64, 96, 32, Flat, 0, 96, 64, 64, 64, false, 0},
        RotateCase{"ccw_above_drops_and_pivot_moves_right", TurnLeft, 96, 64, 96, 32, Heights(7, 0, 0), 0, 128, 64, 96, 64,
                   false, 0},
        RotateCase{"cw_right_goes_below", TurnRight, 96, 64, 128, 64, Flat, 0, 96, 64, 96, 96, false, 0},
        RotateCase{"cw_right_kicks_pivot_up", TurnRight, 96, 64, 128, 64, Heights(0, 7, 0), 0, 128, 32, 128, 64, false, 0},
        RotateCase{"cw_left_goes_above", TurnRight, 96, 64, 64, 64, Flat, 0, 96, 64, 96, 32, false, 0},
        RotateCase{"cw_below_goes_left", TurnRight, 96, 64, 96, 96, Flat, 0, 96, 64, 64, 64, false, 0},
        RotateCase{"cw_below_pivot_moves_right", TurnRight, 96, 64, 96, 96, Heights(7, 0, 0), 0, 128, 96, 96, 96, false, 0},
        RotateCase{"cw_above_goes_right", TurnRight, 96, 64, 96, 32, Flat, 0, 96, 64, 128, 64, false, 0},
        RotateCase{"cw_above_drops_and_pivot_moves_left", TurnRight, 96, 64, 96, 32, Heights(0, 0, 7), 0, 64, 64, 96, 64,
                   false, 0},
        // Resting pairs snap onto the stack of column 4 (height 2) first.
        RotateCase{"cw_below_blocked_clears_grace", TurnRight, 96, 192, 96, 224, Heights(3, 2, 2), 2, 96, 192, 96, 224, true,
                   0},
        RotateCase{"ccw_above_blocked_keeps_grace", TurnLeft, 96, 224, 96, 192, Heights(2, 2, 3), 2, 96, 224, 96, 192, true,
                   2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PairFixture, BlockedTurnFlipsOnEverySecondRequest)
{
    // A stacked pair between two full columns.
    pair.kind1 = 1;
    pair.kind2 = 2;
    // Columns 3 and 5 are filled to the top, so the second cell, above the pivot, has no free side
    // to turn to.
    pair.heights = Heights(10, 0, 10);
    Place(96, 64, 96, 32);
    pair.Rotate(TurnRight);
    EXPECT_TRUE(pair.turnArmed);
    EXPECT_EQ(pair.y2, 32) << "the first request only arms";
    pair.Rotate(TurnRight);
    EXPECT_FALSE(pair.turnArmed);
    EXPECT_EQ(pair.y1, 32);
    EXPECT_EQ(pair.y2, 64) << "the second exchanges the cells";
}

TEST_F(PairFixture, FlipExchangesTheCellsWithoutTouchingTheCountdown)
{
    pair.kind1 = 1;
    pair.kind2 = 2;
    Place(96, 64, 128, 64);
    pair.grace = 2;
    // Flip exchanges x1 and x2 of a lying pair and leaves grace at 2.
    pair.Flip();
    EXPECT_EQ(pair.x1, 128);
    EXPECT_EQ(pair.x2, 96);
    EXPECT_EQ(pair.grace, 2);
}

TEST_F(PairFixture, NewPairsAreCharactersAndAWeightComesOnePieceLater)
{
    // Two hundred draws to see that the preview only ever holds character kinds 1 to 4, never a
    // weight.
    for (int i = 0; i < 200; ++i) {
        pair.NextPair(rig.Rules());
        ASSERT_GE(pair.nextKind1, 1);
        ASSERT_LE(pair.nextKind1, 4);
        ASSERT_GE(pair.nextKind2, 1);
        ASSERT_LE(pair.nextKind2, 4);
    }
    const int k1 = pair.nextKind1, k2 = pair.nextKind2;
    // NextWeight moves the previewed pair into play and puts the weight, 10 over 0, in the
    // preview, so the weight falls one piece later.
    pair.NextWeight(rig.Rules());
    EXPECT_EQ(pair.kind1, k1);
    EXPECT_EQ(pair.kind2, k2);
    EXPECT_EQ(pair.nextKind1, 10);
    EXPECT_EQ(pair.nextKind2, 0);
    // The following NextPair brings the weight into play and previews characters again.
    pair.NextPair(rig.Rules());
    EXPECT_EQ(pair.kind1, 10);
    EXPECT_EQ(pair.kind2, 0);
    EXPECT_LE(pair.nextKind1, 4);
    // The preview shows the next second kind on top, then the falling pair is drawn.
    const auto& log = rig.canvas.log;
    ASSERT_GE(log.size(), 4u);
    // The last preview redraw is a clear of player 0's preview followed by one cell draw for it
    // whose entry ends in " 0 32".
    EXPECT_EQ(log[log.size() - 5], "clear-next 0");
    EXPECT_EQ(log[log.size() - 4].rfind("cell>next 0 ", 0), 0u);
    EXPECT_EQ(log[log.size() - 4].substr(log[log.size() - 4].size() - 5), " 0 32");
}

}  // namespace
