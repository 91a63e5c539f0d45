/*
 * Holds the rules of a falling-cell board kept in a CellGrid whose rows count upward from 1 at the
 * bottom. Matches are found as lines of three or more (FindLines) or connected groups of four or
 * more (FindGroups), and both write 1 into a caller's CellMarks. MarkNuisance then widens the
 * marks to touching nuisance cells, and RemoveMarked empties and counts every marked cell and
 * clears the marks for the next search. FindGaps and FallOneRow drop columns one row per step
 * while WeightStep advances weights, and SettleAtOnce repeats these until nothing moves.
 * NuisanceFor turns a removal count and chain into an amount of nuisance.
 */
#include "rules/BoardRules.h"

#include <algorithm>
#include <cstdint>

// Counts filled cells from row 1 up to the first empty one, so nothing above a gap counts. Filled
// rows 1, 2 and 4 give 2. A column full through kRows gives kRows + 1, so kRows itself is never
// returned.
int CellGrid::Height(int column) const
{
    int height = 0;
    while (height < kRows && At(column, height + 1) != cell::Empty)
        ++height;
    return height == kRows ? kRows + 1 : height;
}

int CellGrid::Filled() const
{
    int filled = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            filled += At(column, row) != cell::Empty ? 1 : 0;
    return filled;
}

// Includes every row through kRows, the top one as well.
int CellGrid::Count(int kind) const
{
    int count = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            count += At(column, row) == kind ? 1 : 0;
    return count;
}

namespace board_rules {

namespace {

// Counters are 32-bit and wrap like the machine's registers instead of overflowing.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Marks are only ever set to 1, and MarkNuisance and RemoveMarked test for exactly 1, so marking a
// cell twice changes nothing.
void Mark(CellMarks& marks, int column, int row) { marks[CellGrid::Index(column, row)] = 1; }

// Groups among rows 1 … 13, where the search is an ordinary search for connected
// cells: one pass finds every group once.
bool FindGroupsBelowTop(const CellGrid& cells, CellMarks& marks)
{
    // seen is shared by all start cells, so a cell joins only one group. members is a
    // breadth-first queue of board indexes: next reads it while count appends.
    CellMarks seen{};
    std::array<std::uint8_t, kColumns * kRows> members{};
    bool found = false;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kTopNuisanceRow; ++row) {
            const int kind = cells.At(column, row);
            if (!cell::TakesPart(kind) || seen[CellGrid::Index(column, row)] != 0)
                continue;
            std::size_t count = 0;
            members[count++] = static_cast<std::uint8_t>(CellGrid::Index(column, row));
            seen[CellGrid::Index(column, row)] = 1;
            for (std::size_t next = 0; next < count; ++next) {
                const int at = members[next];
                // The division and remainder undo Index, which therefore packs a cell as column *
                // kStride + row.
                const int c = at / CellGrid::kStride, r = at % CellGrid::kStride;
                static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                for (const auto& step : steps) {
                    const int nc = c + step[0], nr = r + step[1];
                    // Neighbours above kTopNuisanceRow are never joined, and OnBoard rejects the
                    // columns and row just outside the board.
                    if (nr > kTopNuisanceRow || !OnBoard(nc, nr) || cells.At(nc, nr) != kind ||
                        seen[CellGrid::Index(nc, nr)] != 0)
                        continue;
                    seen[CellGrid::Index(nc, nr)] = 1;
                    members[count++] = static_cast<std::uint8_t>(CellGrid::Index(nc, nr));
                }
            }
            // A group smaller than four stays unmarked, but its cells remain in seen and are not
            // searched again from another start.
            if (count >= 4) {
                for (std::size_t i = 0; i < count; ++i)
                    marks[members[i]] = 1;
                found = true;
            }
        }
    return found;
}

// The search start cell by start cell, for a board with characters in the top row: a
// search may climb into row 14 only from its start cell, and row 14 is counted but
// never marked.
bool FindGroupsFromEveryCell(const CellGrid& cells, CellMarks& marks)
{
    bool found = false;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const int kind = cells.At(column, row);
            if (!cell::TakesPart(kind))
                continue;
            // visited is fresh for each start cell, so a group is searched once from each of its
            // cells and its marks are rewritten each time.
            CellMarks visited{};
            visited[CellGrid::Index(column, row)] = 1;
            std::array<std::uint8_t, kColumns * kRows> stack{};
            std::size_t depth = 0;
            int size = 1;
            const auto visit = [&](int c, int r) {
                if (!OnBoard(c, r) || cells.At(c, r) != kind || visited[CellGrid::Index(c, r)] != 0)
                    return;
                visited[CellGrid::Index(c, r)] = 1;
                ++size;
                stack[depth++] = static_cast<std::uint8_t>(CellGrid::Index(c, r));
            };
            visit(column + 1, row);
            visit(column, row + 1);
            visit(column - 1, row);
            visit(column, row - 1);
            // Cells taken from the stack never step upward from kTopNuisanceRow, so row kRows is
            // entered from below only as the start cell's upper neighbour.
            while (depth > 0) {
                const int at = stack[--depth];
                const int c = at / CellGrid::kStride, r = at % CellGrid::kStride;
                visit(c + 1, r);
                if (r < kTopNuisanceRow)
                    visit(c, r + 1);
                if (c > 1)
                    visit(c - 1, r);
                if (r > 1)
                    visit(c, r - 1);
            }
            // size also counts cells in row kRows. Three cells in row kTopNuisanceRow plus one
            // above the start give 4, and only the three lower cells are marked, because the
            // marking loop stops at kTopNuisanceRow.
            if (size < 4)
                continue;
            for (int c = 1; c <= kColumns; ++c)
                for (int r = 1; r <= kTopNuisanceRow; ++r)
                    if (visited[CellGrid::Index(c, r)] != 0)
                        Mark(marks, c, r);
            found = true;
        }
    return found;
}

}  // namespace

