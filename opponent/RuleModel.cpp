#include "opponent/RuleModel.h"

#include <algorithm>

namespace opponent {

namespace {

constexpr int kNoGap = 99;
constexpr int kWall = 99;

using Marks = std::array<std::uint8_t, (kColumns + 2) * Board::kStride>;

bool OnBoard(int column, int row) { return column >= 1 && column <= kColumns && row >= 1 && row <= kRows; }
bool TakesPart(int kind) { return kind != cell::Empty && kind != cell::Nuisance; }
bool IsWeightCell(int kind) { return kind >= 10 && kind <= 15; }

int HeightAt(const Heights& heights, int column)
{
    return column >= 0 && column <= kColumns + 1 ? heights[static_cast<std::size_t>(column)] : kWall;
}

// ---- Gravity and weights ---------------------------------------------------------

// One look at the board as it is after a landing or a step: the lowest gap of each
// column (only rows 1 … 12 are looked at) and one step of every weight. True while
// something still moves.
bool Scan(Board& board, std::array<int, kColumns + 1>& gap, int& weightStep)
{
    bool busy = false;
    for (int column = 1; column <= kColumns; ++column) {
        gap[static_cast<std::size_t>(column)] = kNoGap;
        int firstEmpty = 0;
        for (int row = 1; row <= 12; ++row) {
            if (board.At(column, row) == cell::Empty) {
                if (firstEmpty == 0)
                    firstEmpty = row;
            } else if (firstEmpty != 0) {
                gap[static_cast<std::size_t>(column)] = firstEmpty;
                busy = true;
                break;
            }
        }
    }
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= 11; ++row) {
            if (!IsWeightCell(board.At(column, row)))
                continue;
            busy = true;
            if (row >= 2) {
                // The weight crushes the cell below it.
                board.Set(column, row - 1, cell::Weight);
                board.Set(column, row, cell::Empty);
                continue;
            }
            // At the bottom: shown as a weight, then broken, then gone.
            board.Set(column, 2, cell::Empty);
            board.Set(column, 1, weightStep == 0 ? cell::Weight : weightStep == 1 ? 11 : cell::Empty);
            weightStep = (weightStep + 1) % 3;
        }
    return busy;
}

// Every column above its lowest gap moves down one row; the top row is emptied.
void GravityStep(Board& board, const std::array<int, kColumns + 1>& gap)
{
    for (int column = 1; column <= kColumns; ++column) {
        const int lowest = gap[static_cast<std::size_t>(column)];
        if (lowest == kNoGap)
            continue;
        for (int row = lowest; row <= 13; ++row)
            board.Set(column, row, board.At(column, row + 1));
    }
    for (int column = 1; column <= kColumns; ++column)
        board.Set(column, kRows, cell::Empty);
}

// Lets everything fall until nothing moves. With no weight and nothing above row 12
// every column simply closes its gaps; otherwise the board's steps are followed one
// by one.
void SettleFully(Board& board)
{
    bool plain = true;
    for (int column = 1; column <= kColumns && plain; ++column) {
        if (board.At(column, 13) != cell::Empty || board.At(column, 14) != cell::Empty)
            plain = false;
        for (int row = 1; row <= 12 && plain; ++row)
            if (IsWeightCell(board.At(column, row)))
                plain = false;
    }
    if (plain) {
        for (int column = 1; column <= kColumns; ++column) {
            int to = 1;
            for (int row = 1; row <= 12; ++row) {
                const int kind = board.At(column, row);
                if (kind == cell::Empty)
                    continue;
                if (to != row) {
                    board.Set(column, to, kind);
                    board.Set(column, row, cell::Empty);
                }
                ++to;
            }
        }
        return;
    }
    std::array<int, kColumns + 1> gap{};
    int weightStep = 0;
    while (Scan(board, gap, weightStep))
        GravityStep(board, gap);
}

// ---- Erasing ----------------------------------------------------------------------

void Mark(Marks& marks, int column, int row) { marks[Board::Index(column, row)] = 1; }

bool FindLines(const Board& board, Marks& marks)
{
    struct Scan {
        int firstColumn, lastColumn, firstRow, lastRow, dc, dr;
    };
    static constexpr Scan scans[] = {
        {1, 5, 1, 12, 1, 0},   // horizontal
        {1, 7, 1, 10, 0, 1},   // vertical
        {1, 5, 3, 10, 1, -1},  // diagonal falling to the right
        {1, 5, 1, 10, 1, 1},   // diagonal rising to the right
    };
    bool found = false;
    for (const Scan& scan : scans)
        for (int column = scan.firstColumn; column <= scan.lastColumn; ++column)
            for (int row = scan.firstRow; row <= scan.lastRow; ++row) {
                const int kind = board.At(column, row);
                if (!TakesPart(kind) || board.At(column + scan.dc, row + scan.dr) != kind ||
                    board.At(column + 2 * scan.dc, row + 2 * scan.dr) != kind)
                    continue;
                int c = column, r = row;
                for (int i = 0; i < 3; ++i, c += scan.dc, r += scan.dr)
                    Mark(marks, c, r);
                for (; OnBoard(c, r) && board.At(c, r) == kind; c += scan.dc, r += scan.dr)
                    Mark(marks, c, r);
                found = true;
            }
    return found;
}

// Groups of four among rows 1 … 13, where the board's search is an ordinary search
// for connected cells: one pass labels every group once.
bool FindGroupsBelowTop(const Board& board, Marks& marks)
{
    Marks seen{};
    std::array<std::uint8_t, kColumns * kRows> members{};
    bool found = false;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= 13; ++row) {
            const int kind = board.At(column, row);
            if (!TakesPart(kind) || seen[Board::Index(column, row)] != 0)
                continue;
            std::size_t count = 0;
            members[count++] = static_cast<std::uint8_t>(Board::Index(column, row));
            seen[Board::Index(column, row)] = 1;
            for (std::size_t next = 0; next < count; ++next) {
                const int at = members[next];
                const int c = at / Board::kStride, r = at % Board::kStride;
                static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                for (const auto& step : steps) {
                    const int nc = c + step[0], nr = r + step[1];
                    if (nr > 13 || !OnBoard(nc, nr) || board.At(nc, nr) != kind || seen[Board::Index(nc, nr)] != 0)
                        continue;
                    seen[Board::Index(nc, nr)] = 1;
                    members[count++] = static_cast<std::uint8_t>(Board::Index(nc, nr));
                }
            }
            if (count >= 4) {
                for (std::size_t i = 0; i < count; ++i)
                    marks[members[i]] = 1;
                found = true;
            }
        }
    return found;
}

