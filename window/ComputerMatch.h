#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "rules/GameOptions.h"
#include "shell/MatchRecorder.h"

// A two-player match in which the computer plays both boards, played through without a
// window and written down as a replay, to be watched afterwards.
struct ComputerMatchRequest {
    // The rules it is played by (two players whatever the options say) and each board's
    // fall speed (2 … 50).
    GameOptions options;
    std::array<std::int32_t, 2> speeds{2, 2};
    // The computer's strength on the left and the right board, 1 … 4.
    std::array<int, 2> strengths{1, 1};
    // The strongest players can go on for a very long time: a match still running after
    // this many ticks is left there (the replay ends as an abandoned match does).
    std::int64_t tickLimit = 0;
    // Set from another thread: the match stops being played and nothing is written.
    const std::atomic<bool>* cancelled = nullptr;
};

// Ten minutes at the game's 150 ms a tick.
constexpr std::int64_t kComputerMatchTickLimit = 4000;

// Plays the match from a freshly started game; `describe` fills in what only the program
// knows (its version, the date). The replay's header names both strengths; an empty
// replay when it was cancelled. Any thread.
MatchRecorder::Replay PlayComputerMatch(const ComputerMatchRequest& request, const MatchRecorder::Describe& describe);

