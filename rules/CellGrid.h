#pragma once

#include <array>
#include <cstdint>

// Board geometry: 7 columns (1 … 7 from the left), rows 1 … 14 from the bottom, of
// which 1 … 10 are visible.
constexpr int kColumns = 7;
constexpr int kVisibleRows = 10;
constexpr int kRows = 14;
// Rows above the board: a new pair appears in rows 11 and 12, and incoming nuisance is
// put into rows 11 … 13; row 14 stays empty (each gravity step clears it).
constexpr int kFirstHiddenRow = kVisibleRows + 1;  // 11
constexpr int kTopNuisanceRow = 13;
// The gap search and the horizontal line search look at rows 1 … 12 only.
constexpr int kTopScannedRow = 12;

// A cell's side in pixels: the falling pair's positions are pixels of the board
// picture (224 × 320).
constexpr int kCellSize = 32;

// Cell kinds: empty, the characters 1 … 4, nuisance, and the weight falling (10 … 15),
// at rest or broken at the bottom.
namespace cell {
constexpr int Empty = 0;
constexpr int Nuisance = 6;
constexpr int Weight = 10;
constexpr int BrokenWeight = 11;
// A falling piece of kind 10 … 19 is a weight; on the board a weight still moving is
// 10 … 15.
constexpr bool IsWeight(int kind) { return kind >= 10 && kind <= 19; }
constexpr bool IsMovingWeight(int kind) { return kind >= 10 && kind <= 15; }
// Characters take part in erasing; empty cells and nuisance do not.
constexpr bool TakesPart(int kind) { return kind != Empty && kind != Nuisance; }
}  // namespace cell

// The cells of a board, one byte each: columns 1 … 7 and rows 1 … 14 with an empty
// border around them (columns 0 and 8, rows 0 and 15), so that a step past any edge
// reads an empty cell. The game's boards and the computer player's search both use it.
class CellGrid {
public:
    // Outside the border a read gives an empty cell and a write is ignored.
    int At(int column, int row) const { return Inside(column, row) ? cells_[Index(column, row)] : 0; }
    void Set(int column, int row, int kind)
    {
        if (Inside(column, row))
            cells_[Index(column, row)] = static_cast<std::uint8_t>(kind);
    }
    // Consecutive non-empty cells from row 1 up; 15 for a full column (as the pair sees it).
    int Height(int column) const;
    // Non-empty cells in rows 1 … 14.
    int Filled() const;
    int Count(int kind) const;
    friend bool operator==(const CellGrid&, const CellGrid&) = default;

    static constexpr int kStride = 16;  // rows 0 … 15 of a column
    static constexpr std::size_t Index(int column, int row)
    {
        return static_cast<std::size_t>(column * kStride + row);
    }
    static constexpr bool Inside(int column, int row)
    {
        return column >= 0 && column <= kColumns + 1 && row >= 0 && row < kStride;
    }
    static constexpr std::size_t kSize = (kColumns + 2) * kStride;

private:
    std::array<std::uint8_t, kSize> cells_{};
};

// One mark per cell of a grid (1: to be erased).
using CellMarks = std::array<std::uint8_t, CellGrid::kSize>;
