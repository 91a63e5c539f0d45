#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/BoardRules.h"
#include "rules/CellGrid.h"
#include "rules/Labels.h"
#include "rules/MatchEvents.h"
#include "rules/MovingCharacter.h"

struct RuleContext;
struct GameOptions;

// One player's board with its falling pair: the cells at rest, gravity and the weight,
// erasing under the chosen rule set, chains, score, nuisance and game over. Plain data:
// a board can be copied and compared; the rules reach the rest of the match through the
// context each step is handed.
class GameField {
public:
    GameField(int player, SharedRandom& random);

    void Land(RuleContext& context);
    void GravityStep(RuleContext& context);
    void Reset(RuleContext& context);
    void ReceiveNuisance(RuleContext& context, GameField& other);

    // Cell access; outside columns 0 … 7 and rows 0 … 14 a read gives an empty cell
    // and a write is ignored.
    int Cell(int column, int row) const;
    void SetCell(int column, int row, int kind);
    int Mark(int column, int row) const;
    void SetMark(int column, int row, int mark);

    // Empties the marked cells, counting each in `removed`, and clears the marks.
    void RemoveMarkedCells();
    // The last step of the erase countdown: once the board has been shown with the
    // countdown at 1, its marked cells vanish.
    void RemoveErasedCellsIfDue();
    // The board is shown: its picture rebuilt when `force` or when something changed
    // since the last one, then shown; a countdown at 1 then ends (the cells vanish).
    void Show(RuleContext& context, bool force);

    // The visible cells as the board picture shows them now (the marked ones left out
    // in the dark phase of the blinking), and as they are.
    VisibleCells PictureCells() const;
    VisibleCells VisibleCellKinds() const;

    static int NuisanceFor(int attack, int removed, int chain) { return board_rules::NuisanceFor(attack, removed, chain); }

    // The steps of a turn, run by Land and GravityStep.
    void Settle(RuleContext& context);
    bool DetectErase(const GameOptions& options);
    bool FindLines();
    bool FindGroups();
    void MarkNuisance();
    void OffsetNuisance();
    void DropNuisance(RuleContext& context);
    void UpdateHeights();

    friend bool operator==(const GameField&, const GameField&) = default;

    int player;
    MovingCharacter pair;
    CellGrid cells;
    CellMarks marks{};
    board_rules::Gaps gapRow{};
    bool busy = false;
    bool somethingFell = false;
    bool erasedThisTurn = false;
    bool redraw = false;  // the picture is out of date
    bool gameOver = false;
    bool nuisanceDropped = false;
    std::int32_t eraseTimer = 0;
    std::int32_t chain = 0;
    std::int32_t removed = 0;
    std::int32_t turnStartRemoved = 0;
    std::int32_t outgoing = 0;
    std::int32_t pending = 0;
    std::optional<Label> pendingLabel;
    std::int32_t attack = 0;
    std::int32_t weightInterval = 10;
    std::int32_t nextWeightAt = 0;
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::int32_t lastGain = 0;
    LabelValue bonusText;  // the last turn's score, or the rule set's name
    LabelValue chainText;  // the last turn's chain, or nothing
    std::uint16_t wins = 0;

private:
    void EndTurn(RuleContext& context);
    void ShowPending(RuleContext& context);
};
