#include "opponent/Strength.h"

#include <algorithm>

namespace opponent {

Strength Strength::ForLevel(int level)
{
    Strength strength;
    strength.level = std::clamp(level, kWeakest, kStrongest);
    switch (strength.level) {
    case 1:  // slow to react, slow hands, often careless, sees no chains
        strength.pace = {5, 3, false};
        strength.slipPercent = 20;
        strength.lookAhead = false;
        strength.firstWidth = 0;
        strength.secondWidth = 0;
        strength.probeCells = 0;
        strength.watchOpponent = false;
        break;
    case 2:  // reacts a little late, presses every other tick, sees simple chains
        strength.pace = {3, 2, false};
        strength.slipPercent = 8;
        strength.lookAhead = false;
        strength.firstWidth = 0;
        strength.secondWidth = 0;
        strength.probeCells = 1;
        strength.watchOpponent = false;
        break;
    case 3:  // quick, looks at the next piece with a narrow view
        strength.pace = {1, 1, true};
        strength.slipPercent = 2;
        strength.lookAhead = true;
        strength.firstWidth = 4;
        strength.secondWidth = 4;
        strength.probeCells = 1;
        strength.watchOpponent = true;
        break;
    default:  // 4: no delay, no slips, the widest look ahead
        strength.pace = {0, 1, true};
        break;
    }
    return strength;
}

Strength Strength::Greedy()
{
    Strength strength = ForLevel(kStrongest);
    strength.greedy = true;
    strength.lookAhead = false;
    strength.probeCells = 0;
    strength.watchOpponent = false;
    return strength;
}

}  // namespace opponent
