// The keys the planner finds, pressed through the game's own controller tick by tick,
// must fix the piece exactly where the planner said, on the last tick of the route.
#include <gtest/gtest.h>

#include <set>

#include "OpponentTestSupport.h"
#include "opponent/Planner.h"
#include "opponent/Sight.h"

namespace {

using namespace opponent_test;
using opponent::Board;
using opponent::Landing;
using opponent::Pace;
using opponent::PieceState;
using opponent::Route;

// A piece somewhere in its fall, on a board.
struct Start {
    const char* name;
    const char* board;
    PieceState piece;
    int kind1, kind2;
    int players = 2;
    int speed = 2;  // the fall step of the game mode
    std::size_t routesAtLeast = 1;
    std::size_t routesAtMost = 26;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

constexpr PieceState kSpawn{96, -32, 96, -64, 0, 0, false};

void Prepare(Rig& rig, const Start& start)
{
    StartPlay(rig, start.players, 1);
    GameField& field = rig.game.board1P;
    MovingCharacter& pair = rig.game.board1P.pair;
    PutBoard(field, BoardFrom(start.board));
    if (start.players == 1) {
        // The level that goes with the speed, so that every tick keeps it.
        field.removed = start.speed >= 40 ? 200 : 10 * (start.speed / 2 - 1);
        pair.onePlayerSpeed = start.speed;
    } else {
        pair.twoPlayerSpeed = start.speed;
    }
    pair.kind1 = start.kind1;
    pair.kind2 = start.kind2;
    pair.x1 = start.piece.x1;
    pair.y1 = start.piece.y1;
    pair.x2 = start.piece.x2;
    pair.y2 = start.piece.y2;
    pair.grace = start.piece.grace;
    pair.landings = start.piece.landings;
    pair.turnArmed = start.piece.turnArmed;
    pair.UpdateCells();
}

// Presses a route's keys on player 1's slots; the tick on which the board changes is
// the landing. Returns the landing tick (or -1) and leaves the board as it was right
// after it.
int PlayRoute(Rig& rig, const Route& route)
{
    const Board before = ModelOf(rig.game.board1P);
    for (std::size_t tick = 0; tick < route.keys.size(); ++tick) {
        rig.keys.down.clear();
        for (int slot = 0; slot < kActionsPerPlayer; ++slot)
            if (opponent::Pressed(route.keys[tick], slot))
                rig.keys.down.insert(rig.records.keys.keyCode[static_cast<std::size_t>(slot)]);
        rig.Tick();
        if (!(ModelOf(rig.game.board1P) == before))
            return static_cast<int>(tick);
    }
    return -1;
}

void ExpectRouteLands(const Start& start, const Route& route, const Board& board, const char* pace)
{
    Rig rig;
    Prepare(rig, start);
    const int tick = PlayRoute(rig, route);
    ASSERT_EQ(tick, static_cast<int>(route.keys.size()) - 1) << start.name << ", " << pace << ": fixed too early or never";
    const Landing& landing = route.landing;
    const GameField& field = rig.game.board1P;
    if (landing.kind2 != 0) {
        EXPECT_EQ(field.Cell(landing.column1, landing.row1), landing.kind1) << start.name << ", " << pace;
        EXPECT_EQ(field.Cell(landing.column2, landing.row2), landing.kind2) << start.name << ", " << pace;
    }
    // The turn ends with the board the model gives for that landing.
    ASSERT_TRUE(TickUntilSteering(rig));
    Board expected = board;
    opponent::PlayLanding(expected, landing, opponent::RuleSet::Groups);
    EXPECT_EQ(PictureOf(ModelOf(field), 14), PictureOf(expected, 14)) << start.name << ", " << pace;
}

class RoutesThroughTheController : public ::testing::TestWithParam<Start> {};

TEST_P(RoutesThroughTheController, EveryRouteFixesThePieceWhereItSays)
{
    const Start& start = GetParam();
    const Pace paces[] = {{0, 1, true}, {5, 3, false}, {2, 2, false}};
    const char* names[] = {"quick", "slow", "medium"};
    for (std::size_t p = 0; p < std::size(paces); ++p) {
        Rig rig;
        Prepare(rig, start);
        const opponent::Sight sight = opponent::Look(rig.game, rig.records.options, 0);
        opponent::Planner planner;
        std::vector<Route> routes = planner.Routes(sight, paces[p]);
        if (p == 0) {
            EXPECT_GE(routes.size(), start.routesAtLeast) << start.name;
            EXPECT_LE(routes.size(), start.routesAtMost) << start.name;
        }
        std::set<std::vector<int>> places;
        for (Route& route : routes) {
            places.insert({route.landing.column1, route.landing.row1, route.landing.column2, route.landing.row2});
            ExpectRouteLands(start, route, sight.own, names[p]);
            // The same place with the drop key held while steering.
            planner.Hasten(sight, paces[p], route);
            ExpectRouteLands(start, route, sight.own, names[p]);
        }
        EXPECT_EQ(places.size(), routes.size()) << start.name << ": one route per place";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RoutesThroughTheController,
    ::testing::Values(
        // Every turn of every column from the spawn: 7 × 2 upright, 6 × 2 lying.
        Start{"spawn_on_an_empty_board", ".......", kSpawn, 1, 2, 2, 2, 26, 26},
        // Equal kinds: a turn and its flip are the same place.
        Start{"spawn_equal_kinds", ".......", kSpawn, 3, 3, 2, 2, 13, 13},
        // Both neighbours of the entry column too high to pass: the pair cannot move
        // or turn, only flip by the second blocked turn.
        Start{"spawn_walled_in", R"(
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..)",
              kSpawn, 3, 4, 2, 2, 2, 2},
        // The same with a blocked turn already armed: the next turn flips at once.
        Start{"walled_in_flip_armed", R"(
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..)",
              {96, -32, 96, -64, 0, 0, true}, 3, 4, 2, 2, 2, 2},
        // Neighbours that a turn can climb over.
        Start{"spawn_between_walls_of_ten", R"(
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..
            ..1.2..
            ..2.1..)",
              kSpawn, 3, 4, 2, 2, 3, 26},
        // One tall neighbour: turns kick off it.
        Start{"spawn_beside_a_tall_column", R"(
            ....2..
            ....1..
            ....2..
            ....1..
            ....2..
            ....1..
            ....2..
            ....1..
            ....2..
            1...1..)",
              kSpawn, 3, 4, 2, 2, 6, 26},
        Start{"at_the_left_wall", "1122...", {0, 64, 0, 32, 0, 0, false}, 3, 4, 2, 2, 10, 26},
        Start{"at_the_right_wall_lying", "...4412", {192, 96, 160, 96, 0, 0, false}, 3, 4, 2, 2, 10, 26},
        Start{"upside_down_low", R"(
            .3.....
            .2.3...
            .1.21..)",
              {64, 224, 64, 256, 0, 0, true}, 1, 2, 2, 2, 1, 26},
        // Resting on the stack with the lock count running.
        Start{"touching_down", R"(
            .......
            ..3....
            ..21...)",
              {64, 224, 64, 192, 2, 1, false}, 4, 1, 2, 2, 1, 26},
        // One player at full speed: the piece falls more than a row per tick.
        Start{"one_player_full_speed", R"(
            2......
            1.....3
            12...43)",
              kSpawn, 2, 4, 1, 40, 6, 26},
        Start{"one_player_level_five", ".......", kSpawn, 2, 4, 1, 10, 10, 26},
        Start{"two_players_fast_fall", "1234123", kSpawn, 1, 2, 2, 50, 6, 26},
        Start{"weight", R"(
            .6..3..
            16232.4
            3124413)",
              {96, -32, 96, -64, 0, 0, false}, 10, 0, 2, 2, 7, 7}),
    [](const ::testing::TestParamInfo<Start>& param) { return std::string(param.param.name); });

}  // namespace
