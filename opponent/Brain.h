#pragma once

#include <cstddef>
#include <vector>

#include "opponent/Planner.h"
#include "opponent/RuleModel.h"
#include "opponent/Sight.h"
#include "opponent/Strength.h"

namespace opponent {

// The biggest chain that a few more cells would set off on a board.
struct Trigger {
    int chain = 0;
    int removed = 0;
    int cells = 0;  // cells that must be added (1 or 2)
    double Power() const { return static_cast<double>(removed) * chain; }
};

// Drops one cell (and, with `cells` 2, two cells) of every kind on every column and
// plays the board out: the best chain found.
Trigger BestTrigger(const Board& board, RuleSet rules, int cells);

// Chooses where the piece in hand goes: plays every reachable place with the rules
// model, and for the most promising ones also every place of the next piece; weighs
// the boards that result (chains ready to fire, links between equal cells, the shape
// and the room left at the entry) against the chain just fired and the nuisance to
// come.
class Brain {
public:
    // The index of the chosen route.
    std::size_t Choose(const Sight& sight, const std::vector<Route>& routes, const Strength& strength, Dice& dice);
};

}  // namespace opponent
