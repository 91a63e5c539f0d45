// Speed of the computer player: the whole decision for a new piece (every reachable
// place with its keys, the choice, the keys made quicker) on positions taken from
// matches of the strongest level against itself, in both rule sets. Besides the mean
// of Google Benchmark, the median and the slowest decision are reported as counters,
// in wall-clock and in processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "runner/SimRunner.h"
#include "opponent/ComputerSeats.h"
#include "opponent/ComputerPlayer.h"
#include "opponent/Sight.h"

namespace {

using opponent::Sight;

bool AtSpawn(const opponent::PieceState& piece)
{
    return piece.x1 == 96 && piece.x2 == 96 && piece.y1 == -32 && piece.y2 == -64 && piece.grace == 0;
}

// The positions both players meet when a new piece comes in, over a few matches.
std::vector<Sight> Positions(int eraseMode, std::size_t wanted)
{
    std::vector<Sight> positions;
    SimRunner runner(opponent::MakeComputerSeats);
    runner.SetOption("EraseMode", eraseMode);
    runner.Boot();
    runner.SetComputer(0, opponent::kStrongest);
    runner.SetComputer(1, opponent::kStrongest);
    GameManager& game = runner.Form().Game();
    while (positions.size() < wanted) {
        if (!runner.View().TimerEnabled(Timer::Main))
            runner.Form().ChooseStart();
        runner.Tick(1, {});
        if (game.isStarting || game.isGameOver)
            continue;
        for (int player = 0; player < 2; ++player) {
            const Sight sight = opponent::Look(game, runner.Form().Records().options, player);
            if (sight.steering && AtSpawn(sight.piece))
                positions.push_back(sight);
        }
    }
    return positions;
}

void DecideStrongest(benchmark::State& state)
{
    static const std::vector<Sight> positions = [] {
        std::vector<Sight> both = Positions(0, 300);
        const std::vector<Sight> groups = Positions(1, 300);
        both.insert(both.end(), groups.begin(), groups.end());
        return both;
    }();
    opponent::ComputerPlayer player(0, opponent::Strength::ForLevel(opponent::kStrongest));
    std::vector<double> wall, processor;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t startClock = std::clock();
        benchmark::DoNotOptimize(player.Decide(positions[next]));
        processor.push_back(1000.0 * static_cast<double>(std::clock() - startClock) / CLOCKS_PER_SEC);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        next = (next + 1) % positions.size();
    }
    // Wall-clock times include waiting for a core on a busy machine; processor times
    // do not.
    for (auto* times : {&wall, &processor})
        std::sort(times->begin(), times->end());
    if (!wall.empty()) {
        state.counters["median_ms"] = wall[wall.size() / 2];
        state.counters["max_ms"] = wall.back();
        state.counters["cpu_median_ms"] = processor[processor.size() / 2];
        state.counters["cpu_max_ms"] = processor.back();
    }
}
// Every position at least once.
BENCHMARK(DecideStrongest)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
