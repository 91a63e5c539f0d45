#pragma once

#include <array>
#include <cstdint>

#include "rules/BoardRules.h"
#include "rules/CellGrid.h"

// One board's turn played out at once for the computer player's search, from the
// landing of a piece to the board at rest: the game's own board rules (gravity,
// weights, erasing, chains) on the game's cell grid, without sound, drawing or timing.
namespace opponent {

enum class RuleSet { Lines, Groups };  // "オリジナル" (lines of three) and "ぽよぽよ" (groups of four)

// The rule set that an EraseMode value selects on the board.
constexpr RuleSet RuleSetFor(std::int16_t eraseMode) { return eraseMode == 0 ? RuleSet::Lines : RuleSet::Groups; }

constexpr int kEntryColumn = 4;  // the piece comes in here; the game is lost when it is full

// The board as the search sees it: the game's own cell grid.
using Board = CellGrid;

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
