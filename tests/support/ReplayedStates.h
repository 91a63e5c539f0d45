#pragma once

#include <sstream>
#include <string>

#include "runner/SimRunner.h"

// The game state in a dump: the dump without the two entries that belong to the run
// rather than to the game, the ticks counted since start-up and the sounds since the
// previous dump.
inline std::string GameStateOf(const std::string& dump)
{
    const std::size_t from = dump.find("\"rng\"");
    const std::size_t to = dump.rfind(",\"sounds\"");
    return from == std::string::npos || to == std::string::npos ? dump : dump.substr(from, to - from);
}

// A game state without the game timers. A match abandoned by a new start ends while
// the restart question holds the timers; the game itself is as before the question.
inline std::string WithoutTimers(std::string state)
{
    for (const char* key : {"\"tmrMain\":", "\"tmrJoystick\":"}) {
        const std::size_t at = state.find(key);
        if (at != std::string::npos)
            state.erase(at, state.find(',', at) + 1 - at);
    }
    return state;
}

// Where two states first differ, with a little of each; empty when they are equal.
inline std::string StateDifference(const std::string& replayed, const std::string& played)
{
    std::size_t at = 0;
    while (at < replayed.size() && at < played.size() && replayed[at] == played[at])
        ++at;
    if (at == replayed.size() && at == played.size())
        return {};
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "replayed …" + replayed.substr(from, 120) + "\nplayed   …" + played.substr(from, 120);
}

// The last dump a runner prints for a script or replay; the runner's complaint instead
// when it refuses the text.
inline std::string LastDump(SimRunner& runner, const std::string& replay)
{
    std::istringstream in(replay);
    std::ostringstream out, errors;
    if (runner.Run(in, out, errors) != 0)
        return "refused: " + errors.str();
    std::string line, last;
    std::istringstream lines(out.str());
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    return last;
}

// The last dump a replay prints when the runner plays it on its own.
inline std::string ReplayedState(const std::string& replay)
{
    SimRunner runner;
    return LastDump(runner, replay);
}