bool OnBoard(int column, int row) { return column >= 1 && column <= kColumns && row >= 1 && row <= kRows; }

// For each column, finds the lowest empty cell that has a filled cell above it within
// kTopScannedRow, or kNoGap. Row 1 filled, rows 2 and 3 empty and row 4 filled give gap 2. Every
// column's entry is rewritten, so gaps needs no clearing first.
bool FindGaps(const CellGrid& cells, Gaps& gaps)
{
    bool any = false;
    for (int column = 1; column <= kColumns; ++column) {
        int& gap = gaps[static_cast<std::size_t>(column)];
        gap = kNoGap;
        int firstEmpty = 0;
        for (int row = 1; row <= kTopScannedRow; ++row) {
            if (cells.At(column, row) == cell::Empty) {
                if (firstEmpty == 0)
                    firstEmpty = row;
            } else if (firstEmpty != 0) {
                gap = firstEmpty;
                any = true;
                break;
            }
        }
    }
    return any;
}

// A column with a gap has every cell from the gap upward copied down one row. Afterwards row kRows
// is emptied in every column.
void FallOneRow(CellGrid& cells, const Gaps& gaps)
{
    for (int column = 1; column <= kColumns; ++column) {
        const int gap = gaps[static_cast<std::size_t>(column)];
        if (gap == kNoGap)
            continue;
        for (int row = gap; row < kRows; ++row)
            cells.Set(column, row, cells.At(column, row + 1));
    }
    for (int column = 1; column <= kColumns; ++column)
        cells.Set(column, kRows, cell::Empty);
}

// A weight at row 2 or above moves down one row over whatever was below. On the floor it goes
// Weight, then BrokenWeight, then Empty over three calls, and the last of these resets the
// sequence. The result is true only on the first call after breakSoundPlayed was false.
bool WeightStep(CellGrid& cells, int column, int row, WeightSequence& sequence)
{
    const bool breakSound = !sequence.breakSoundPlayed;
    sequence.breakSoundPlayed = true;
    if (row >= 2) {
        // The cell below is crushed; it does not count as removed.
        cells.Set(column, row - 1, cell::Weight);
        cells.Set(column, row, cell::Empty);
        return breakSound;
    }
    cells.Set(column, 2, cell::Empty);
    switch (sequence.step) {
    case 0:
        cells.Set(column, 1, cell::Weight);
        sequence.step = 1;
        break;
    case 1:
        cells.Set(column, 1, cell::BrokenWeight);
        sequence.step = 2;
        break;
    default:
        cells.Set(column, 1, cell::Empty);
        sequence.step = 0;
        sequence.breakSoundPlayed = false;
        break;
    }
    return breakSound;
}

