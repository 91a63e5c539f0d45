#pragma once

#include <cstdint>

#include "rules/KeySlots.h"

// The input one tick of play applies: for each of the twelve key slots, whether its
// action is requested (its key held or pressed, or its joystick input hit). A plain
// value: the devices produce it, a replay stores it, the controller consumes it.
struct TickInput {
    std::uint16_t requested = 0;  // bit n = slot n

    static constexpr std::uint16_t kAllSlots = (1u << kKeySlots) - 1;

    bool Requested(int slot) const { return slot >= 0 && slot < kKeySlots && (requested >> slot & 1u) != 0; }
    void Request(int slot)
    {
        if (slot >= 0 && slot < kKeySlots)
            requested = static_cast<std::uint16_t>(requested | 1u << slot);
    }
    friend bool operator==(const TickInput&, const TickInput&) = default;
};

// What the next tick will read: whether it is a tick of play that polls the devices at
// all (not a frame of the opening or of the ending), and the slots its players read
// (a player whose board is flashing or settling reads none).
struct InputNeeds {
    bool polls = false;
    std::uint16_t slotsRead = 0;
};
