/*
 * Plays one board's turn out for the search: the column heights the falling pair meets (with
 * walls), the rows a pair is fixed in, the landing of a straight drop, and the loop that settles
 * and erases until nothing more erases. PlayLanding sets a landing's cells and hands the board to
 * Resolve, which counts erase passes and erased cells. AddNuisanceRows stacks nuisance onto every
 * column.
 */
#include "opponent/RuleModel.h"

#include <algorithm>

namespace opponent {

namespace {

constexpr int kWall = 99;

int HeightAt(const Heights& heights, int column)
{
    // Columns outside 0 … kColumns + 1 read as wall height instead of indexing past the array.
    return column >= 0 && column <= kColumns + 1 ? heights[static_cast<std::size_t>(column)] : kWall;
}

}  // namespace

Heights PairHeights(const Board& board)
{
    Heights heights{};
    heights.front() = heights.back() = kWall;
    for (int column = 1; column <= kColumns; ++column)
        heights[static_cast<std::size_t>(column)] = board.Height(column);
    return heights;
}

void LiftOntoStacks(const Heights& heights, int& column1, int& row1, int& column2, int& row2)
{
    const int h1 = HeightAt(heights, column1);
    const int h2 = HeightAt(heights, column2);
    // Each cell is above its column's stack, so nothing is lifted.
    if (h1 < row1 && h2 < row2)
        return;
    // Stacked in one column: the lower cell goes just above the stack and the other onto it, e.g.
    // height 5 gives rows 6 and 7.
    if (column1 == column2) {
        const bool firstIsLower = row1 <= row2;
        (firstIsLower ? row1 : row2) = h1 + 1;
        (firstIsLower ? row2 : row1) = h1 + 2;
    } else {
        // Side by side: both cells sit on the higher stack, e.g. heights 3 and 5 give row 6 for
        // both.
        row1 = row2 = std::max(h1, h2) + 1;
    }
}

Landing DropLanding(const Board& board, int column, int dx, int dy, int kind1, int kind2)
{
    Landing landing{column, 0, kind1, column + dx, 0, kind2};
    if (dx == 0) {
        const int base = board.Height(column) + 1;
        // dy > 0 puts cell 2 above the pivot, so the pivot lands first; otherwise cell 2 lands
        // first, e.g. height 4 with dy −1 gives the pivot row 6 and cell 2 row 5.
        landing.row1 = dy > 0 ? base : base + 1;
        landing.row2 = dy > 0 ? base + 1 : base;
    } else {
        landing.row1 = landing.row2 = std::max(board.Height(column), board.Height(column + dx)) + 1;
    }
    return landing;
}

TurnResult PlayLanding(Board& board, const Landing& landing, RuleSet rules)
{
    // A cell that board_rules::OnBoard rejects is not set, and the turn still resolves.
    if (board_rules::OnBoard(landing.column1, landing.row1))
        board.Set(landing.column1, landing.row1, landing.kind1);
    if (board_rules::OnBoard(landing.column2, landing.row2))
        board.Set(landing.column2, landing.row2, landing.kind2);
    return Resolve(board, rules);
}

TurnResult Resolve(Board& board, RuleSet rules)
{
    TurnResult result;
    // The fixed cells fall into place before any erase is looked for.
    board_rules::SettleAtOnce(board);
    for (;;) {
        CellMarks marks{};
        const bool found = rules == RuleSet::Lines ? board_rules::FindLines(board, marks)
                                                   : board_rules::FindGroups(board, marks);
        if (!found)
            return result;
        board_rules::MarkNuisance(board, marks);
        // Each pass that finds something to erase counts as one more chain step.
        ++result.chain;
        result.removed += board_rules::RemoveMarked(board, marks);
        // The step after the countdown moves nothing but empties the top row.
        for (int column = 1; column <= kColumns; ++column)
            board.Set(column, kRows, cell::Empty);
        board_rules::SettleAtOnce(board);
    }
}

void AddNuisanceRows(Board& board, int rows)
{
    for (int column = 1; column <= kColumns; ++column) {
        // Columns are filled up to row 13 at most, e.g. height 11 with rows 3 adds rows 12 and 13
        // only.
        const int top = std::min(board.Height(column), 13);
        for (int row = top + 1; row <= std::min(top + rows, 13); ++row)
            board.Set(column, row, cell::Nuisance);
    }
}

}  // namespace opponent
