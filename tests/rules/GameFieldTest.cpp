/*
 * Tests the rules of a single GameField through the shared Rig. Each test draws a board from a
 * text picture with SetBoard and reads the cells, marks and counters back with BoardPicture,
 * MarkPicture and the field's own members. The tests cover which cells the two erase modes mark,
 * the nuisance amounts from NuisanceFor, column heights, Reset, landing a pair and ending a turn,
 * dropping, offsetting and receiving nuisance, and weights. FieldFixture binds board and pair to
 * the first player's field before each test and sets two players and line erasing. Most tests call
 * Reset first so the field starts empty.
 */
#include <gtest/gtest.h>

#include "../support/TestRig.h"

namespace {

// rig is declared before the two references, so it is built first and both refer to live members
// for the whole test.
struct FieldFixture : ::testing::Test {
    Rig rig;
    GameField& board = rig.game.board1P;
    MovingCharacter& pair = rig.game.board1P.pair;

    void SetUp() override
    {
        // These are the defaults for every test; the table test and the Reset test override them
        // per case.
        rig.records.options.Players = 2;
        rig.records.options.EraseMode = 0;
    }
};

// ---- Erase rules --------------------------------------------------------------

struct FindCase {
    const char* name;
    // 0 makes the test call FindLines; any other value calls FindGroups.
    int eraseMode;
    // Picture of the board; the last picture line is row 1.
    const char* board;
    const char* marks;  // '*' marked
};

// Combines the fixture with a FindCase parameter so each table row runs on a fresh Rig.
class FindTable : public FieldFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTable, MarksWhatTheRuleSetErases)
{
    const FindCase& c = GetParam();
    // The mode is stored in the options as well, although the call below chooses FindLines or
    // FindGroups directly.
    rig.records.options.EraseMode = static_cast<std::int16_t>(c.eraseMode);
    SetBoard(board, c.board);
    // Only as many rows of marks are compared as the board picture has lines.
    const int rows = static_cast<int>(PictureLines(c.board).size());
    const bool found = c.eraseMode == 0 ? board.FindLines() : board.FindGroups();
    EXPECT_EQ(MarkPicture(board, rows), Pic(c.marks));
    // The find result must be true exactly when the expected marks contain at least one '*'.
    EXPECT_EQ(found, Pic(c.marks).find('*') != std::string::npos);
}

// In the pictures, digits are character kinds, 'o' is nuisance and '.' is empty. Mode 0 marks
// straight runs of three or more in four directions. Mode 1 marks orthogonal groups of four or
// more. Nuisance breaks both.
INSTANTIATE_TEST_SUITE_P(
    Rules, FindTable,
    ::testing::Values(
        FindCase{"line_horizontal", 0, "1112...", "***...."},
        FindCase{"line_of_four_extends", 0, "3.2222.", "..****."},
        FindCase{"line_vertical", 0, R"(
            4......
            4......
            4......)",
                 R"(
            *......
            *......
            *......)"},
        FindCase{"line_diagonal_rising", 0, R"(
            ..2....
            .21....
            211....)",
                 R"(
            ..*....
            .*.....
            *......)"},
        FindCase{"line_diagonal_falling", 0, R"(
            3......
            13.....
            113....)",
                 R"(
            *......
            .*.....
            ..*....)"},
        FindCase{"nuisance_between_breaks_a_line", 0, "1o1o1..", "......."},
        FindCase{"nuisance_never_forms_a_line", 0, "ooo....", "......."},
        FindCase{"two_are_not_a_line", 0, "11.22..", "......."},
        FindCase{"group_l_of_four", 1, R"(
            2......
            2......
            22.....)",
                 R"(
            *......
            *......
            **.....)"},
        FindCase{"group_of_three_stays", 1, R"(
            2......
            22.....)",
                 R"(
            .......
            .......)"},
        FindCase{"group_line_of_three_stays", 1, "333....", "......."},
        FindCase{"group_ignores_diagonals", 1, R"(
            .1.....
            1.1....
            .1.....)",
                 R"(
            .......
            .......
            .......)"},
        FindCase{"group_not_through_nuisance", 1, "11o11..", "......."},
        FindCase{"group_of_five", 1, R"(
            .4.....
            444.4..
            .4..4..)",
                 R"(
            .*.....
            ***....
            .*.....)"}),
    [](const auto& test) { return std::string(test.param.name); });

