#pragma once

#include <cstdint>

// The asynchronous key state by Windows virtual-key code: true when the key is down
// now or was pressed since the previous query of that key.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual bool AsyncKeyState(std::int32_t virtualKey) = 0;
};
