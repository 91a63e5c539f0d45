#pragma once

#include <array>
#include <cstdint>

#include "formats/IniFile.h"

struct GameRecords;
struct KeyBindings;

// Section names below the settings key.
constexpr const char* kSection = "Vozerore2";
constexpr const char* kHighScoreSection1 = "Vozerore2\\HighScore1";
constexpr const char* kHighScoreSection2 = "Vozerore2\\HighScore2";
constexpr const char* kKeySection = "Vozerore2\\key";
constexpr const char* kJoySection = "Vozerore2\\Joy";

// Fills the options, the high-score tables and the key and joystick bindings from
// the stored settings, with a default for every value that is missing or unreadable.
// A 16-bit option keeps the low 16 bits of the number stored. Values the game's
// dialogs never produce are kept and behave as the rules say, except those that
// would pick no mode or index outside a table (a number of players other than 1 and
// 2, an item interval outside 0 … 3): they take their defaults.
void LoadSettings(IniFile& settings, GameRecords& records);

// Writes the options, the high-score tables and the joystick half of the bindings.
void SaveSettings(IniFile& settings, const GameRecords& records);

// The keyboard half, written by the controls dialog's OK: the twelve chosen rows
// (-1 = none) and the two template choices.
void SaveKeyboardBindings(IniFile& settings, const std::array<std::int32_t, 12>& keyItems,
                          std::int32_t template1P, std::int32_t template2P);

// The zoom factor of the main window's client area ("Zoom" among the options):
// kSmallestZoom … kLargestZoom, or 0 when none is stored or the stored text is not
// one of them. Kept apart from the options: it is written only once it was stored
// or chosen, since its default depends on the screen.
constexpr int kSmallestZoom = 1;
constexpr int kLargestZoom = 3;
int LoadZoom(IniFile& settings);
void SaveZoom(IniFile& settings, int factor);

// Who plays the right board of a two-player match ("Opponent" among the options): 0 a
// person, 1 … kStrongestOpponent the computer at that strength. 0 when none is stored or
// the stored text is not one of them. Like the zoom it is written only once chosen.
constexpr int kPersonOpponent = 0;
constexpr int kStrongestOpponent = 4;
int LoadOpponent(IniFile& settings);
void SaveOpponent(IniFile& settings, int level);

// Reads the key and joystick halves of the bindings (part of LoadSettings).
void LoadKeyBindings(IniFile& settings, KeyBindings& keys);
