#pragma once

#include <array>
#include <cstdint>

#include "core/GameField.h"

// A compact copy of one board's rules for the computer player's search: the same
// gravity, weights, erasing and chains as GameField, on a byte grid, without sound,
// drawing or timing. A turn is played out at once, from the landing of a piece to the
// board at rest.
namespace opponent {

enum class RuleSet { Lines, Groups };  // "オリジナル" (lines of three) and "ぽよぽよ" (groups of four)

// The rule set that an EraseMode value selects on the board.
constexpr RuleSet RuleSetFor(std::int16_t eraseMode) { return eraseMode == 0 ? RuleSet::Lines : RuleSet::Groups; }

constexpr int kEntryColumn = 4;  // the piece comes in here; the game is lost when it is full

// Cells of columns 1 … 7 and rows 1 … 14, with an empty border around them so that a
// step past any edge reads an empty cell.
class Board {
public:
    // Outside the border a read gives an empty cell and a write is ignored.
    int At(int column, int row) const { return Inside(column, row) ? cells_[Index(column, row)] : 0; }
    void Set(int column, int row, int kind)
    {
        if (Inside(column, row))
            cells_[Index(column, row)] = static_cast<std::uint8_t>(kind);
    }
    // Consecutive non-empty cells from row 1 up; 15 for a full column (as the pair sees it).
    int Height(int column) const;
    // Non-empty cells in rows 1 … 14.
    int Filled() const;
    int Count(int kind) const;
    bool operator==(const Board& other) const = default;

    static constexpr int kStride = 16;  // rows 0 … 15 of a column
    static constexpr std::size_t Index(int column, int row)
    {
        return static_cast<std::size_t>(column * kStride + row);
    }

private:
    static constexpr bool Inside(int column, int row)
    {
        return column >= 0 && column <= kColumns + 1 && row >= 0 && row < kStride;
    }

    std::array<std::uint8_t, (kColumns + 2) * kStride> cells_{};
};

// Where the two cells of a piece come to rest, as the board fixes them: cell 1 (the
// pivot, or the weight) and cell 2 (kind 0 for a lone weight).
struct Landing {
    int column1 = 0, row1 = 0, kind1 = 0;
    int column2 = 0, row2 = 0, kind2 = 0;
    bool operator==(const Landing& other) const = default;
};

// What one turn did: erase passes and erased cells (nuisance included).
struct TurnResult {
    int chain = 0;
    int removed = 0;
};

// Column heights as the falling pair meets them: columns 1 … 7 of the board, walls
// (99) at 0 and 8.
using Heights = std::array<int, kColumns + 2>;
Heights PairHeights(const Board& board);

// The rows a piece is fixed in when its cells are at (column1, row1) and (column2,
// row2) as the pair reads them: cells inside a stack are lifted onto it.
void LiftOntoStacks(const Heights& heights, int& column1, int& row1, int& column2, int& row2);

// The landing of a pair placed by orientation, for a piece that falls straight down
// from the top: `column` of the pivot, cell 2 `dx`, `dy` cells away from it (one of
// them 0). A weight is `kind2` 0 with cell 2 above.
Landing DropLanding(const Board& board, int column, int dx, int dy, int kind1, int kind2);

// Fixes the piece into the board and plays the turn out: gravity, weights, erasing
// and chains until the board rests.
TurnResult PlayLanding(Board& board, const Landing& landing, RuleSet rules);
// Plays a board out from its present state (after cells were put in).
TurnResult Resolve(Board& board, RuleSet rules);

// Rows of nuisance, as they lie after falling, added onto every column: what a full
// row of dropped nuisance does to the board.
void AddNuisanceRows(Board& board, int rows);

}  // namespace opponent
