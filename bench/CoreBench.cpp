// Speed of the rules: one controller tick of a two-player match, and the two erase
// searches on a full board.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/MatchRecorder.h"
#include "runner/SimRunner.h"
#include "rules/GameField.h"
#include "rules/GameManager.h"
#include "rules/MatchEvents.h"
#include "net/MatchGame.h"
#include "net/RollbackSession.h"

namespace {

// Random key slots for each tick, both players pressing now and then.
std::vector<std::vector<int>> RandomInput(std::size_t ticks)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> slot(0, 11), count(0, 2);
    std::vector<std::vector<int>> input(ticks);
    for (auto& slots : input)
        for (int n = count(random); n > 0; --n)
            slots.push_back(slot(random));
    return input;
}

void BM_TwoPlayerTick(benchmark::State& state)
{
    SimRunner runner;
    runner.Boot();
    runner.Form().ChooseStart();
    const auto input = RandomInput(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        if (!runner.View().TimerEnabled(Timer::Main))
            runner.Form().ChooseStart();  // a new match once one has ended
        runner.Tick(1, input[i++ & 4095]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoPlayerTick);

// The same tick with every match written down as a replay (what the window does); each
// finished replay's text is counted, so that writing it is measured too.
void BM_TwoPlayerTickRecorded(benchmark::State& state)
{
    SimRunner runner;
    runner.Boot();
    std::size_t replayBytes = 0;
    MatchRecorder recorder([] { return ReplayHeader{}; },
                           [&replayBytes](MatchRecorder::Replay replay) { replayBytes += replay.text.size(); });
    runner.Form().SetRecorder(&recorder);
    runner.Form().ChooseStart();
    const auto input = RandomInput(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        if (!runner.View().TimerEnabled(Timer::Main))
            runner.Form().ChooseStart();
        runner.Tick(1, input[i++ & 4095]);
    }
    benchmark::DoNotOptimize(replayBytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoPlayerTickRecorded);

// Checking a replay before watching it: the whole file through the runner. The replay
// is a long two-player match of random keys, restarted whenever one ends.
void BM_CheckReplay(benchmark::State& state)
{
    std::string text;
    {
        SimRunner runner;
        runner.Boot();
        MatchRecorder recorder([] { return ReplayHeader{}; },
                               [&text](MatchRecorder::Replay replay) {
                                   if (replay.text.size() > text.size())
                                       text = replay.text;
                               });
        runner.Form().SetRecorder(&recorder);
        runner.Form().ChooseStart();
        const auto input = RandomInput(4096);
        for (std::size_t i = 0; i < 4096; ++i) {
            if (!runner.View().TimerEnabled(Timer::Main))
                runner.Form().ChooseStart();
            runner.Tick(1, input[i]);
        }
        runner.Form().AbandonMatch();
    }
    for (auto _ : state) {
        SimRunner check;
        std::istringstream in(text);
        std::ostringstream out, errors;
        benchmark::DoNotOptimize(check.Run(in, out, errors));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CheckReplay);

// A match in the middle of play: two random players 300 ticks after the start, with
// cells on both boards, texts on the labels and a high-score table.
GameManager MatchInPlay(const GameOptions& options)
{
    GameManager game;
    MatchEvents events(false);
    game.BeginMatch(options, events);
    const auto input = RandomInput(300);
    for (const auto& slots : input) {
        TickInput tick;
        for (int slot : slots)
            tick.Request(slot);
        game.Tick(options, tick, events);
    }
    return game;
}

// A snapshot: the whole match copied.
void BM_MatchSnapshot(benchmark::State& state)
{
    const GameOptions options;
    const GameManager game = MatchInPlay(options);
    for (auto _ : state) {
        GameManager snapshot = game;
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_MatchSnapshot);

// Going back to a snapshot: the match assigned from it.
void BM_MatchRestore(benchmark::State& state)
{
    const GameOptions options;
    const GameManager snapshot = MatchInPlay(options);
    GameManager game = snapshot;
    for (auto _ : state) {
        game = snapshot;
        benchmark::DoNotOptimize(game);
    }
}
BENCHMARK(BM_MatchRestore);

// What a rollback costs: back to a snapshot of a net match, then ten ticks simulated
// again as the session simulates them (muted, through the net match's tick).
void BM_TenTicksAgain(benchmark::State& state)
{
    const auto [game, start] = net::MakeMatch(net::MatchSettings{});
    net::MatchState snapshot = start;
    snapshot.match = MatchInPlay(game.options);
    const auto input = RandomInput(10);
    std::vector<TickInput> ticks(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        for (int slot : input[i])
            ticks[i].Request(slot);
    net::MatchState again = snapshot;
    for (auto _ : state) {
        again = snapshot;
        for (const TickInput& tick : ticks)
            net::SimulateAgain(game, again, tick);
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(BM_TenTicksAgain);

// A full board without anything to erase under either rule, so the search runs
// through every start cell.
struct FullBoard {
    SimRunner runner;
    GameField* board;
    FullBoard()
    {
        runner.Boot();
        board = &runner.Form().Game().board1P;
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= 13; ++row)
                board->SetCell(column, row, 1 + (column + 2 * row) % 4);
    }
};

void BM_FindLinesFullBoard(benchmark::State& state)
{
    FullBoard full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.board->FindLines());
}
BENCHMARK(BM_FindLinesFullBoard);

void BM_FindGroupsFullBoard(benchmark::State& state)
{
    FullBoard full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.board->FindGroups());
}
BENCHMARK(BM_FindGroupsFullBoard);

}  // namespace

BENCHMARK_MAIN();
