#pragma once

#include "core/KeyBindings.h"
#include "core/GameOptions.h"
#include "core/HighScore.h"
#include "core/SharedRandom.h"

class SystemAdapter;
class SoundEffects;
class GameShell;

// The weight's landing sequence: one step (0, 1, 2) and one "break sound played"
// flag, shared by both boards.
struct WeightSequence {
    int step = 0;
    bool breakSoundPlayed = false;
};

// The records that live for the whole run.
struct GameRecords {
    GameOptions options;
    KeyBindings keys;
    HighScoreTables highScores = DefaultHighScoreTables();
    SharedRandom random;
    WeightSequence weights;
};

// Everything the game rules reach: the records, the presentation, the sound and the
// main window. The players' input is not among them: each tick is handed the input
// read for it.
struct GameContext {
    GameRecords& records;
    SystemAdapter& adapter;
    SoundEffects& sound;
    GameShell& shell;

    GameOptions& options() const { return records.options; }
};
