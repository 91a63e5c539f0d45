#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "rules/GameOptions.h"
#include "formats/ReplayHeader.h"
#include "rules/TickInput.h"


#include "shell/MatchObserver.h"
// Writes down every match played through a MainForm as a replay: a runner script that
// brings a freshly started program into the state the match started from and then
// plays the match's ticks, with the input each tick applied, its pauses, option
// changes and high-score name, and ends with a dump of the final state.
//
// The main window's logic calls it at each of these steps. A match ends with its game
// over, or is abandoned by a new start, a change of the number of players or the end
// of the program; either way the finished replay goes to the sink, unless the match
// was left before its first tick.
class MatchRecorder final : public MatchObserver {
public:
    struct Replay {
        ReplayHeader header;
        std::string text;  // the whole file, header first
    };
    // Fills in what only the program knows of a match that starts: its version, the
    // date and who plays the right board.
    using Describe = std::function<ReplayHeader()>;
    using Sink = std::function<void(Replay replay)>;

    MatchRecorder(Describe describe, Sink sink);

    bool Recording() const { return recording_; }

    void MatchStarting(const GameRecords& records) override;
    void Paused() override;
    void BeforeTick(const GameRecords& records, const TickInput& input) override;
    void NameTyped(const std::string& name) override;
    void MatchEnded(const MatchOutcome& outcome) override;
    void AfterTick(const GameRecords& records) override;
    void Abandon(const GameRecords& records) override;

private:
    void WriteStartingState(const GameRecords& records);
    void WriteChangedOptions(const GameRecords& records);
    void FlushTicks();
    void Finish(const GameRecords& records);

    Describe describe_;
    Sink sink_;
    bool recording_ = false;
    ReplayHeader header_;
    std::string body_;
    // The options and fall speeds as the replay has set them so far.
    GameOptions options_;
    std::array<std::int32_t, 2> speeds_{};
    // Ticks not yet written: `pending_` ticks that all applied `pendingInput_`.
    TickInput pendingInput_;
    std::int64_t pending_ = 0;
    TickInput tickInput_;
    std::optional<MatchOutcome> outcome_;
};
