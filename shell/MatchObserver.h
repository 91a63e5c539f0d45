#pragma once

#include <string>

#include "shell/GameRecords.h"
#include "rules/MatchEvents.h"
#include "rules/TickInput.h"

// Who follows the matches the window's logic (MainForm) plays, step by step (the replay
// recorder): a start, a pause, each tick (its input, then the tick), the high-score
// name, the end of a match by game over, and a match abandoned. Each step is given the
// records the match is played on (its options, bindings and state).
class MatchObserver {
public:
    virtual ~MatchObserver() = default;
    virtual void MatchStarting(const GameRecords& records) = 0;
    virtual void Paused() = 0;
    virtual void BeforeTick(const GameRecords& records, const TickInput& input) = 0;
    virtual void NameTyped(const std::string& name) = 0;
    virtual void MatchEnded(const MatchOutcome& outcome) = 0;
    virtual void AfterTick(const GameRecords& records) = 0;
    virtual void Abandon(const GameRecords& records) = 0;
};
