/*
 * Chooses a move for a computer opponent. Consider first turns what it sees and its strength into
 * an Outlook: the removed × chain worth firing now, the nuisance expected, and whether the
 * opponent threatens a large chain. Choose plays each route's landing on a copy of its own board
 * and scores it with FireValue plus BoardValue, which weighs shape, links of equal characters and,
 * in full mode, the best chain one or two added cells could set off (BestTrigger). The best
 * candidates are then scored again, with a look at the next piece when it is known (BestFollowUp),
 * and a dice roll may pick among the top few instead of the best.
 */
#include "opponent/Brain.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rules/GameField.h"

namespace opponent {

namespace {

// A lost board's score; Choose treats anything at or below half of it as lost.
constexpr double kLost = -1.0e9;
constexpr int kCharacterKinds = 4;
// Caps the nuisance BoardValue adds to a board as falling in the next turn.
constexpr int kDropsPerTurn = 21;  // nuisance cells that fall in one turn at most
constexpr int kRowWidth = kColumns;
// Probes place cells only up to this row, one or two above a stack.
constexpr int kHighestProbeRow = 12;
// Passable requires every column crossed to be at most this high.
constexpr int kPassableHeight = 9;  // a new piece passes over columns up to this height

using Labels = std::array<std::uint8_t, (kColumns + 2) * Board::kStride>;

// Groups of equal characters among rows 1 … 13: a label per cell (0 none) and the
// size of each label.
struct Groups {
    // Label per cell index, 0 for no group; size is indexed by label, count is the highest label.
    Labels label{};
    std::array<std::uint8_t, kColumns * kRows + 1> size{};
    int count = 0;

    // Flood fill of four-connected equal characters of kinds 1 to 4 in rows 1 to 13, using members
    // as the queue of cell indices of the group being filled.
    explicit Groups(const Board& board)
    {
        std::array<std::uint8_t, kColumns * kRows> members{};
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= 13; ++row) {
                const int kind = board.At(column, row);
                if (kind < 1 || kind > kCharacterKinds || label[Board::Index(column, row)] != 0)
                    continue;
                const auto id = static_cast<std::uint8_t>(++count);
                std::size_t found = 0;
                members[found++] = static_cast<std::uint8_t>(Board::Index(column, row));
                label[Board::Index(column, row)] = id;
                for (std::size_t next = 0; next < found; ++next) {
                    // The index is taken apart as column = index / kStride and row = index %
                    // kStride, the inverse the code relies on for Board::Index.
                    const int c = members[next] / Board::kStride, r = members[next] % Board::kStride;
                    static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                    for (const auto& step : steps) {
                        const int nc = c + step[0], nr = r + step[1];
                        // Rows outside 1 to 13 are never joined, so groups match the rows the
                        // outer loops scan.
                        if (nr < 1 || nr > 13 || board.At(nc, nr) != kind || label[Board::Index(nc, nr)] != 0)
                            continue;
                        label[Board::Index(nc, nr)] = id;
                        members[found++] = static_cast<std::uint8_t>(Board::Index(nc, nr));
                    }
                }
                size[id] = static_cast<std::uint8_t>(found);
            }
    }

    // Cells of `kind` that a cell at each of `places` would join, the places included.
    template <std::size_t N>
    int Joined(const Board& board, int kind, const std::array<std::pair<int, int>, N>& places) const
    {
        // Each neighbouring group is added once even when several places or sides touch it; total
        // starts at N for the placed cells. Example: one place touching a group of 2 from the side
        // and from below gives 1 + 2 = 3.
        std::array<std::uint8_t, 4 * N> seen{};
        std::size_t seenCount = 0;
        int total = static_cast<int>(N);
        static constexpr int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (const auto& [column, row] : places)
            for (const auto& step : steps) {
                const int c = column + step[0], r = row + step[1];
                if (r < 1 || r > 13 || board.At(c, r) != kind)
                    continue;
                const std::uint8_t id = label[Board::Index(c, r)];
                if (id == 0 || std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seenCount), id) !=
                                   seen.begin() + static_cast<std::ptrdiff_t>(seenCount))
                    continue;
                seen[seenCount++] = id;
                total += size[id];
            }
        return total;
    }
};