void SettleAtOnce(CellGrid& cells)
{
    // With no weight and nothing above row 12 every column simply closes its gaps;
    // otherwise the steps are followed one by one.
    bool plain = true;
    for (int column = 1; column <= kColumns && plain; ++column) {
        if (cells.At(column, kTopNuisanceRow) != cell::Empty || cells.At(column, kRows) != cell::Empty)
            plain = false;
        for (int row = 1; row <= kTopScannedRow && plain; ++row)
            if (cell::IsMovingWeight(cells.At(column, row)))
                plain = false;
    }
    if (plain) {
        for (int column = 1; column <= kColumns; ++column) {
            // to is the next free row from the bottom. Row 1 holding A, row 2 empty and row 3
            // holding B leave B in row 2 and row 3 empty.
            int to = 1;
            for (int row = 1; row <= kTopScannedRow; ++row) {
                const int kind = cells.At(column, row);
                if (kind == cell::Empty)
                    continue;
                if (to != row) {
                    cells.Set(column, to, kind);
                    cells.Set(column, row, cell::Empty);
                }
                ++to;
            }
        }
        return;
    }
    Gaps gaps{};
    // A single WeightSequence serves every weight on the board, so the sound flag and the floor
    // step are shared among them.
    WeightSequence weights;
    // Each pass takes the gaps before the weights move, steps every moving weight once, and then
    // drops the gapped columns. Rows are scanned upward while a weight moves down, so a weight is
    // not met twice in one pass. The loop stops on a pass with neither gaps nor weights.
    for (;;) {
        bool busy = FindGaps(cells, gaps);
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kFirstHiddenRow; ++row)
                if (cell::IsMovingWeight(cells.At(column, row))) {
                    WeightStep(cells, column, row, weights);
                    busy = true;
                }
        if (!busy)
            return;
        FallOneRow(cells, gaps);
    }
}

bool FindLines(const CellGrid& cells, CellMarks& marks)
{
    struct Scan {
        int firstColumn, lastColumn, firstRow, lastRow, dc, dr;
    };
    static constexpr Scan scans[] = {
        {1, 5, 1, kTopScannedRow, 1, 0},  // horizontal
        {1, 7, 1, kVisibleRows, 0, 1},    // vertical
        {1, 5, 3, kVisibleRows, 1, -1},   // diagonal falling to the right
        {1, 5, 1, kVisibleRows, 1, 1},    // diagonal rising to the right
    };
    bool found = false;
    for (const Scan& scan : scans)
        for (int column = scan.firstColumn; column <= scan.lastColumn; ++column)
            for (int row = scan.firstRow; row <= scan.lastRow; ++row) {
                const int kind = cells.At(column, row);
                // A start needs the same kind at its next two steps, so a run shorter than three
                // is never marked.
                if (!cell::TakesPart(kind) || cells.At(column + scan.dc, row + scan.dr) != kind ||
                    cells.At(column + 2 * scan.dc, row + 2 * scan.dr) != kind)
                    continue;
                int c = column, r = row;
                for (int i = 0; i < 3; ++i, c += scan.dc, r += scan.dr)
                    Mark(marks, c, r);
                // The run is extended past its third cell for as long as the kind continues,
                // stopping at the board's edge. A run of four is found again from its second cell,
                // which marks the same cells twice.
                for (; OnBoard(c, r) && cells.At(c, r) == kind; c += scan.dc, r += scan.dr)
                    Mark(marks, c, r);
                found = true;
            }
    return found;
}

// A taking-part cell in row kRows sends the search to the slower per-cell method. Otherwise the
// one-pass search is enough.
bool FindGroups(const CellGrid& cells, CellMarks& marks)
{
    for (int column = 1; column <= kColumns; ++column)
        if (cell::TakesPart(cells.At(column, kRows)))
            return FindGroupsFromEveryCell(cells, marks);
    return FindGroupsBelowTop(cells, marks);
}

// Only a marked cell that is not nuisance spreads marks to its four neighbours, so marks never
// pass from one nuisance cell on to the next.
void MarkNuisance(const CellGrid& cells, CellMarks& marks)
{
    static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            if (marks[CellGrid::Index(column, row)] != 1 || cells.At(column, row) == cell::Nuisance)
                continue;
            for (const auto& step : steps) {
                const int c = column + step[0], r = row + step[1];
                if (OnBoard(c, r) && cells.At(c, r) == cell::Nuisance)
                    Mark(marks, c, r);
            }
        }
}

int RemoveMarked(CellGrid& cells, CellMarks& marks)
{
    int removed = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (marks[CellGrid::Index(column, row)] == 1) {
                cells.Set(column, row, cell::Empty);
                ++removed;
            }
    // Clearing the marks here lets the next search start from an empty CellMarks.
    marks.fill(0);
    return removed;
}

int NuisanceFor(int attack, int removed, int chain)
{
    // The product is formed in 64 bits so it cannot overflow before Wrap keeps its low 32 bits.
    // With removed 8 and chain 3, n is 24, and attacks 1 to 5 give 6, 8, 12, 24 and 36; any other
    // attack gives 0.
    const std::int64_t n = std::int64_t{removed} * chain;
    switch (attack) {
    case 1: return Wrap(n / 4);
    case 2: return Wrap(n / 3);
    case 3: return Wrap(n / 2);
    case 4: return Wrap(n);
    case 5: return Wrap((3 * n) / 2);
    default: return 0;
    }
}

}  // namespace board_rules
