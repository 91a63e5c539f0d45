#pragma once

#include <vector>

#include "opponent/PieceMotion.h"
#include "opponent/RuleModel.h"
#include "opponent/Sight.h"

namespace opponent {

// How quickly a player works its keys: ticks before the first press on a new piece,
// ticks from one press to the next, and whether the drop key is held while the piece
// is still being moved and turned.
struct Pace {
    int reactionTicks = 0;
    int ticksPerPress = 1;
    bool dropWhileSteering = true;
};

// A way to put the falling piece somewhere: the keys of each tick from now on, and
// the cells the piece is fixed in after the last of them.
struct Route {
    Landing landing;
    std::vector<KeySet> keys;
};

// Finds, for every place the falling piece can reach, the keys that take it there:
// first turns and side steps near the top (searched tick by tick through the game's
// own pair code, kicks and the flip rule included), then the drop key held until the
// piece is fixed.
class Planner {
public:
    std::vector<Route> Routes(const Sight& sight, const Pace& pace);

    // Holds the drop key already while the piece is moved and turned, from the
    // earliest tick on that still leads to the same place (when the pace allows it).
    void Hasten(const Sight& sight, const Pace& pace, Route& route);

    // The piece states before each tick of a route (the first is the present one).
    std::vector<PieceState> Trace(const Sight& sight, const Route& route);

private:
    struct Node {
        PieceState state;
        int parent;
        KeySet keys;
    };

    // Plays keys (and the drop key held after them) from a state; true with the
    // landing and the ticks used when the piece is fixed.
    bool Play(PieceState state, const std::vector<KeySet>& keys, Landing& landing, std::size_t& ticks);
    std::vector<KeySet> KeysTo(const std::vector<Node>& nodes, int node, int ticksPerPress) const;
    void Offer(std::vector<Route>& routes, const Landing& landing, std::vector<KeySet> keys) const;

    PieceMotion motion_;
};

}  // namespace opponent
