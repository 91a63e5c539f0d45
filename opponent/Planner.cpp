/*
 * Finds every place the piece in hand can be fixed, each with a key sequence that gets it there.
 * Routes first lets the reaction ticks pass idle. It then searches breadth-first over piece
 * states: each node adds one press followed by idle ticks, and packed states are skipped once
 * seen. From each new column and cell order it also tries holding drop straight down. Offer keeps
 * one route per landing, the one with the fewest keys. Trace and Hasten replay routes on the same
 * private motion, prepared again from the sight before each use.
 */
#include "opponent/Planner.h"

#include <algorithm>
#include <unordered_set>

namespace opponent {

namespace {

constexpr int kCommitTicks = 64;  // far more than any piece needs to reach the bottom with the drop key held
constexpr int kPairSearchDepth = 7;
constexpr int kWeightSearchDepth = 4;

constexpr KeySet kDrop = Key(Drop);

// The key combinations tried in one tick near the top: a side step, a turn or a
// flip, or one of each.
constexpr KeySet kPairActions[] = {
    Key(MoveLeft),
    Key(MoveRight),
    Key(TurnLeft),
    Key(TurnRight),
    Key(QuickTurn),
    Key(MoveLeft) | Key(TurnLeft),
    Key(MoveLeft) | Key(TurnRight),
    Key(MoveLeft) | Key(QuickTurn),
    Key(MoveRight) | Key(TurnLeft),
    Key(MoveRight) | Key(TurnRight),
    Key(MoveRight) | Key(QuickTurn),
};
constexpr KeySet kWeightActions[] = {Key(MoveLeft), Key(MoveRight)};

// A 10-bit field offset by 512, so values from -512 to 511 pack distinctly: -1 becomes 511 and 0
// becomes 512.
std::uint64_t Field(int value, int shift) { return static_cast<std::uint64_t>((value + 512) & 0x3FF) << shift; }

std::uint64_t Pack(const PieceState& state)
{
    // Only the low 4 bits of grace and landings are kept.
    return Field(state.x1, 0) | Field(state.y1, 10) | Field(state.x2, 20) | Field(state.y2, 30) |
           static_cast<std::uint64_t>(state.grace & 0xF) << 40 | static_cast<std::uint64_t>(state.landings & 0xF) << 44 |
           static_cast<std::uint64_t>(state.turnArmed ? 1 : 0) << 48;
}

// Where a piece would go straight down from: its columns and which cell is on top.
std::uint64_t Column(const PieceState& state)
{
    // Order is 0 when y1 is smaller, 1 when y2 is smaller, and 2 when both cells share a row.
    const int order = state.y1 < state.y2 ? 0 : state.y1 > state.y2 ? 1 : 2;
    return Field(state.x1, 0) | Field(state.x2, 10) | static_cast<std::uint64_t>(order) << 20;
}

}  // namespace

std::vector<Route> Planner::Routes(const Sight& sight, const Pace& pace)
{
    motion_.Prepare(sight);
    std::vector<Route> routes;
    Landing landing;

    PieceState start = sight.piece;
    std::vector<KeySet> prefix;
    // If the piece is fixed during the idle reaction ticks, that landing is the only route.
    for (int tick = 0; tick < pace.reactionTicks; ++tick) {
        prefix.push_back(0);
        if (motion_.Step(start, 0, landing)) {
            routes.push_back({landing, prefix});
            return routes;
        }
    }

    const bool weight = motion_.IsWeight();
    const KeySet* actions = weight ? std::begin(kWeightActions) : std::begin(kPairActions);
    const KeySet* actionsEnd = weight ? std::end(kWeightActions) : std::end(kPairActions);
    const int depthLimit = weight ? kWeightSearchDepth : kPairSearchDepth;
    const int ticksPerPress = std::max(1, pace.ticksPerPress);

    std::vector<Node> nodes{{start, -1, 0}};
    std::unordered_set<std::uint64_t> seen{Pack(start)};
    std::vector<std::uint64_t> committed;
    std::size_t layerBegin = 0, layerEnd = 1;
    const auto keysTo = [&](int node) {
        std::vector<KeySet> keys = prefix;
        const std::vector<KeySet> steering = KeysTo(nodes, node, ticksPerPress);
        keys.insert(keys.end(), steering.begin(), steering.end());
        return keys;
    };

    // Layers run from layerBegin to layerEnd, so depth counts presses. A node reached in an
    // earlier layer gives a shorter route.
    for (int depth = 0; depth <= depthLimit && layerBegin < layerEnd; ++depth) {
        for (std::size_t index = layerBegin; index < layerEnd; ++index) {
            const PieceState state = nodes[index].state;
            const std::uint64_t column = Column(state);
            // Only the first node seen at each column and order, which is the shallowest, tries
            // the straight drop.
            if (std::find(committed.begin(), committed.end(), column) == committed.end()) {
                committed.push_back(column);
                std::size_t ticks = 0;
                if (Play(state, {}, landing, ticks)) {
                    std::vector<KeySet> keys = keysTo(static_cast<int>(index));
                    keys.insert(keys.end(), ticks, kDrop);
                    Offer(routes, landing, std::move(keys));
                }
            }
            // At the depth limit a node only tries its drop and is not expanded further.
            if (depth == depthLimit)
                continue;
            for (const KeySet* action = actions; action != actionsEnd; ++action) {
                PieceState next = state;
                bool fixed = motion_.Step(next, *action, landing);
                int used = 1;
                // A press is followed by idle ticks up to ticksPerPress: with 3, the action is
                // followed by two zeros, unless the piece is fixed earlier.
                for (; used < ticksPerPress && !fixed; ++used)
                    fixed = motion_.Step(next, 0, landing);
                if (fixed) {
                    std::vector<KeySet> keys = keysTo(static_cast<int>(index));
                    keys.push_back(*action);
                    keys.insert(keys.end(), static_cast<std::size_t>(used - 1), KeySet{0});
                    Offer(routes, landing, std::move(keys));
                    continue;
                }
                if (seen.insert(Pack(next)).second)
                    nodes.push_back({next, static_cast<int>(index), *action});
            }
        }
        layerBegin = layerEnd;
        layerEnd = nodes.size();
    }
    return routes;
}

std::vector<PieceState> Planner::Trace(const Sight& sight, const Route& route)
{
    motion_.Prepare(sight);
    std::vector<PieceState> states;
    PieceState state = sight.piece;
    Landing landing;
    for (const KeySet keys : route.keys) {
        states.push_back(state);
        motion_.Step(state, keys, landing);
    }
    return states;
}

// The state is taken by value, so the caller's node is untouched. The given keys come first and
// then drop is held. On success, ticks counts every tick used, including the one that fixed the
// piece.
bool Planner::Play(PieceState state, const std::vector<KeySet>& keys, Landing& landing, std::size_t& ticks)
{
    for (ticks = 0; ticks < keys.size() + kCommitTicks;) {
        const KeySet pressed = ticks < keys.size() ? keys[ticks] : kDrop;
        ++ticks;
        if (motion_.Step(state, pressed, landing))
            return true;
    }
    return false;
}

std::vector<KeySet> Planner::KeysTo(const std::vector<Node>& nodes, int node, int ticksPerPress) const
{
    std::vector<KeySet> keys;
    // Walks the parents back to the root, adding each press after its idle ticks, then reverses
    // the list. For the path root, L, R with ticksPerPress 2, it builds 0,R,0,L and returns
    // L,0,R,0.
    for (; nodes[static_cast<std::size_t>(node)].parent >= 0; node = nodes[static_cast<std::size_t>(node)].parent) {
        keys.insert(keys.end(), static_cast<std::size_t>(ticksPerPress - 1), KeySet{0});
        keys.push_back(nodes[static_cast<std::size_t>(node)].keys);
    }
    std::reverse(keys.begin(), keys.end());
    return keys;
}

void Planner::Offer(std::vector<Route>& routes, const Landing& landing, std::vector<KeySet> keys) const
{
    // A pair of equal kinds fills the same cells either way round.
    const Landing swapped{landing.column2, landing.row2, landing.kind2, landing.column1, landing.row1, landing.kind1};
    // A weight (kind2 0) matches only the exact landing.
    for (Route& route : routes)
        if (route.landing == landing || (landing.kind2 != 0 && route.landing == swapped)) {
            if (keys.size() < route.keys.size())
                route.keys = std::move(keys);
            return;
        }
    routes.push_back({landing, std::move(keys)});
}

void Planner::Hasten(const Sight& sight, const Pace& pace, Route& route)
{
    if (!pace.dropWhileSteering)
        return;
    motion_.Prepare(sight);
    const PieceState start = sight.piece;
    // The idle reaction prefix is never changed. Each tick tries adding drop to the keys as
    // changed so far, and the result is kept only when the replay lands in the same cells.
    for (std::size_t tick = static_cast<std::size_t>(std::max(0, pace.reactionTicks)); tick < route.keys.size(); ++tick) {
        if (Pressed(route.keys[tick], Drop))
            continue;
        std::vector<KeySet> keys = route.keys;
        keys[tick] |= kDrop;
        Landing landing;
        std::size_t ticks = 0;
        if (Play(start, keys, landing, ticks) && landing == route.landing) {
            // Keys after the landing tick are cut off; if the replay used more ticks than the keys
            // held, drop presses fill the rest.
            keys.resize(ticks, kDrop);
            route.keys = std::move(keys);
        }
    }
}

}  // namespace opponent