// The board's own search, start cell by start cell, for a board with characters in
// the top row: a search may climb into row 14 only from its start cell, and row 14 is
// counted but never marked.
bool FindGroupsFromEveryCell(const Board& board, Marks& marks)
{
    bool found = false;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const int kind = board.At(column, row);
            if (!TakesPart(kind))
                continue;
            Marks visited{};
            visited[Board::Index(column, row)] = 1;
            std::array<std::uint8_t, kColumns * kRows> stack{};
            std::size_t depth = 0;
            int size = 1;
            const auto visit = [&](int c, int r) {
                if (!OnBoard(c, r) || board.At(c, r) != kind || visited[Board::Index(c, r)] != 0)
                    return;
                visited[Board::Index(c, r)] = 1;
                ++size;
                stack[depth++] = static_cast<std::uint8_t>(Board::Index(c, r));
            };
            visit(column + 1, row);
            visit(column, row + 1);
            visit(column - 1, row);
            visit(column, row - 1);
            while (depth > 0) {
                const int at = stack[--depth];
                const int c = at / Board::kStride, r = at % Board::kStride;
                visit(c + 1, r);
                if (r < 13)
                    visit(c, r + 1);
                if (c > 1)
                    visit(c - 1, r);
                if (r > 1)
                    visit(c, r - 1);
            }
            if (size < 4)
                continue;
            for (int c = 1; c <= kColumns; ++c)
                for (int r = 1; r <= 13; ++r)
                    if (visited[Board::Index(c, r)] != 0)
                        Mark(marks, c, r);
            found = true;
        }
    return found;
}