// The three 1s mark the nuisance at their right end and the one directly above column 1. The
// nuisance in row 3 touches only that marked nuisance, so it stays unmarked.
TEST_F(FieldFixture, NuisanceNextToAnErasedCharacterIsErasedButDoesNotPassTheMarkOn)
{
    SetBoard(board, R"(
        o......
        o......
        111o...)");
    // DetectErase also starts the erase countdown at 4 and counts this as chain 1.
    ASSERT_TRUE(board.DetectErase(rig.records.options));
    EXPECT_EQ(MarkPicture(board, 3), Pic(R"(
        .......
        *......
        ****...)"));
    EXPECT_EQ(board.eraseTimer, 4);
    EXPECT_EQ(board.chain, 1);
    // Removal only empties the marked cells: the surviving nuisance stays in row 3 above empty
    // rows, since no gravity runs here. Afterwards no marks are left.
    board.RemoveMarkedCells();
    EXPECT_EQ(board.removed, 5) << "erased nuisance counts as removed";
    EXPECT_EQ(BoardPicture(board, 3), Pic(R"(
        o......
        .......
        .......)"));
    EXPECT_EQ(MarkPicture(board, 3), Pic(".......\n.......\n......."));
}

// With 8 removed and chain 2, attack cells 1 to 5 give 4, 5, 8, 16 and 24, and attack 0, 6 or -1
// gives 0. Removed 3 with chain 1 gives 4, and nothing removed gives 0.
TEST(NuisanceFor, DependsOnAttackCellsAndChain)
{
    struct Case {
        int attack, removed, chain, expected;
    } cases[] = {{1, 8, 2, 4}, {2, 8, 2, 5}, {3, 8, 2, 8}, {4, 8, 2, 16}, {5, 8, 2, 24}, {5, 3, 1, 4},
                 {0, 8, 2, 0}, {6, 8, 2, 0}, {-1, 8, 2, 0}, {3, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GameField::NuisanceFor(c.attack, c.removed, c.chain), c.expected)
            << "attack " << c.attack << " removed " << c.removed << " chain " << c.chain;
}

// ---- Heights, game over, reset --------------------------------------------------

TEST_F(FieldFixture, HeightsCountTheUnbrokenStackFromTheBottom)
{
    // Column 2's cell in row 4 sits above an empty row 3, so it is not counted: columns 1 and 2
    // both read 2, and column 4 reads 3.
    SetBoard(board, R"(
        .1.....
        ...2...
        12.2...
        12.2...)");
    board.UpdateHeights();
    // Indices 0 and 8 hold 99 on both sides of the seven columns.
    EXPECT_EQ(pair.heights, (std::array<int, 9>{99, 2, 2, 0, 3, 0, 0, 0, 99}));
    for (int row = 1; row <= kRows; ++row)
        board.SetCell(7, row, 1);
    board.UpdateHeights();
    // A completely filled column reads 15, one more than its cell count.
    EXPECT_EQ(pair.heights[7], 15) << "a column full up to row 14";
}

// For one player, Diff1P 1 to 5 start removed at 0, 100, 200, 300 or 400 and level at removed / 10
// + 1. Diff1P 9 falls back to 0 and level 1. Two players keep the level of 7 set before the reset.
// nextWeightAt is always removed plus weightInterval.
TEST_F(FieldFixture, ResetStartsTheOnePlayerLevelFromTheStartingLevel)
{
    struct Case {
        int players, diff, removed, level;
    } cases[] = {{1, 1, 0, 1}, {1, 2, 100, 11}, {1, 3, 200, 21}, {1, 4, 300, 31}, {1, 5, 400, 41}, {1, 9, 0, 1},
                 {2, 3, 0, 7}};
    for (const Case& c : cases) {
        rig.records.options.Players = static_cast<std::int16_t>(c.players);
        rig.records.options.Diff1P = static_cast<std::int16_t>(c.diff);
        // These non-default values show which fields Reset overwrites and which it keeps.
        board.level = 7;
        board.removed = 55;
        board.weightInterval = 50;
        board.Reset(rig.Rules());
        EXPECT_EQ(board.removed, c.removed) << "players " << c.players << " Diff1P " << c.diff;
        EXPECT_EQ(board.level, c.level) << "players " << c.players << " Diff1P " << c.diff;
        EXPECT_EQ(board.nextWeightAt, c.removed + 50);
    }
}

TEST_F(FieldFixture, ResetEmptiesTheBoardAndItsMarks)
{
    // The erase marks are set first, so the test checks that Reset also clears marks and the erase
    // countdown left mid-erase.
    SetBoard(board, "1112...");
    board.DetectErase(rig.records.options);
    board.score = 99;
    board.pending = 4;
    board.gameOver = true;
    board.Reset(rig.Rules());
    EXPECT_EQ(BoardPicture(board, 1), Pic("......."));
    EXPECT_EQ(MarkPicture(board, 1), Pic(".......")) << "a reset in the middle of an erase keeps no marks";
    EXPECT_EQ(board.eraseTimer, 0);
    EXPECT_EQ(board.score, 0);
    EXPECT_EQ(board.pending, 0);
    EXPECT_FALSE(board.gameOver);
    EXPECT_EQ(WordLabel(board.bonusText), "オリジナル\n ルール");
    // y1 of -32 is one row above row 10's y of 0, the position where a new pair waits.
    EXPECT_EQ(pair.y1, -32);
}

// ---- Landing and the end of a turn ----------------------------------------------

// Lands the pair with cell 1 at (column, row) and cell 2 on top of it.
void LandStacked(Rig& rig, GameField& board, MovingCharacter& pair, int column, int row, int kind1, int kind2)
{
    pair.kind1 = kind1;
    pair.kind2 = kind2;
    // Positions are in pixels of 32 per cell. x is (column - 1) * 32, and y is (10 - row) * 32, so
    // row 1 is y 288. For example, column 2, row 1 gives x 32, y1 288 and y2 256.
    pair.x1 = pair.x2 = (column - 1) * 32;
    pair.y1 = (10 - row) * 32;
    pair.y2 = pair.y1 - 32;
    // Land fixes the pair into the board and runs the end of the turn under the rig's rules.
    board.Land(rig.Rules());
}

TEST_F(FieldFixture, ALandingWithNothingToEraseEndsTheTurnAtOnce)
{
    board.Reset(rig.Rules());
    // An old bonus text is set so the test shows the end of the turn replacing it with the default
    // text.
    board.bonusText = LabelValue::Plain("old");
    board.lastGain = 12;
    // Saved before landing, because landing promotes the next pair and draws a new one.
    const int nextKind1 = pair.nextKind1, nextKind2 = pair.nextKind2;
    LandStacked(rig, board, pair, 2, 1, 1, 2);
    EXPECT_EQ(BoardPicture(board, 2), Pic(".2.....\n.1....."));
    EXPECT_FALSE(board.busy);
    EXPECT_EQ(board.score, 0);
    EXPECT_EQ(board.lastGain, 12) << "a turn without a chain keeps the last gain";
    EXPECT_EQ(WordLabel(board.bonusText), "オリジナル\n ルール");
    EXPECT_EQ(WordLabel(board.chainText), "");
    EXPECT_EQ(pair.kind1, nextKind1);
    EXPECT_EQ(pair.kind2, nextKind2);
    EXPECT_EQ(pair.y1, -32) << "the next pair waits at the spawn position";
    // Column 2 now holds the landed 1 and 2 in rows 1 and 2.
    EXPECT_EQ(pair.heights[2], 2);
}

TEST_F(FieldFixture, APairInsideTheStackIsMovedUpOntoIt)
{
    board.Reset(rig.Rules());
    SetBoard(board, ".1.....\n.2.....");
    // Column 2 is two high, so cell 1 at row 2 overlaps it, and the pair is lifted to rows 3 and
    // 4.
    LandStacked(rig, board, pair, 2, 2, 3, 4);  // cell 1 overlaps the stack
    EXPECT_EQ(BoardPicture(board, 4), Pic(".4.....\n.3.....\n.1.....\n.2....."));

    // Column 1 is three high, column 2 is empty and column 3 is two high.
    SetBoard(board, "1......\n1.2....\n2.1....");
    pair.kind1 = 3;
    pair.kind2 = 4;
    pair.x1 = 0;
    pair.x2 = 32;
    pair.y1 = pair.y2 = (10 - 2) * 32;  // side by side, row 2: cell 1 inside column 1's stack
    board.Land(rig.Rules());
    EXPECT_EQ(BoardPicture(board, 4), Pic("34.....\n1......\n1.2....\n2.1....")) << "both go above the taller stack";
}

// Column 3 is twelve high and column 4 nine high. A pair landing on column 5 ends nothing, while a
// pair stacked on column 4 in rows 10 and 11 sets gameOver.
TEST_F(FieldFixture, GameOverOnlyWhenTheEntryColumnFills)
{
    board.Reset(rig.Rules());
    SetBoard(board, R"(
        ..1....
        ..2....
        ..1....
        ..21...
        ..12...
        ..21...
        ..12...
        ..21...
        ..12...
        ..21...
        ..12...
        ..21...)");
    LandStacked(rig, board, pair, 5, 1, 3, 4);
    EXPECT_FALSE(board.gameOver) << "column 3 is taller, but only column 4 counts";
    LandStacked(rig, board, pair, 4, 10, 3, 4);
    EXPECT_TRUE(board.gameOver);
}

// ---- Nuisance ---------------------------------------------------------------------

int CountInRow(const GameField& board, int row, int kind)
{
    int count = 0;
    // Columns are numbered 1 to kColumns.
    for (int column = 1; column <= kColumns; ++column)
        count += board.Cell(column, row) == kind ? 1 : 0;
    return count;
}

// Row 11 takes up to 7 nuisance and the rest go to rows 12 and 13. With 30 pending, 21 drop and 9
// stay pending. With columns 1 and 2 filled to row 11, 9 pending become 5 in row 11 and 4 in row
// 12. Even 0 pending sets nuisanceDropped.
TEST_F(FieldFixture, PendingNuisanceDropsIntoTheHiddenRows)
{
    struct Case {
        int pending;
        // The value is how many columns, starting at column 1, are filled from row 1 to row 11.
        int blockedInRow11;  // cells already in row 11 (a full column 1 up to row 11 … )
        std::array<int, 3> dropped;  // nuisance in rows 11, 12, 13
        int left;
    } cases[] = {{3, 0, {3, 0, 0}, 0}, {7, 0, {7, 0, 0}, 0}, {30, 0, {7, 7, 7}, 9}, {9, 2, {5, 4, 0}, 0},
                 {0, 0, {0, 0, 0}, 0}};
    for (const Case& c : cases) {
        board.Reset(rig.Rules());
        for (int column = 1; column <= c.blockedInRow11; ++column)
            for (int row = 1; row <= 11; ++row)
                board.SetCell(column, row, row % 2 + 1 + (column % 2) * 2);
        board.pending = c.pending;
        board.DropNuisance(rig.Rules());
        for (int row = 11; row <= 13; ++row)
            EXPECT_EQ(CountInRow(board, row, cell::Nuisance), c.dropped[static_cast<std::size_t>(row - 11)])
                << "pending " << c.pending << ", row " << row;
        EXPECT_EQ(board.pending, c.left);
        EXPECT_TRUE(board.nuisanceDropped);
        EXPECT_EQ(rig.labels.Text(Label::lblojama1), std::to_string(c.left));
    }
}

// Columns are drawn as Next() % 7 + 1 from the shared generator, and a repeated column is drawn
// again. The state check proves DropNuisance made exactly these draws.
TEST_F(FieldFixture, DroppedNuisanceColumnsComeFromTheSharedGenerator)
{
    board.Reset(rig.Rules());
    SharedRandom expected = rig.records.match.random;
    board.pending = 2;
    board.DropNuisance(rig.Rules());
    const int first = expected.Next() % 7 + 1;
    int second = expected.Next() % 7 + 1;
    while (second == first)
        second = expected.Next() % 7 + 1;
    EXPECT_EQ(board.Cell(first, 11), cell::Nuisance);
    EXPECT_EQ(board.Cell(second, 11), cell::Nuisance);
    EXPECT_EQ(rig.records.match.random.state, expected.state);
}

// Five outgoing offset three pending, leaving 0 pending and 2 outgoing, and nothing drops. The new
// pair kinds are drawn as Next() % 4 + 1.
TEST_F(FieldFixture, OffsettingCancelsWaitingNuisanceAndTheQueueStillAdvancesTwice)
{
    rig.records.options.isSousai = true;
    board.Reset(rig.Rules());
    board.outgoing = 5;  // produced in this turn
    board.pending = 3;
    SharedRandom expected = rig.records.match.random;
    LandStacked(rig, board, pair, 1, 1, 1, 2);
    EXPECT_EQ(board.pending, 0);
    EXPECT_EQ(board.outgoing, 2);
    for (int row = 11; row <= 13; ++row)
        EXPECT_EQ(CountInRow(board, row, cell::Nuisance), 0);
    // Two end-of-turn passes draw two new pairs: the first of them falls now and the
    // pair that was shown as next during the turn is never played.
    const int kind1 = expected.Next() % 4 + 1;
    const int kind2 = expected.Next() % 4 + 1;
    const int next1 = expected.Next() % 4 + 1;
    const int next2 = expected.Next() % 4 + 1;
    EXPECT_EQ(std::vector<int>({pair.kind1, pair.kind2, pair.nextKind1, pair.nextKind2}),
              std::vector<int>({kind1, kind2, next1, next2}));
    EXPECT_EQ(rig.records.match.random.state, expected.state);
}

// With isSousai left off, all three pending nuisance drop into row 11 and outgoing is untouched.
TEST_F(FieldFixture, WithoutOffsettingPendingNuisanceDropsAfterTheTurn)
{
    board.Reset(rig.Rules());
    board.outgoing = 5;
    board.pending = 3;
    LandStacked(rig, board, pair, 1, 1, 1, 2);
    EXPECT_EQ(board.pending, 0);
    EXPECT_EQ(board.outgoing, 5);
    EXPECT_EQ(CountInRow(board, 11, cell::Nuisance), 3);
    EXPECT_TRUE(board.busy) << "the nuisance falls through the gravity steps";
}

// The other field's 5 outgoing are added to 2 pending, giving 7, and the other's outgoing goes to
// 0.
TEST_F(FieldFixture, ReceivingTakesTheOthersOutgoingNuisance)
{
    GameField& other = rig.game.board2P;
    board.pending = 2;
    other.outgoing = 5;
    board.ReceiveNuisance(rig.Rules(), other);
    EXPECT_EQ(board.pending, 7);
    EXPECT_EQ(other.outgoing, 0);
    EXPECT_EQ(rig.labels.Text(Label::lblojama1), "7");
}

// ---- Weights ----------------------------------------------------------------------

TEST_F(FieldFixture, AWeightCrushesItsColumnUncountedThenBreaksAndVanishes)
{
    board.Reset(rig.Rules());
    SetBoard(board, R"(
        ...2...
        ...1...
        ...2...
        ...1...
        ...2...
        ...1...)");
    // Kind 10 with an empty second cell is drawn as 'W'. x 96 is column 4, and y1 puts it in row
    // 7, directly on the six-high column.
    pair.kind1 = 10;
    pair.kind2 = 0;
    pair.x1 = pair.x2 = 96;
    pair.y1 = (10 - 7) * 32;
    pair.y2 = pair.y1 - 32;
    board.Land(rig.Rules());

    // Reads column 4 from row 7 down to row 1, so the leftmost character is row 7.
    auto column = [&] {
        std::string text;
        for (int row = 7; row >= 1; --row)
            text += CellChar(board.Cell(4, row));
        return text;
    };
    // Column 4, row 7 at the left; each step of the board is one tick of the game.
    EXPECT_EQ(column(), ".W12121") << "landing takes the first step at once";
    std::vector<std::string> seen;
    // Each gravity step moves the weight down one row, removing the cell beneath it. At the bottom
    // it waits one more step, shows as 'X', then vanishes, and busy clears.
    while (board.busy) {
        board.GravityStep(rig.Rules());
        seen.push_back(column());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"..W2121", "...W121", "....W21", ".....W1", "......W", "......W",
                                              "......X", ".......", "......."}));
    EXPECT_EQ(board.removed, 0) << "crushed cells are not counted";
    EXPECT_EQ(rig.records.match.weights.step, 0);
    EXPECT_FALSE(rig.records.match.weights.breakSoundPlayed);
    int breaks = 0;
    for (const auto& name : rig.Sounds())
        breaks += name == "ID_WAVEBREAK" ? 1 : 0;
    EXPECT_EQ(breaks, 1) << "one break sound per weight";
}

TEST_F(FieldFixture, AWeightIsDealtOnceTheRemovedCountReachesTheNextMark)
{
    // The interval is set before Reset so that nextWeightAt starts at 0 + 25.
    board.weightInterval = 25;
    board.Reset(rig.Rules());
    // 30 removed is at least 25, so the next turn deals a weight.
    board.removed = 30;  // past nextWeightAt (25)
    const int k1 = pair.nextKind1, k2 = pair.nextKind2;
    LandStacked(rig, board, pair, 1, 1, 1, 2);
    EXPECT_EQ(pair.kind1, k1) << "the piece shown as next falls now";
    EXPECT_EQ(pair.kind2, k2);
    EXPECT_EQ(pair.nextKind1, 10);
    EXPECT_EQ(pair.nextKind2, 0);
    EXPECT_EQ(board.nextWeightAt, 50) << "the mark moves on by one interval only";
}

}  // namespace
