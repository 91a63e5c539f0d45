#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rules/BoardRules.h"
#include "rules/GameField.h"
#include "rules/GameManager.h"
#include "rules/HighScore.h"
#include "rules/MovingCharacter.h"
#include "rules/SharedRandom.h"

// Every field of the match, described once: each part of the match hands each of its
// members to a visitor, `visit(use, member)`, in a fixed order, with what the field is
// to the runner and the replays (`FieldUse`). The hash two net peers compare sees every
// field; the runner's dump of a board prints the dumped ones in this order; a replay
// restores the ones a start keeps, and the recorder writes them down, by the same names.
// A member that is itself described (a board, its pair, the generator, ...) is handed
// over whole; the visitor walks on into it.
//
// Each description is checked against its struct: the structured binding beside it
// names every data member, so a member added to the struct stops the build there until
// it is described (and counted) too; a test holds the counts to the descriptions.

// What a field is besides a part of the hash. `name` is its key in the runner's dump
// and in `restore` lines (stored names: they never change).
struct FieldUse {
    const char* name;
    bool dumped = false;  // printed in the runner's dump (of a board)
    bool kept = false;    // a start keeps it from before: a replay restores it
    std::int64_t lowest = 0, highest = 0;  // the values a `restore` line may give it
};
constexpr std::int64_t kAnyInt32Lowest = INT32_MIN;
constexpr std::int64_t kAnyInt32Highest = INT32_MAX;
// Seen by the hash alone.
constexpr FieldUse Hashed(const char* name) { return {name}; }
// Printed by the dump.
constexpr FieldUse Dumped(const char* name) { return {name, true}; }
// Printed by the dump and restored by a replay, within a range.
constexpr FieldUse DumpedKept(const char* name, std::int64_t lowest, std::int64_t highest)
{
    return {name, true, true, lowest, highest};
}
// Restored by a replay, within a range (printed by the dump's hand-written top level).
constexpr FieldUse Kept(const char* name, std::int64_t lowest, std::int64_t highest)
{
    return {name, false, true, lowest, highest};
}

template <class Self, class Plain>
concept MatchPart = std::same_as<std::remove_const_t<Self>, Plain>;

template <MatchPart<SharedRandom> Self, class Visit>
void DescribeFields(Self& random, Visit&& visit)
{
    visit(Kept("rng", 0, UINT32_MAX), random.state);
}
constexpr std::size_t kSharedRandomFieldCount = 1;
inline void EveryMemberDescribed(SharedRandom& random) { [[maybe_unused]] auto& [state] = random; }

template <MatchPart<WeightSequence> Self, class Visit>
void DescribeFields(Self& weights, Visit&& visit)
{
    visit(Kept("weightStep", 0, 2), weights.step);
    visit(Kept("breakSoundPlayed", 0, 1), weights.breakSoundPlayed);
}
constexpr std::size_t kWeightSequenceFieldCount = 2;
inline void EveryMemberDescribed(WeightSequence& weights)
{
    [[maybe_unused]] auto& [step, breakSoundPlayed] = weights;
}

template <MatchPart<shighScore> Self, class Visit>
void DescribeFields(Self& entry, Visit&& visit)
{
    visit(Hashed("score"), entry.Score);
    visit(Hashed("level"), entry.Level);
    visit(Hashed("name"), entry.Name);
}
constexpr std::size_t kHighScoreFieldCount = 3;
inline void EveryMemberDescribed(shighScore& entry) { [[maybe_unused]] auto& [score, name, level] = entry; }

template <MatchPart<MovingCharacter> Self, class Visit>
void DescribeFields(Self& pair, Visit&& visit)
{
    visit(Dumped("x1"), pair.x1);
    visit(Dumped("y1"), pair.y1);
    visit(Dumped("x2"), pair.x2);
    visit(Dumped("y2"), pair.y2);
    visit(Dumped("kind1"), pair.kind1);
    visit(Dumped("kind2"), pair.kind2);
    // The next piece: two characters 1 … 4, or a weight (10 and 0).
    visit(DumpedKept("nextKind1", 1, 10), pair.nextKind1);
    visit(DumpedKept("nextKind2", 0, 4), pair.nextKind2);
    visit(Dumped("grace"), pair.grace);
    visit(DumpedKept("landings", 0, kAnyInt32Highest), pair.landings);
    visit(DumpedKept("turnArmed", 0, 1), pair.turnArmed);
    visit(DumpedKept("speed1P", 0, kAnyInt32Highest), pair.onePlayerSpeed);
    visit(Dumped("speed2P"), pair.twoPlayerSpeed);
    visit(Dumped("heights"), pair.heights);
    visit(Hashed("c1"), pair.c1);
    visit(Hashed("r1"), pair.r1);
    visit(Hashed("c2"), pair.c2);
    visit(Hashed("r2"), pair.r2);
    visit(Hashed("kindCount"), pair.kindCount);
    visit(Hashed("player"), pair.player);
}
constexpr std::size_t kPairFieldCount = 20;
inline void EveryMemberDescribed(MovingCharacter& pair)
{
    [[maybe_unused]] auto& [player, turnArmed, x1, y1, x2, y2, c1, r1, c2, r2, kind1, kind2, nextKind1, nextKind2,
                            heights, twoPlayerSpeed, onePlayerSpeed, grace, landings, kindCount] = pair;
}

