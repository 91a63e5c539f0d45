#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>

#include "rules/BoardRules.h"
#include "rules/GameField.h"
#include "rules/GameManager.h"
#include "rules/HighScore.h"
#include "rules/MovingCharacter.h"
#include "rules/SharedRandom.h"

// Every field of the match, described once: each part of the match hands each of its
// members, by name, to a visitor, `visit(name, member)`, in a fixed order. Whatever must
// see the whole match (the hash two net peers compare) walks it through these
// descriptions instead of listing the members again. A member that is itself described
// (a board, its pair, the generator, ...) is handed over whole; the visitor walks on.
//
// Each description is checked against its struct: the structured binding beside it
// names every data member, so a member added to the struct stops the build there until
// it is described (and counted) too; a test holds the counts to the descriptions.

template <class Self, class Plain>
concept MatchPart = std::same_as<std::remove_const_t<Self>, Plain>;

template <MatchPart<SharedRandom> Self, class Visit>
void DescribeFields(Self& random, Visit&& visit)
{
    visit("state", random.state);
}
constexpr std::size_t kSharedRandomFieldCount = 1;
inline void EveryMemberDescribed(SharedRandom& random) { [[maybe_unused]] auto& [state] = random; }

template <MatchPart<WeightSequence> Self, class Visit>
void DescribeFields(Self& weights, Visit&& visit)
{
    visit("step", weights.step);
    visit("breakSoundPlayed", weights.breakSoundPlayed);
}
constexpr std::size_t kWeightSequenceFieldCount = 2;
inline void EveryMemberDescribed(WeightSequence& weights)
{
    [[maybe_unused]] auto& [step, breakSoundPlayed] = weights;
}

template <MatchPart<shighScore> Self, class Visit>
void DescribeFields(Self& entry, Visit&& visit)
{
    visit("score", entry.Score);
    visit("level", entry.Level);
    visit("name", entry.Name);
}
constexpr std::size_t kHighScoreFieldCount = 3;
inline void EveryMemberDescribed(shighScore& entry) { [[maybe_unused]] auto& [score, name, level] = entry; }

template <MatchPart<MovingCharacter> Self, class Visit>
void DescribeFields(Self& pair, Visit&& visit)
{
    visit("x1", pair.x1);
    visit("y1", pair.y1);
    visit("x2", pair.x2);
    visit("y2", pair.y2);
    visit("c1", pair.c1);
    visit("r1", pair.r1);
    visit("c2", pair.c2);
    visit("r2", pair.r2);
    visit("kind1", pair.kind1);
    visit("kind2", pair.kind2);
    visit("nextKind1", pair.nextKind1);
    visit("nextKind2", pair.nextKind2);
    visit("speed2P", pair.speed2P);
    visit("speed1P", pair.speed1P);
    visit("grace", pair.grace);
    visit("landings", pair.landings);
    visit("kindCount", pair.kindCount);
    visit("player", pair.player);
    visit("turnArmed", pair.turnArmed);
    visit("heights", pair.heights);
}
constexpr std::size_t kPairFieldCount = 20;
inline void EveryMemberDescribed(MovingCharacter& pair)
{
    [[maybe_unused]] auto& [player, turnArmed, x1, y1, x2, y2, c1, r1, c2, r2, kind1, kind2, nextKind1, nextKind2,
                            heights, speed2P, speed1P, grace, landings, kindCount] = pair;
}

template <MatchPart<GameField> Self, class Visit>
void DescribeFields(Self& board, Visit&& visit)
{
    visit("player", board.player);
    visit("pair", board.pair);
    visit("cells", board.cells);
    visit("marks", board.marks);
    visit("gapRow", board.gapRow);
    visit("busy", board.busy);
    visit("somethingFell", board.somethingFell);
    visit("erasedThisTurn", board.erasedThisTurn);
    visit("redraw", board.redraw);
    visit("gameOver", board.gameOver);
    visit("nuisanceDropped", board.nuisanceDropped);
    visit("pendingLabel", board.pendingLabel);
    visit("eraseTimer", board.eraseTimer);
    visit("chain", board.chain);
    visit("removed", board.removed);
    visit("turnStartRemoved", board.turnStartRemoved);
    visit("outgoing", board.outgoing);
    visit("pending", board.pending);
    visit("attack", board.attack);
    visit("weightInterval", board.weightInterval);
    visit("nextWeightAt", board.nextWeightAt);
    visit("level", board.level);
    visit("score", board.score);
    visit("lastGain", board.lastGain);
    visit("bonusText", board.bonusText);
    visit("chainText", board.chainText);
    visit("wins", board.wins);
}
constexpr std::size_t kBoardFieldCount = 27;
inline void EveryMemberDescribed(GameField& board)
{
    [[maybe_unused]] auto& [player, pair, cells, marks, gapRow, busy, somethingFell, erasedThisTurn, redraw, gameOver,
                            nuisanceDropped, eraseTimer, chain, removed, turnStartRemoved, outgoing, pending,
                            pendingLabel, attack, weightInterval, nextWeightAt, level, score, lastGain, bonusText,
                            chainText, wins] = board;
}

template <MatchPart<GameManager> Self, class Visit>
void DescribeFields(Self& match, Visit&& visit)
{
    visit("random", match.random);
    visit("weights", match.weights);
    visit("highScores", match.highScores);
    visit("labels", match.labels);
    visit("isStarting", match.isStarting);
    visit("isGameOver", match.isGameOver);
    visit("openingCounter", match.openingCounter);
    visit("gameOverCounter", match.gameOverCounter);
    visit("board1P", match.board1P);
    visit("board2P", match.board2P);
}
constexpr std::size_t kMatchFieldCount = 10;
inline void EveryMemberDescribed(GameManager& match)
{
    [[maybe_unused]] auto& [random, weights, highScores, labels, isStarting, isGameOver, board1P, board2P,
                            openingCounter, gameOverCounter] = match;
}

// A part of the match with a description above.
template <class Part>
concept DescribedPart = requires(Part& part) { DescribeFields(part, [](const char*, const auto&) {}); };
