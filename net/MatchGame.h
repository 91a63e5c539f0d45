#pragma once

#include <cstdint>

#include "core/GameManager.h"
#include "core/GameOptions.h"
#include "core/MatchEvents.h"
#include "core/TickInput.h"

namespace net {

// A 64-bit hash of everything a match holds, for the two sides to compare the states
// they have confirmed: equal matches give equal hashes on any machine.
std::uint64_t MatchHash(const GameManager& match);

// The game's own match as a net session runs it, with the options the host chose for
// it (they do not change while the session lasts).
struct MatchGame {
    using State = GameManager;
    using Events = MatchEvents;

    GameOptions options;

    void Tick(State& state, const TickInput& input, Events& events) const { state.Tick(options, input, events); }
    std::uint64_t Hash(const State& state) const { return MatchHash(state); }
};

}  // namespace net