// Whether cells of `kind` at the places would complete a line of three.
template <std::size_t N>
bool CompletesLine(const Board& board, int kind, const std::array<std::pair<int, int>, N>& places)
{
    // Treats the places as already holding `kind`, so two stacked probe cells can count toward
    // each other's run.
    const auto at = [&](int c, int r) {
        for (const auto& [column, row] : places)
            if (column == c && row == r)
                return kind;
        return board.At(c, r);
    };
    static constexpr int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    // Counts the run through each place in both senses along four axes. Example: kind at column-1
    // and column+1 of the same row gives run 3, true.
    for (const auto& [column, row] : places)
        for (const auto& direction : directions) {
            int run = 1;
            for (int c = column + direction[0], r = row + direction[1]; at(c, r) == kind;
                 c += direction[0], r += direction[1])
                ++run;
            for (int c = column - direction[0], r = row - direction[1]; at(c, r) == kind;
                 c -= direction[0], r -= direction[1])
                ++run;
            if (run >= 3)
                return true;
        }
    return false;
}

// Nuisance sent per unit of removed × chain at an attack strength.
double NuisancePerPower(int attack)
{
    // Any other attack gives 0, which makes Consider keep the patience-based target.
    switch (attack) {
    case 1: return 0.25;
    case 2: return 1.0 / 3.0;
    case 3: return 0.5;
    case 4: return 1.0;
    case 5: return 1.5;
    default: return 0.0;
    }
}

// Empty visible cells above the stacks: the room a board has left.
int Room(const Board& board)
{
    int room = 0;
    for (int column = 1; column <= kColumns; ++column)
        room += std::max(0, kVisibleRows - board.Height(column));
    return room;
}

int MaxHeight(const Board& board)
{
    int highest = 0;
    for (int column = 1; column <= kColumns; ++column)
        highest = std::max(highest, board.Height(column));
    return highest;
}

// What the player makes of the match before choosing: when a chain is worth firing
// and what is about to fall on it.
struct Outlook {
    RuleSet rules = RuleSet::Lines;
    int attack = 0;
    bool twoPlayers = true;
    bool offsetting = false;
    int pending = 0;
    double target = 40;  // removed × chain of a chain worth firing now
    int probeCells = 0;
    double chainSense = 0.8;
    bool greedy = false;
    // The opponent is about to fire: what the next turns might bring counts less.
    bool threatened = false;
};

Outlook Consider(const Sight& sight, const Strength& strength)
{
    Outlook outlook;
    outlook.rules = sight.rules;
    outlook.attack = sight.attack;
    outlook.twoPlayers = sight.twoPlayers;
    outlook.offsetting = sight.offsetting;
    outlook.pending = sight.pending;
    outlook.probeCells = strength.probeCells;
    outlook.chainSense = strength.chainSense;
    outlook.greedy = strength.greedy;

    // Example for two players: room 40, opponentPending 4, attack 4 (1.0 per power) needs 24, so
    // target is 24 × patience; attack 1 (0.25) would need 96, clamped to 80.
    double target = 60 * strength.patience;
    if (sight.twoPlayers) {
        // Enough to fill most of the opponent's room is enough.
        const double perPower = NuisancePerPower(sight.attack);
        if (perPower > 0) {
            const double needed = std::max(0.0, 0.7 * Room(sight.opponent) - sight.opponentPending);
            target = std::clamp(needed / perPower, 12.0, 80.0) * strength.patience;
        }
        if (strength.watchOpponent) {
            // The rest of a chain the opponent is playing out comes on top of what waits.
            if (sight.opponentResolving) {
                // Plays the opponent's board out on a copy to learn what the running chain will
                // still send.
                Board rest = sight.opponent;
                const TurnResult result = Resolve(rest, sight.rules);
                outlook.pending += GameField::NuisanceFor(sight.opponentAttack, result.removed, result.chain);
            }
            // A chain ready on the opponent's board that would fill the room left (with
            // offsetting: half of it): fire first, while the own chain still can.
            const Trigger threat = BestTrigger(sight.opponent, sight.rules, 1);
            const double threatNuisance = threat.Power() * NuisancePerPower(sight.opponentAttack);
            const double lethal = (sight.offsetting ? 0.5 : 1.0) * Room(sight.own);
            if (threatNuisance >= std::max<double>(kDropsPerTurn, lethal)) {
                target = std::min(target, 12.0);
                outlook.threatened = true;
            }
        }
    } else {
        // Alone the target falls with level: level 5 gives 38, level 16 and above gives 16, before
        // patience.
        target = std::max(16.0, 48.0 - 2.0 * sight.level) * strength.patience;
    }
    // A full well fires what it has.
    const int entry = sight.own.Height(kEntryColumn);
    // Example: entry height 8 gives danger 3 and a factor of 0.4; danger 5 or more hits the 0.15
    // floor.
    const int danger = std::max({entry - 5, MaxHeight(sight.own) - 8, 0});
    target *= std::max(0.15, 1.0 - 0.2 * danger);
    outlook.target = target;
    return outlook;
}