template <MatchPart<GameField> Self, class Visit>
void DescribeFields(Self& board, Visit&& visit)
{
    visit(Dumped("cells"), board.cells);
    visit(Dumped("marks"), board.marks);
    visit(Hashed("pair"), board.pair);  // its fields sit among the board's in the dump
    visit(Dumped("removed"), board.removed);
    visit(Dumped("score"), board.score);
    visit(Dumped("lastGain"), board.lastGain);
    visit(Dumped("chain"), board.chain);
    visit(DumpedKept("turnStartRemoved", kAnyInt32Lowest, kAnyInt32Highest), board.turnStartRemoved);
    visit(Dumped("pending"), board.pending);
    visit(Dumped("outgoing"), board.outgoing);
    visit(DumpedKept("attack", kAnyInt32Lowest, kAnyInt32Highest), board.attack);
    visit(Dumped("eraseTimer"), board.eraseTimer);
    visit(DumpedKept("busy", 0, 1), board.busy);
    visit(Dumped("somethingFell"), board.somethingFell);
    visit(DumpedKept("erasedThisTurn", 0, 1), board.erasedThisTurn);
    visit(DumpedKept("nuisanceDropped", 0, 1), board.nuisanceDropped);
    visit(Dumped("gameOver"), board.gameOver);
    visit(DumpedKept("level", kAnyInt32Lowest, kAnyInt32Highest), board.level);
    visit(DumpedKept("weightInterval", kAnyInt32Lowest, kAnyInt32Highest), board.weightInterval);
    visit(Dumped("nextWeightAt"), board.nextWeightAt);
    visit(DumpedKept("wins", 0, 65535), board.wins);
    visit(Dumped("bonusText"), board.bonusText);
    visit(Dumped("chainText"), board.chainText);
    visit(Hashed("player"), board.player);
    visit(Hashed("gapRow"), board.gapRow);
    visit(Hashed("redraw"), board.redraw);
    visit(Hashed("pendingLabel"), board.pendingLabel);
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
    visit(Hashed("random"), match.random);
    visit(Hashed("weights"), match.weights);
    visit(Hashed("highScores"), match.highScores);
    visit(Hashed("labels"), match.labels);
    visit(Hashed("isStarting"), match.isStarting);
    visit(Hashed("isGameOver"), match.isGameOver);
    visit(Kept("openingCounter", 0, 9), match.openingCounter);
    visit(Hashed("gameOverCounter"), match.gameOverCounter);
    visit(Hashed("board1P"), match.board1P);
    visit(Hashed("board2P"), match.board2P);
}
constexpr std::size_t kMatchFieldCount = 10;
inline void EveryMemberDescribed(GameManager& match)
{
    [[maybe_unused]] auto& [random, weights, highScores, labels, isStarting, isGameOver, board1P, board2P,
                            openingCounter, gameOverCounter] = match;
}

// A part of the match with a description above.
template <class Part>
concept DescribedPart = requires(Part& part) { DescribeFields(part, [](const FieldUse&, const auto&) {}); };

// Calls `each(use, field)` for every field of `part` that a start keeps (all of them
// integers or flags), walking into its described parts in order. The boards are not
// walked into from the match: each board is restored and written down on its own.
template <class Part, class Each>
void ForEachKeptField(Part& part, Each&& each)
{
    DescribeFields(part, [&each](const FieldUse& use, auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, GameField>) {
            return;
        } else if constexpr (DescribedPart<Field>) {
            ForEachKeptField(field, each);
        } else if constexpr (std::is_integral_v<Field>) {
            if (use.kept)
                each(use, field);
        }
    });
}
