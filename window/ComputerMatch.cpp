/*
 * Plays a whole computer-against-computer match without a window and returns its replay.
 * PlayComputerMatch boots a SimRunner with the request's options set to two players. It seats both
 * strengths and fall speeds and attaches a MatchRecorder whose header callback adds the two
 * strengths. It then ticks until the recorder hands over a replay, the main timer stops, the tick
 * limit passes or the request is cancelled.
 */
#include "window/ComputerMatch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "formats/ScriptFields.h"
#include "opponent/ComputerSeats.h"
#include "runner/SimRunner.h"

namespace {

// A requested speed of 0 falls at 2 and one of 80 at 50.
constexpr std::int32_t kSlowestFall = 2;
constexpr std::int32_t kFastestFall = 50;

// For example, level 0 plays as 1 and level 9 as 4.
int ValidStrength(int level) { return std::clamp(level, 1, 4); }

}  // namespace

MatchRecorder::Replay PlayComputerMatch(const ComputerMatchRequest& request, const MatchRecorder::Describe& describe)
{
    SimRunner runner(opponent::MakeComputerSeats);
    GameOptions options = request.options;
    options.Players = 2;
    // The options are read at start-up, as the window reads its stored ones.
    for (const ScriptOption& option : kScriptOptions)
        runner.SetOption(option.name, std::clamp(option.read(options), option.lowest, option.highest));
    runner.Boot();
    GameManager& game = runner.Form().Game();
    game.board1P.pair.twoPlayerSpeed = std::clamp(request.speeds[0], kSlowestFall, kFastestFall);
    game.board2P.pair.twoPlayerSpeed = std::clamp(request.speeds[1], kSlowestFall, kFastestFall);
    const std::array<int, 2> strengths{ValidStrength(request.strengths[0]), ValidStrength(request.strengths[1])};
    opponent::SeatsOf(*runner.Seats()).Seat(0, strengths[0]);
    opponent::SeatsOf(*runner.Seats()).Seat(1, strengths[1]);

    std::optional<MatchRecorder::Replay> kept;
    MatchRecorder recorder(
        [&describe, &strengths] {
            ReplayHeader header = describe ? describe() : ReplayHeader{};
            header.leftComputer = strengths[0];
            header.opponent = strengths[1];
            return header;
        },
        [&kept](MatchRecorder::Replay replay) { kept = std::move(replay); });
    runner.Form().SetRecorder(&recorder);
    runner.Form().ChooseStart();
    // A tick limit of zero or less falls back to kComputerMatchTickLimit. Ticks are counted from
    // the runner's creation.
    const std::int64_t limit = request.tickLimit > 0 ? request.tickLimit : kComputerMatchTickLimit;
    // A null flag means the request can never be cancelled.
    const auto cancelled = [&request] { return request.cancelled && request.cancelled->load(std::memory_order_relaxed); };
    while (!kept && runner.View().TimerEnabled(Timer::Main) && runner.Ticks() < limit) {
        if (cancelled()) {
            // The recorder is declared after the runner and so is destroyed first. Detaching it
            // leaves the runner no pointer to it.
            runner.Form().SetRecorder(nullptr);
            return {};
        }
        runner.Tick(1, {});
    }
    // If the match stopped without a replay, AbandonMatch runs while the recorder is still
    // attached. If that still hands over none, an empty Replay is returned.
    if (!kept)
        runner.Form().AbandonMatch();
    runner.Form().SetRecorder(nullptr);
    return kept.value_or(MatchRecorder::Replay{});
}