// The worth of the chain a turn fired.
double FireValue(const TurnResult& result, const Outlook& outlook)
{
    // A greedy player values only cells removed. Otherwise, example: removed 8, chain 3 is power
    // 24; with target 20 it scores 48.8, with target 40 only 7.2.
    if (result.chain == 0)
        return 0;
    const double power = static_cast<double>(result.removed) * result.chain;
    if (outlook.greedy)
        return 1000.0 * result.removed;
    if (power >= outlook.target)
        return 1.2 * power + 20;
    return 0.3 * power;
}

// The nuisance still waiting after a turn that sent `sent` cells.
int PendingAfter(const TurnResult& result, const Outlook& outlook)
{
    // Only offsetting between two players lowers what waits by what the turn sends.
    if (!outlook.offsetting || !outlook.twoPlayers)
        return outlook.pending;
    const int sent = GameField::NuisanceFor(outlook.attack, result.removed, result.chain);
    return std::max(0, outlook.pending - sent);
}

// The shape of a board: room at the entry, the way out of it, even columns.
double ShapeValue(const Board& board)
{
    std::array<int, kColumns + 1> height{};
    for (int column = 1; column <= kColumns; ++column)
        height[static_cast<std::size_t>(column)] = board.Height(column);
    // An entry at the visible top loses outright; below that, penalties grow with the square of
    // the entry height over 5 (7 costs 24), 40 per blocked neighbour of the entry, 10 per cell
    // over the visible rows, half the squared height step between columns and 2.5 per nuisance
    // cell.
    const int entry = height[kEntryColumn];
    if (entry >= kVisibleRows)
        return kLost;
    double value = -6.0 * std::pow(std::max(0, entry - 5), 2);
    for (int column : {kEntryColumn - 1, kEntryColumn + 1})
        if (height[static_cast<std::size_t>(column)] > kPassableHeight)
            value -= 40;
    for (int column = 1; column <= kColumns; ++column) {
        const int h = height[static_cast<std::size_t>(column)];
        if (h > kVisibleRows)
            value -= 10.0 * (h - kVisibleRows);
        if (column < kColumns) {
            const int step = h - height[static_cast<std::size_t>(column + 1)];
            value -= 0.5 * step * step;
        }
    }
    value -= 2.5 * board.Count(cell::Nuisance);
    return value;
}

// Equal characters next to each other: material for erasing.
double LinkValue(const Board& board, RuleSet rules)
{
    double value = 0;
    if (rules == RuleSet::Groups) {
        const Groups groups(board);
        for (int id = 1; id <= groups.count; ++id) {
            const int size = groups.size[static_cast<std::size_t>(id)];
            // Pairs and triples gain, singles cost a little; a group of 4 or more scores 0.
            value += size == 2 ? 1.5 : size == 3 ? 3.5 : size == 1 ? -0.3 : 0.0;
        }
        return value;
    }
    static constexpr int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row) {
            const int kind = board.At(column, row);
            if (kind < 1 || kind > kCharacterKinds)
                continue;
            // In line rules each neighbour of the same kind in four directions adds 1, and one
            // across a single empty cell adds 0.4.
            for (const auto& d : directions) {
                const int next = board.At(column + d[0], row + d[1]);
                if (next == kind)
                    value += 1.0;
                else if (next == cell::Empty && board.At(column + 2 * d[0], row + 2 * d[1]) == kind)
                    value += 0.4;
            }
        }
    return value;
}

