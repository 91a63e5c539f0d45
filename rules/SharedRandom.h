#pragma once

#include <cstdint>

// The one pseudo-random source of the program. Both players draw from it, so the
// pieces dealt depend on the order of the draws, and every run deals the same
// sequence for the same play. It starts at 1 and is never reseeded.
class SharedRandom {
public:
    // Next value 0 … 32767.
    int Next()
    {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }

    friend bool operator==(const SharedRandom&, const SharedRandom&) = default;

    std::uint32_t state = 1;
};
