#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules/GameManager.h"
#include "rules/GameOptions.h"
#include "rules/MatchEvents.h"
#include "formats/ReplayHeader.h"
#include "rules/TickInput.h"
#include "net/Packets.h"

namespace net {

// A 64-bit hash of everything a match holds, for the two sides to compare the states
// they have confirmed: equal matches give equal hashes on any machine.
std::uint64_t MatchHash(const GameManager& match);

// A net match as a session holds it: the game's match, the ticks it has been played
// and whether it is decided. Once decided (its last frame shown) ticks change nothing,
// so a side that runs a few ticks past the end on a guess stays where the match ended.
struct MatchState {
    GameManager match;
    std::uint32_t ticksPlayed = 0;  // ticks up to the end of the match
    bool ended = false;
    int winner = 0;  // once decided: 1 the left board (the host), 2 the right
    friend bool operator==(const MatchState&, const MatchState&) = default;
};

// The game's own match as a net session runs it, with the options the host chose for
// it (they do not change while the session lasts). A tick reads only the key slots the
// match reads at that point, exactly as the window's devices are read, so a replay of
// the confirmed slots plays the same in the runner.
struct MatchGame {
    using State = MatchState;
    using Events = MatchEvents;

    GameOptions options;

    void Tick(State& state, const TickInput& input, Events& events) const;
    // For a tick simulated again: its events are not even collected.
    static Events MutedEvents() { return Events(false); }
    std::uint64_t Hash(const State& state) const;
};

// The options a net match is played by: the host's rules for two players; everything
// else as a fresh program has it.
GameOptions MatchOptions(const MatchSettings& settings);

// The host's settings for a match from its options and fall speeds, every value held
// to what the settings dialog offers (a stored value out of range plays the default).
MatchSettings SettingsFrom(const GameOptions& options, std::int32_t fallSpeed1P, std::int32_t fallSpeed2P,
                           std::uint16_t tickMs, std::uint32_t randomState);

// The wins each board has counted in the matches before on the same connection.
using Wins = std::array<std::uint16_t, 2>;

// The runner lines that bring a freshly started program to the first tick of the net
// match: the options, start-up, the fall speeds, the generator, the wins and the start.
std::string StartingScript(const MatchSettings& settings, Wins wins = {});

// The game and its first state for the host's settings and the wins before: the
// state the starting lines bring a freshly started program to, so a replay starting
// with them starts from the same state.
std::pair<MatchGame, MatchState> MakeMatch(const MatchSettings& settings, Wins wins);
std::pair<MatchGame, MatchState> MakeMatch(const MatchSettings& settings);

// The replay of a net match from the confirmed slots: the header (program and date
// filled in by the caller; players, rules, ending, winner and ticks from the match),
// the starting lines, the ticks up to the end of the match, and the closing dump.
struct NetReplay {
    ReplayHeader header;
    std::string text;
};
NetReplay MatchReplay(const MatchSettings& settings, const std::vector<TickInput>& confirmed,
                      const MatchState& confirmedState, ReplayHeader header, Wins winsBefore = {});

}  // namespace net