// The worth of a board at rest, with the nuisance that will fall on it.
double BoardValue(Board board, int pending, const Outlook& outlook, bool full)
{
    // The board is taken by value so the nuisance rows added here touch only this copy.
    if (board.Height(kEntryColumn) >= kVisibleRows)
        return kLost;
    // At most one turn's drops fall: full rows go onto the board, the rest of those drops costs
    // 2.5 each and whatever waits beyond them 0.5 each. Example: pending 27 falls as 21, and the
    // other 6 cost 3.
    const int falling = std::min(pending, kDropsPerTurn);
    AddNuisanceRows(board, falling / kRowWidth);
    double value = -2.5 * (falling % kRowWidth) - 0.5 * (pending - falling);
    const double shape = ShapeValue(board);
    // Half of kLost, still at or below the lost line Choose tests.
    if (shape <= kLost)
        return kLost / 2;
    value += shape;
    if (outlook.greedy)
        return value;
    value += LinkValue(board, outlook.rules);
    // Only full evaluations probe; a two-cell trigger counts 15% less and any trigger half as much
    // under threat.
    if (full && outlook.probeCells > 0) {
        const Trigger trigger = BestTrigger(board, outlook.rules, outlook.probeCells);
        value += outlook.chainSense * (outlook.threatened ? 0.5 : 1.0) * trigger.Power() *
                 (trigger.cells == 2 ? 0.85 : 1.0);
    }
    return value;
}

// A place of the next piece, straight down from the top, if nothing blocks the way.
bool Passable(const Board& board, int from, int to)
{
    // Every column between the entry and the target, both included, must be low enough to pass
    // over.
    for (int column = std::min(from, to); column <= std::max(from, to); ++column)
        if (board.Height(column) > kPassableHeight)
            return false;
    return true;
}

std::vector<Landing> NextLandings(const Board& board, int kind1, int kind2)
{
    std::vector<Landing> landings;
    // A piece with no second kind gets one landing per reachable column.
    if (kind2 == 0) {
        for (int column = 1; column <= kColumns; ++column)
            if (Passable(board, kEntryColumn, column))
                landings.push_back(DropLanding(board, column, 0, 1, kind1, kind2));
        return landings;
    }
    for (int column = 1; column <= kColumns; ++column) {
        if (!Passable(board, kEntryColumn, column))
            continue;
        landings.push_back(DropLanding(board, column, 0, 1, kind1, kind2));
        // Mirrored orientations are skipped when both kinds are equal, since they give the same
        // cells; side-by-side placements also need the next column passable.
        if (kind1 != kind2)
            landings.push_back(DropLanding(board, column, 0, -1, kind1, kind2));
        if (column < kColumns && Passable(board, kEntryColumn, column + 1)) {
            landings.push_back(DropLanding(board, column, 1, 0, kind1, kind2));
            if (kind1 != kind2)
                landings.push_back(DropLanding(board, column + 1, -1, 0, kind1, kind2));
        }
    }
    return landings;
}

// route indexes the caller's routes; quick is fire plus a board value without probing, value the
// final score.
struct Candidate {
    std::size_t route = 0;
    Board board;
    TurnResult result;
    double fire = 0;
    double quick = 0;
    double value = 0;
};

// The best the next piece can make of a board.
double BestFollowUp(const Candidate& first, const Sight& sight, const Strength& strength, const Outlook& outlook)
{
    // Every landing of the next piece is scored quickly, only the best secondWidth (at least one)
    // get a full evaluation, and its fire counts 0.9, or 0.5 under threat.
    struct Second {
        Board board;
        double fire;
        double quick;
    };
    std::vector<Second> seconds;
    for (const Landing& landing : NextLandings(first.board, sight.nextKind1, sight.nextKind2)) {
        Second second{first.board, 0, 0};
        const TurnResult result = PlayLanding(second.board, landing, outlook.rules);
        second.fire = FireValue(result, outlook);
        second.quick = second.fire + BoardValue(second.board, outlook.pending, outlook, false);
        seconds.push_back(second);
    }
    // With no landing for the next piece the first board is valued as it stands.
    if (seconds.empty())
        return BoardValue(first.board, outlook.pending, outlook, true);
    std::sort(seconds.begin(), seconds.end(), [](const Second& a, const Second& b) { return a.quick > b.quick; });
    const std::size_t width = std::min(seconds.size(), static_cast<std::size_t>(std::max(1, strength.secondWidth)));
    double best = kLost;
    for (std::size_t i = 0; i < width; ++i)
        best = std::max(best, (outlook.threatened ? 0.5 : 0.9) * seconds[i].fire +
                                  BoardValue(seconds[i].board, outlook.pending, outlook, true));
    return best;
}

}  // namespace

