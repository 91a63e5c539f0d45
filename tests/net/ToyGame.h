#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/SharedRandom.h"
#include "rules/TickInput.h"

// A small deterministic two-player game standing in for the real match: each player
// walks left and right and scores from the shared generator, so the two players' draws
// interleave and any wrong input anywhere changes everything after it.
struct ToyGame {
    struct State {
        std::array<int, 2> position{};
        std::array<std::uint32_t, 2> score{};
        SharedRandom random;
        std::uint32_t ticks = 0;

        friend bool operator==(const State& a, const State& b)
        {
            return a.position == b.position && a.score == b.score && a.random.state == b.random.state &&
                   a.ticks == b.ticks;
        }
    };

    // A tick's sounds: which player scored, in order.
    struct Events {
        std::vector<int> scored;
    };

    void Tick(State& state, const TickInput& input, Events& events) const
    {
        for (int player = 0; player < 2; ++player) {
            const unsigned slots = (input.requested >> (6 * player)) & 0x3Fu;
            if (slots & 1u)
                --state.position[player];
            if (slots & 2u)
                ++state.position[player];
            if (slots & 4u) {
                state.score[player] += static_cast<std::uint32_t>(state.random.Next() % 7 + state.position[player] * 3);
                events.scored.push_back(player);
            }
        }
        state.random.Next();
        ++state.ticks;
    }

    std::uint64_t Hash(const State& state) const
    {
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](std::uint64_t value) {
            hash ^= value;
            hash *= 1099511628211ull;
        };
        for (int player = 0; player < 2; ++player) {
            mix(static_cast<std::uint32_t>(state.position[player]));
            mix(state.score[player]);
        }
        mix(state.random.state);
        mix(state.ticks);
        return hash;
    }
};

// A player's keys as a function of the tick: held for a few ticks, then changed, as a
// person plays (so a guess of "the same as before" is often right and sometimes wrong).
inline std::uint8_t ToyPlayerSlots(std::uint64_t seed, std::uint32_t tick)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + (tick / 5) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return static_cast<std::uint8_t>(x & 0x3F);
}

// The match played offline from recorded input: what both sides must end at.
inline ToyGame::State ReplayToy(const std::vector<TickInput>& inputs)
{
    ToyGame game;
    ToyGame::State state;
    for (const TickInput& input : inputs) {
        ToyGame::Events ignored;
        game.Tick(state, input, ignored);
    }
    return state;
}
