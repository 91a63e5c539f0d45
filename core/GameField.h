#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Labels.h"

struct GameContext;
class MovingCharacter;

// Board geometry: 7 columns (1 … 7 from the left), rows 1 … 14 from the bottom, of
// which 1 … 10 are visible. Storage keeps an empty border column 0 and row 0.
constexpr int kColumns = 7;
constexpr int kVisibleRows = 10;
constexpr int kRows = 14;
constexpr int kNoGap = 99;
// Rows above the board: a new pair appears in rows 11 and 12, and incoming nuisance is
// put into rows 11 … 13; row 14 stays empty (each gravity step clears it).
constexpr int kFirstHiddenRow = kVisibleRows + 1;  // 11
constexpr int kTopNuisanceRow = 13;
// The gap search and the horizontal line search look at rows 1 … 12 only.
constexpr int kTopScannedRow = 12;

// Cell kinds.
namespace cell {
constexpr int Empty = 0;
constexpr int Nuisance = 6;
constexpr int Weight = 10;
constexpr int BrokenWeight = 11;
}  // namespace cell

// One player's board: the cells at rest, gravity and the weight, erasing under the
// chosen rule set, chains, score, nuisance and game over.
class GameField {
public:
    GameField(GameContext& context, int player, MovingCharacter& pair);

    void Land();
    void GravityStep();
    void Reset();
    void ReceiveNuisance(GameField& other);

    // Cell access; outside columns 0 … 7 and rows 0 … 14 a read gives an empty cell
    // and a write is ignored.
    int Cell(int column, int row) const;
    void SetCell(int column, int row, int kind);
    int Mark(int column, int row) const;
    void SetMark(int column, int row, int mark);

    // Empties the marked cells, counting each in `removed`, and clears the marks.
    void RemoveMarkedCells();
    // The last step of the erase countdown: once the board has been shown with the
    // countdown at 1, its marked cells vanish. Called after each drawing of the board.
    void RemoveErasedCellsIfDue();

    static int NuisanceFor(int attack, int removed, int chain);

    // The steps of a turn, run by Land and GravityStep.
    void Settle();
    bool DetectErase();
    bool FindLines();
    bool FindGroups();
    void MarkNuisance();
    void WeightStep(int column, int row);
    void OffsetNuisance();
    void DropNuisance();
    void UpdateHeights();

    int player;
    MovingCharacter& pair;
    std::array<std::array<std::int32_t, kRows + 1>, kColumns + 1> cells{};
    std::array<std::array<std::int32_t, kRows + 1>, kColumns + 1> marks{};
    std::array<std::array<std::uint8_t, kRows + 1>, kColumns + 1> visited{};
    std::int32_t groupSize = 0;
    std::array<std::int32_t, kColumns + 1> gapRow{};
    bool busy = false;
    bool somethingFell = false;
    bool erasedThisTurn = false;
    bool redraw = false;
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
    std::string bonusText;
    std::string chainText;
    std::uint16_t wins = 0;

private:
    void EndTurn();
    void FloodFill(int column, int row, int kind);
    void ShowPending();
    bool TakesPart(int column, int row) const;
    const char* RuleText() const;

    GameContext& context_;
};
