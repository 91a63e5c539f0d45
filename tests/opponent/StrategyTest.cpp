// How the strongest computer player plays in situations that call for a decision:
// keep a chain or fire it, fire against an attack, dig out nuisance, use a weight.
#include <gtest/gtest.h>

#include "OpponentTestSupport.h"
#include "opponent/ComputerPlayer.h"

namespace {

using namespace opponent_test;
using opponent::Board;
using opponent::Sight;

// A new piece at the top of a board, as the player sees it.
Sight NewPiece(const std::string& own, int kind1, int kind2, opponent::RuleSet rules)
{
    Sight sight;
    sight.rules = rules;
    sight.attack = 3;
    sight.opponentAttack = 3;
    sight.own = BoardFrom(own);
    sight.heights = opponent::PairHeights(sight.own);
    sight.piece = {96, -32, 96, -64, 0, 0, false};
    sight.kind1 = kind1;
    sight.kind2 = kind2;
    sight.nextKind1 = 3;
    sight.nextKind2 = 4;
    sight.steering = true;
    return sight;
}

opponent::TurnResult Played(const Sight& sight)
{
    opponent::ComputerPlayer player(0, opponent::Strength::ForLevel(opponent::kStrongest));
    const opponent::Route route = player.Decide(sight);
    Board board = sight.own;
    return opponent::PlayLanding(board, route.landing, sight.rules);
}

// A chain of two ready on a quiet board: a one in column 2 sets it off.
constexpr const char* kTwoChainReady = R"(
    2......
    1......
    12.....
    122....)";

TEST(Strategy, KeepsASmallChainWhileNothingThreatens)
{
    const Sight quiet = NewPiece(kTwoChainReady, 1, 3, opponent::RuleSet::Groups);
    EXPECT_EQ(Played(quiet).chain, 0);
}

TEST(Strategy, FiresWhenTheOpponentIsAboutTo)
{
    // The same chain of two, on a board with less room left.
    constexpr const char* crowded = R"(
        ...4343
        ...3434
        2..4343
        1..3434
        1244343
        1223434)";
    Sight threatened = NewPiece(crowded, 1, 3, opponent::RuleSet::Groups);
    EXPECT_EQ(Played(threatened).chain, 0) << "nothing threatens yet";

    // The opponent has a chain of four ready that, at attack strength 4, would fill
    // that room.
    threatened.opponentAttack = 4;
    threatened.opponent = BoardFrom(R"(
        .4.....
        .4.....
        .4.....
        .3.....
        .3.....
        .3.....
        .2.....
        .2.....
        .2.....
        41.....
        31.....
        21.....)");
    ASSERT_EQ(opponent::BestTrigger(threatened.opponent, opponent::RuleSet::Groups, 1).chain, 4);
    EXPECT_GE(Played(threatened).chain, 2);
}

TEST(Strategy, FiresToOffsetWaitingNuisanceWhenOffsettingIsOn)
{
    Sight attacked = NewPiece(kTwoChainReady, 1, 3, opponent::RuleSet::Groups);
    attacked.pending = 6;
    EXPECT_EQ(Played(attacked).chain, 0) << "without offsetting the chain would not stop it";
    attacked.offsetting = true;
    EXPECT_GE(Played(attacked).chain, 2);
}

TEST(Strategy, AFullWellFiresWhatItHas)
{
    const Sight full = NewPiece(R"(
        .2...3.
        .34.13.
        231.421
        142.313
        313.124
        241.442
        114.213
        232.341
        121.414)",
                                 2, 4, opponent::RuleSet::Lines);
    EXPECT_GE(Played(full).chain, 1);
}

TEST(Strategy, DigsOutNuisance)
{
    const Sight buried = NewPiece(R"(
        oooo...
        1112...
        oooo...
        2232...
        3343...)",
                                  1, 2, opponent::RuleSet::Lines);
    opponent::ComputerPlayer player(0, opponent::Strength::ForLevel(opponent::kStrongest));
    Board board = buried.own;
    opponent::PlayLanding(board, player.Decide(buried).landing, buried.rules);
    EXPECT_LT(board.Count(cell::Nuisance), buried.own.Count(cell::Nuisance));
}

TEST(Strategy, AWeightCrushesTheColumnThatEndsTheGame)
{
    const Sight weight = NewPiece(R"(
        ...o...
        ...o...
        ...o...
        ..4o2..
        .13o31.
        1432144
        2314213)",
                                  cell::Weight, 0, opponent::RuleSet::Groups);
    opponent::ComputerPlayer player(0, opponent::Strength::ForLevel(opponent::kStrongest));
    EXPECT_EQ(player.Decide(weight).landing.column1, opponent::kEntryColumn);
}

}  // namespace
