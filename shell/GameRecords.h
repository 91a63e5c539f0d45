#pragma once

#include "rules/GameManager.h"
#include "rules/GameOptions.h"
#include "shell/KeyBindings.h"

// The records that live for the whole run: the options and key bindings the player
// chose, and the match (with the high-score tables and the shared generator).
struct GameRecords {
    GameOptions options;
    KeyBindings keys;
    GameManager match;
};
