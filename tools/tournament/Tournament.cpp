/*
 * Runs computer-against-computer series and one-player games through a SimRunner built with
 * computer seats, and adds up what happened into Record, SeriesResult and SoloResult. Prepare sets
 * the options and boots the runner once per series or solo run. Each match then seats the
 * strengths, calls ChooseStart and ticks until the main timer is switched off or the tick limit
 * passes. After every tick a ChainWatch is shown the game and turns the boards' chain counters
 * into chain statistics per contestant. ParseContestant turns a command-line name into the
 * strength these functions seat.
 */
#include "tools/tournament/Tournament.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "runner/SimRunner.h"
#include "opponent/ComputerSeats.h"

namespace opponent {

namespace {

// Follows the chains of both boards tick by tick: a chain is counted when its turn
// ends (the board's chain count drops back).
class ChainWatch {
public:
    // A drop of a board's chain below the value it had on the previous tick, from a positive
    // value, means a turn of last_[p] links has ended. For example, 1, 2, 3 and then 0 adds one
    // chain and three links, and raises largestChain to at least 3. A null record skips the
    // counting, but last_ is still updated.
    void Look(const GameManager& game, std::array<Record*, 2> records)
    {
        const int chains[2] = {game.board1P.chain, game.board2P.chain};
        for (std::size_t p = 0; p < 2; ++p) {
            if (chains[p] < last_[p] && last_[p] > 0 && records[p] != nullptr) {
                ++records[p]->chains;
                records[p]->links += last_[p];
                records[p]->largestChain = std::max(records[p]->largestChain, last_[p]);
            }
            last_[p] = chains[p];
        }
    }
    // Called before each match, so that a chain still standing at the end of the previous match is
    // not counted as ending in the new one.
    void Reset() { last_ = {0, 0}; }

private:
    std::array<int, 2> last_{};
};

// The options go in before Boot. Offsetting reaches the runner as 0 or 1 under the name isSousai.
void Prepare(SimRunner& runner, const MatchRules& rules, int players)
{
    runner.SetOption("Players", players);
    runner.SetOption("EraseMode", rules.eraseMode);
    runner.SetOption("isSousai", rules.offsetting ? 1 : 0);
    runner.Boot();
}

}  // namespace

bool ParseContestant(const std::string& text, Contestant& contestant)
{
    // Without a colon, find gives npos and substr takes the whole text, so "3" alone is the base
    // "3".
    const std::size_t colon = text.find(':');
    const std::string base = text.substr(0, colon);
    if (base == "greedy")
        contestant = {"greedy", Strength::Greedy()};
    else if (base.size() == 1 && base[0] >= '1' && base[0] <= '4')
        contestant = {"level " + base, Strength::ForLevel(base[0] - '0')};
    else
        return false;
    if (colon == std::string::npos)
        return true;
    // Settings changed for trying them out: "4:patience=1.5,first=12".
    contestant.name = text;
    std::istringstream settings(text.substr(colon + 1));
    // An empty settings part ("4:") runs no loop and passes. An empty setting between two commas
    // has no '=' and fails the whole parse.
    for (std::string setting; std::getline(settings, setting, ',');) {
        const std::size_t equals = setting.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = setting.substr(0, equals);
        double value = 0;
        try {
            // stod throws on text with no number in front or on a value out of range, and either
            // case becomes false.
            value = std::stod(setting.substr(equals + 1));
        } catch (const std::exception&) {
            return false;
        }
        // Integer settings are cut from the double, so "first=12.9" gives 12. watch and ahead are
        // on for any value other than 0.
        Strength& s = contestant.strength;
        if (key == "patience")
            s.patience = value;
        else if (key == "sense")
            s.chainSense = value;
        else if (key == "first")
            s.firstWidth = static_cast<int>(value);
        else if (key == "second")
            s.secondWidth = static_cast<int>(value);
        else if (key == "probe")
            s.probeCells = static_cast<int>(value);
        else if (key == "slip")
            s.slipPercent = static_cast<int>(value);
        else if (key == "watch")
            s.watchOpponent = value != 0;
        else if (key == "ahead")
            s.lookAhead = value != 0;
        else
            return false;
    }
    return true;
}

// One runner serves the whole series. In odd matches the seats are swapped, and sides maps each
// board to its contestant's record, so the records stay in the order given. In match 1, board 0
// plays second and sides[0] is &records[1].
SeriesResult PlaySeries(const Contestant& first, const Contestant& second, const MatchRules& rules)
{
    SeriesResult result;
    SimRunner runner(opponent::MakeComputerSeats);
    Prepare(runner, rules, 2);
    GameManager& game = runner.Form().Game();
    ChainWatch watch;
    for (int match = 0; match < rules.matches; ++match) {
        const bool swapped = match % 2 == 1;
        opponent::SeatsOf(*runner.Seats()).Seat(0, swapped ? second.strength : first.strength);
        opponent::SeatsOf(*runner.Seats()).Seat(1, swapped ? first.strength : second.strength);
        std::array<Record*, 2> sides{&result.records[swapped ? 1 : 0], &result.records[swapped ? 0 : 1]};
        // The win counters are kept from before the match. The board whose counter grew won, and
        // if neither grew, as when the tick limit stops the match, it counts as a draw.
        const int wins[2] = {game.board1P.wins, game.board2P.wins};
        const std::int64_t startTicks = runner.Ticks();
        watch.Reset();
        runner.Form().ChooseStart();
        while (runner.View().TimerEnabled(Timer::Main) && runner.Ticks() - startTicks < rules.tickLimit) {
            runner.Tick(1, {});
            watch.Look(game, sides);
        }
        result.ticks += runner.Ticks() - startTicks;
        ++result.matches;
        if (game.board1P.wins != wins[0])
            ++sides[0]->wins;
        else if (game.board2P.wins != wins[1])
            ++sides[1]->wins;
        else
            ++result.draws;
    }
    return result;
}

SoloResult PlaySolo(const Contestant& player, const MatchRules& rules)
{
    // level starts at 1 and score at 0, so a game that ends before any tick is captured records
    // those values. The chains of all games gather in one Record, and only its largestChain is
    // reported.
    SoloResult result;
    SimRunner runner(opponent::MakeComputerSeats);
    Prepare(runner, rules, 1);
    GameManager& game = runner.Form().Game();
    opponent::SeatsOf(*runner.Seats()).Seat(0, player.strength);
    ChainWatch watch;
    Record chains;
    for (int match = 0; match < rules.matches; ++match) {
        const std::int64_t startTicks = runner.Ticks();
        watch.Reset();
        runner.Form().ChooseStart();
        int level = 1;
        std::int64_t score = 0;
        while (runner.View().TimerEnabled(Timer::Main) && runner.Ticks() - startTicks < rules.tickLimit) {
            runner.Tick(1, {});
            // With the second record null, only the first board's chains are counted.
            watch.Look(game, {&chains, nullptr});
            // The end of the match resets the board: keep what it showed before.
            if (runner.View().TimerEnabled(Timer::Main) && !game.isStarting) {
                level = game.board1P.level;
                score = game.board1P.score;
            }
        }
        ++result.games;
        result.ticks += runner.Ticks() - startTicks;
        result.levels += level;
        result.scores += score;
        result.bestLevel = std::max(result.bestLevel, level);
        result.bestScore = std::max(result.bestScore, score);
    }
    result.largestChain = chains.largestChain;
    return result;
}

}  // namespace opponent
