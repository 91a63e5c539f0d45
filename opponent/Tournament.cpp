/*
 * Runs computer players against each other, or one alone, in a simulated game and gathers their
 * results. Prepare sets the options and boots a SimRunner; each match seats the strengths, presses
 * start and ticks until the main timer stops or the tick limit is reached. After every tick
 * ChainWatch reads the boards' chain counters. PlaySeries swaps seats on odd matches, so records
 * follow the contestant and not the board.
 */
#include "opponent/Tournament.h"

#include <algorithm>

#include "app/sim/SimRunner.h"

namespace opponent {

namespace {

// Follows the chains of both boards tick by tick: a chain is counted when its turn
// ends (the board's chain count drops back).
class ChainWatch {
public:
    void Look(const GameManager& game, std::array<Record*, 2> records)
    {
        const int chains[2] = {game.board1P.chain, game.board2P.chain};
        for (std::size_t p = 0; p < 2; ++p) {
            // A chain ends when the count falls below the last one seen, e.g. counts 1, 2, 3, 0
            // record one chain of 3 links; a null record skips that side.
            if (chains[p] < last_[p] && last_[p] > 0 && records[p] != nullptr) {
                ++records[p]->chains;
                records[p]->links += last_[p];
                records[p]->largestChain = std::max(records[p]->largestChain, last_[p]);
            }
            last_[p] = chains[p];
        }
    }
    // Called before each match so a count left from the previous match is not taken for a chain
    // ending.
    void Reset() { last_ = {0, 0}; }

private:
    std::array<int, 2> last_{};
};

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
    if (text == "greedy") {
        contestant = {"greedy", Strength::Greedy()};
        return true;
    }
    // Only a single digit 1 … 4 names a level; other text returns false and leaves contestant as
    // it was.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
        contestant = {"level " + text, Strength::ForLevel(text[0] - '0')};
        return true;
    }
    return false;
}

SeriesResult PlaySeries(const Contestant& first, const Contestant& second, const MatchRules& rules)
{
    SeriesResult result;
    SimRunner runner;
    Prepare(runner, rules, 2);
    GameManager& game = runner.Form().Game();
    ChainWatch watch;
    for (int match = 0; match < rules.matches; ++match) {
        // On odd matches the second contestant takes board 1, and sides maps each board back to
        // its contestant's record.
        const bool swapped = match % 2 == 1;
        runner.Seats().Seat(0, swapped ? second.strength : first.strength);
        runner.Seats().Seat(1, swapped ? first.strength : second.strength);
        std::array<Record*, 2> sides{&result.records[swapped ? 1 : 0], &result.records[swapped ? 0 : 1]};
        // Win counters are compared before and after the match: the board whose counter moved wins
        // (board 1 checked first), and neither moving, e.g. when the tick limit runs out, counts
        // as a draw.
        const int wins[2] = {game.board1P.wins, game.board2P.wins};
        const std::int64_t startTicks = runner.Ticks();
        watch.Reset();
        runner.Form().mnuStartClick();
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
    SoloResult result;
    SimRunner runner;
    Prepare(runner, rules, 1);
    GameManager& game = runner.Form().Game();
    runner.Seats().Seat(0, player.strength);
    ChainWatch watch;
    Record chains;
    for (int match = 0; match < rules.matches; ++match) {
        const std::int64_t startTicks = runner.Ticks();
        watch.Reset();
        runner.Form().mnuStartClick();
        int level = 1;
        std::int64_t score = 0;
        while (runner.View().TimerEnabled(Timer::Main) && runner.Ticks() - startTicks < rules.tickLimit) {
            runner.Tick(1, {});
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
    // The chains of every game share one record, and only its largest chain is reported.
    result.largestChain = chains.largestChain;
    return result;
}

}  // namespace opponent