// For each column the cell above the stack (up to kHighestProbeRow) is tried with every kind,
// alone or as two stacked cells, where it would erase (a group of 4 or more, or a line of 3). Each
// such probe is resolved on a copy. The highest power wins, fewer cells on a tie; cells of zero or
// less returns the default Trigger.
Trigger BestTrigger(const Board& board, RuleSet rules, int cells)
{
    Trigger best;
    if (cells <= 0)
        return best;
    const std::optional<Groups> groups = rules == RuleSet::Groups ? std::optional<Groups>(board) : std::nullopt;
    for (int column = 1; column <= kColumns; ++column) {
        const int row = board.Height(column) + 1;
        if (row > kHighestProbeRow)
            continue;
        for (int kind = 1; kind <= kCharacterKinds; ++kind) {
            const std::array<std::pair<int, int>, 1> one{{{column, row}}};
            const std::array<std::pair<int, int>, 2> two{{{column, row}, {column, row + 1}}};
            int added = 0;
            if (groups ? groups->Joined(board, kind, one) >= 4 : CompletesLine(board, kind, one))
                added = 1;
            else if (cells >= 2 && row + 1 <= kHighestProbeRow &&
                     (groups ? groups->Joined(board, kind, two) >= 4 : CompletesLine(board, kind, two)))
                added = 2;
            if (added == 0)
                continue;
            Board probe = board;
            probe.Set(column, row, kind);
            if (added == 2)
                probe.Set(column, row + 1, kind);
            const TurnResult result = Resolve(probe, rules);
            const Trigger trigger{result.chain, result.removed, added};
            if (trigger.Power() > best.Power() || (trigger.Power() == best.Power() && added < best.cells))
                best = trigger;
        }
    }
    return best;
}

std::size_t Brain::Choose(const Sight& sight, const std::vector<Route>& routes, const Strength& strength, Dice& dice)
{
    // With no choice to make the first route is returned.
    if (routes.size() <= 1)
        return 0;
    const Outlook outlook = Consider(sight, strength);

    std::vector<Candidate> candidates;
    candidates.reserve(routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
        Candidate candidate{i, sight.own, {}, 0, 0, 0};
        candidate.result = PlayLanding(candidate.board, routes[i].landing, outlook.rules);
        candidate.fire = FireValue(candidate.result, outlook);
        candidate.quick =
            candidate.fire + BoardValue(candidate.board, PendingAfter(candidate.result, outlook), outlook, false);
        candidate.value = candidate.quick;
        candidates.push_back(candidate);
    }
    // The quickest route first among equals.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.quick != b.quick)
            return a.quick > b.quick;
        return routes[a.route].keys.size() < routes[b.route].keys.size();
    });

    if (!strength.greedy) {
        // The next piece is known only when no nuisance waits: a turn that drops
        // nuisance skips the piece in the preview.
        const bool next = strength.lookAhead && sight.pending == 0 && sight.nextKind1 != 0;
        const std::size_t width = next ? static_cast<std::size_t>(std::max(1, strength.firstWidth)) : candidates.size();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            Candidate& candidate = candidates[i];
            // Candidates beyond the width lose 1e6 so they sink below those evaluated; lost ones
            // keep their quick score.
            if (i >= width || candidate.quick <= kLost / 2) {
                candidate.value = candidate.quick - (i >= width ? 1.0e6 : 0.0);
                continue;
            }
            const int pending = PendingAfter(candidate.result, outlook);
            candidate.value = candidate.fire + (next ? BestFollowUp(candidate, sight, strength, outlook)
                                                     : BoardValue(candidate.board, pending, outlook, true));
        }
        std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
            if (a.value != b.value)
                return a.value > b.value;
            return routes[a.route].keys.size() < routes[b.route].keys.size();
        });
    }

    std::size_t chosen = 0;
    // When dice.Below(100) falls under slipPercent, one of the first up to four candidates not
    // lost is picked by dice.Below(choices); choices starts at 1, so the best remains possible.
    if (strength.slipPercent > 0 && dice.Below(100) < strength.slipPercent) {
        std::size_t choices = 1;
        while (choices < std::min<std::size_t>(4, candidates.size()) && candidates[choices].value > kLost / 2)
            ++choices;
        chosen = static_cast<std::size_t>(dice.Below(static_cast<int>(choices)));
    }
    return candidates[chosen].route;
}

}  // namespace opponent
