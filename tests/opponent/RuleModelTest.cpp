// The computer player's rules model against the game's own board: the same board,
// piece and place must give the same board at rest, chain and nuisance.
#include <gtest/gtest.h>

#include <random>

#include "OpponentTestSupport.h"
#include "opponent/RuleModel.h"

namespace {

using namespace opponent_test;
using opponent::Board;
using opponent::Landing;

struct Outcome {
    Board board;
    int chain = 0;
    int removed = 0;
    int nuisance = 0;
};

constexpr int kAttack = 4;  // nuisance = removed × chain: nothing is rounded away

// The game: the piece rests on its place with its lock count at 1, so the next tick
// fixes it; then the board plays the turn out tick by tick.
Outcome Real(const Board& start, const Landing& landing, int eraseMode)
{
    Rig rig;
    StartPlay(rig, 1, eraseMode);
    GameField& field = rig.game.board1P;
    MovingCharacter& pair = rig.game.board1P.pair;
    field.attack = kAttack;
    PutBoard(field, start);
    pair.kind1 = landing.kind1;
    pair.kind2 = landing.kind2;
    pair.x1 = CellX(landing.column1);
    pair.y1 = CellY(landing.row1);
    pair.x2 = CellX(landing.column2);
    pair.y2 = CellY(landing.row2);
    pair.grace = 1;
    const int removedBefore = field.removed;
    const bool rested = TickUntilSteering(rig);
    EXPECT_TRUE(rested);
    return {ModelOf(field), ChainShown(field), field.removed - removedBefore, field.outgoing};
}

Outcome Modelled(Board board, const Landing& landing, int eraseMode)
{
    const opponent::TurnResult result =
        opponent::PlayLanding(board, landing, opponent::RuleSetFor(static_cast<std::int16_t>(eraseMode)));
    return {board, result.chain, result.removed, GameField::NuisanceFor(kAttack, result.removed, result.chain)};
}

// A random piece on a random place: a pair in one of its four turns, or a weight.
Landing RandomLanding(std::mt19937& random, const Board& board)
{
    std::uniform_int_distribution<int> kind(1, 4), column(1, 7), turn(0, 3), percent(0, 99);
    if (percent(random) < 12)
        return opponent::DropLanding(board, column(random), 0, 1, cell::Weight, 0);
    static constexpr int offsets[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const auto& offset = offsets[turn(random)];
    int pivot = column(random);
    if (pivot + offset[0] < 1 || pivot + offset[0] > 7)
        pivot -= 2 * offset[0];
    return opponent::DropLanding(board, pivot, offset[0], offset[1], kind(random), kind(random));
}

class RulesAgainstTheGame : public ::testing::TestWithParam<int> {};

TEST_P(RulesAgainstTheGame, EveryRandomLandingEndsAsOnTheRealBoard)
{
    const int eraseMode = GetParam();
    std::mt19937 random(1234u + static_cast<unsigned>(eraseMode));
    int chains = 0, weights = 0, deep = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        // Mostly ordinary boards; some reach into the hidden rows, some fill them.
        const bool tall = trial % 4 == 0;
        const Board start = RandomBoard(random, tall ? 9 : 0, tall ? 13 : 8, trial % 3 == 0 ? 20 : 5);
        const Landing landing = RandomLanding(random, start);
        const Outcome real = Real(start, landing, eraseMode);
        const Outcome model = Modelled(start, landing, eraseMode);
        ASSERT_EQ(PictureOf(model.board, 14), PictureOf(real.board, 14))
            << "trial " << trial << "\nstart:\n" << PictureOf(start, 14);
        ASSERT_EQ(model.chain, real.chain) << "trial " << trial;
        ASSERT_EQ(model.removed, real.removed) << "trial " << trial;
        ASSERT_EQ(model.nuisance, real.nuisance) << "trial " << trial;
        chains += real.chain >= 2 ? 1 : 0;
        weights += landing.kind1 == cell::Weight ? 1 : 0;
        deep += landing.row1 > 12 || landing.row2 > 12 ? 1 : 0;
    }
    // The random boards reached what matters: chains, weights, the hidden rows.
    EXPECT_GT(chains, 50);
    EXPECT_GT(weights, 50);
    EXPECT_GT(deep, 20);
}

INSTANTIATE_TEST_SUITE_P(BothRuleSets, RulesAgainstTheGame, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == 0 ? std::string("Lines") : std::string("Groups");
                         });

}  // namespace
