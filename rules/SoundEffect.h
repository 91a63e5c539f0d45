#pragma once

// The game's five sound effects.
enum class SoundEffect { Drop, Erase, Pause, FlyUp, Break };

// How a new effect meets one still playing: it cuts that one off, or it is dropped.
enum class SoundMode { CutOff, OnlyIfSilent };
