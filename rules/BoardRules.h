#pragma once

#include <array>

#include "rules/CellGrid.h"

// The weight's landing sequence: one step (0, 1, 2) and one "break sound played"
// flag, shared by both boards.
struct WeightSequence {
    int step = 0;
    bool breakSoundPlayed = false;

    friend bool operator==(const WeightSequence&, const WeightSequence&) = default;
};

// The board rules that need nothing but the cells: gravity, the weight, erasing under
// either rule set, nuisance. The game's boards run them turn by turn; the computer
// player runs them to look ahead.
namespace board_rules {

constexpr int kNoGap = 99;
using Gaps = std::array<int, kColumns + 1>;  // the lowest gap of columns 1 … 7, or kNoGap

bool OnBoard(int column, int row);

// The lowest empty cell below a non-empty one in each column (rows 1 … 12 are looked
// at); true when any column has one.
bool FindGaps(const CellGrid& cells, Gaps& gaps);
// Every column above its lowest gap moves down one row; the top row is emptied.
void FallOneRow(CellGrid& cells, const Gaps& gaps);
// One step of a weight still moving at (column, row): it crushes the cell below it,
// or at the bottom is shown as a weight, then broken, then gone, following the
// sequence both boards share. True when the weight's break sound is due (once a fall).
bool WeightStep(CellGrid& cells, int column, int row, WeightSequence& sequence);
// Lets everything fall until nothing moves (weights included), as the board's turn
// steps would one by one.
void SettleAtOnce(CellGrid& cells);

// The erase searches: they mark what is to be erased and tell whether anything is.
// Lines: three or more equal characters in a row, column or diagonal.
bool FindLines(const CellGrid& cells, CellMarks& marks);
// Groups: four or more equal characters connected side by side or one above the other
// (a search climbs into row 14 only from its start cell, and row 14 is never marked).
bool FindGroups(const CellGrid& cells, CellMarks& marks);
// Nuisance next to an erased character is erased with it.
void MarkNuisance(const CellGrid& cells, CellMarks& marks);
// Empties the marked cells and clears the marks; the number of cells emptied.
int RemoveMarked(CellGrid& cells, CellMarks& marks);

// The nuisance sent for `removed` cells erased in a turn of `chain` passes at an
// attack strength (1 … 5; anything else sends nothing).
int NuisanceFor(int attack, int removed, int chain);

}  // namespace board_rules