bool FindGroups(const Board& board, Marks& marks)
{
    for (int column = 1; column <= kColumns; ++column)
        if (TakesPart(board.At(column, kRows)))
            return FindGroupsFromEveryCell(board, marks);
    return FindGroupsBelowTop(board, marks);
}

// Nuisance next to an erased character is erased with it.
void MarkNuisance(const Board& board, Marks& marks)
{
    static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            if (marks[Board::Index(column, row)] != 1 || board.At(column, row) == cell::Nuisance)
                continue;
            for (const auto& step : steps) {
                const int c = column + step[0], r = row + step[1];
                if (OnBoard(c, r) && board.At(c, r) == cell::Nuisance)
                    Mark(marks, c, r);
            }
        }
}

int RemoveMarked(Board& board, const Marks& marks)
{
    int removed = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (marks[Board::Index(column, row)] != 0) {
                board.Set(column, row, cell::Empty);
                ++removed;
            }
    return removed;
}

}  // namespace

int Board::Height(int column) const
{
    int height = 0;
    while (height < kRows && At(column, height + 1) != cell::Empty)
        ++height;
    return height == kRows ? kRows + 1 : height;
}

int Board::Filled() const
{
    int filled = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            filled += At(column, row) != cell::Empty ? 1 : 0;
    return filled;
}

int Board::Count(int kind) const
{
    int count = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            count += At(column, row) == kind ? 1 : 0;
    return count;
}

Heights PairHeights(const Board& board)
{
    Heights heights{};
    heights.front() = heights.back() = kWall;
    for (int column = 1; column <= kColumns; ++column)
        heights[static_cast<std::size_t>(column)] = board.Height(column);
    return heights;
}

void LiftOntoStacks(const Heights& heights, int& column1, int& row1, int& column2, int& row2)
{
    const int h1 = HeightAt(heights, column1);
    const int h2 = HeightAt(heights, column2);
    if (h1 < row1 && h2 < row2)
        return;
    if (column1 == column2) {
        const bool firstIsLower = row1 <= row2;
        (firstIsLower ? row1 : row2) = h1 + 1;
        (firstIsLower ? row2 : row1) = h1 + 2;
    } else {
        row1 = row2 = std::max(h1, h2) + 1;
    }
}

Landing DropLanding(const Board& board, int column, int dx, int dy, int kind1, int kind2)
{
    Landing landing{column, 0, kind1, column + dx, 0, kind2};
    if (dx == 0) {
        const int base = board.Height(column) + 1;
        landing.row1 = dy > 0 ? base : base + 1;
        landing.row2 = dy > 0 ? base + 1 : base;
    } else {
        landing.row1 = landing.row2 = std::max(board.Height(column), board.Height(column + dx)) + 1;
    }
    return landing;
}

TurnResult PlayLanding(Board& board, const Landing& landing, RuleSet rules)
{
    if (OnBoard(landing.column1, landing.row1))
        board.Set(landing.column1, landing.row1, landing.kind1);
    if (OnBoard(landing.column2, landing.row2))
        board.Set(landing.column2, landing.row2, landing.kind2);
    return Resolve(board, rules);
}

TurnResult Resolve(Board& board, RuleSet rules)
{
    TurnResult result;
    SettleFully(board);
    for (;;) {
        Marks marks{};
        const bool found = rules == RuleSet::Lines ? FindLines(board, marks) : FindGroups(board, marks);
        if (!found)
            return result;
        MarkNuisance(board, marks);
        ++result.chain;
        result.removed += RemoveMarked(board, marks);
        // The step after the countdown moves nothing but empties the top row.
        for (int column = 1; column <= kColumns; ++column)
            board.Set(column, kRows, cell::Empty);
        SettleFully(board);
    }
}

void AddNuisanceRows(Board& board, int rows)
{
    for (int column = 1; column <= kColumns; ++column) {
        const int top = std::min(board.Height(column), 13);
        for (int row = top + 1; row <= std::min(top + rows, 13); ++row)
            board.Set(column, row, cell::Nuisance);
    }
}

}  // namespace opponent
