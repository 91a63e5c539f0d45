/*
 * Moves the game's stored settings in and out of an IniFile through fixed section and key names.
 * Options follow the kScriptOptions table and are range-checked only where the table asks for it.
 * The two high-score tables sit in sections of their own under keys numbered from 1. Keyboard rows
 * fall back to a player's template when the first slot is missing, and joystick values have fixed
 * defaults. SaveSettings writes everything but the keyboard rows, which SaveKeyboardBindings
 * writes on its own. Zoom and opponent are read and written apart and are reset when out of range.
 */
#include "shell/Settings.h"

#include <string>

#include "shell/GameRecords.h"
#include "formats/ScriptFields.h"

namespace {

// Numbered("Score", 3) gives "Score3".
std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// Any table other than 0 uses the second section.
const char* HighScoreSection(int table) { return table == 0 ? kHighScoreSection1 : kHighScoreSection2; }

struct JoyValues {
    const char* exButtons;
    const char* enabled;
    const char* left;
    const char* right;
    const char* quick;
    const char* pause;
};
// Key names of the joystick values, row 0 for the left player and row 1 for the right.
constexpr JoyValues kJoyValues[2] = {
    {"1PExButtons", "1PEnabled", "1PLeft", "1PRight", "1PQuick", "1PPause"},
    {"2PExButtons", "2PEnabled", "2PLeft", "2PRight", "2PQuick", "2PPause"},
};

}  // namespace

void LoadKeyBindings(IniFile& settings, KeyBindings& keys)
{
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        // A missing key reads as -1 (no row). The right player's rows sit at n + 6.
        keys.keyItem[static_cast<std::size_t>(n)] = settings.ReadInteger(kKeySection, Numbered("1Pkey", n), -1);
        keys.keyItem[static_cast<std::size_t>(n + 6)] = settings.ReadInteger(kKeySection, Numbered("2Pkey", n), -1);
    }
    // Only a player's first slot decides whether the default set applies.
    for (int player = 0; player < 2; ++player) {
        const std::size_t base = static_cast<std::size_t>(player * kActionsPerPlayer);
        // With a stored first slot, the player's other slots stay as read, even when they are -1.
        if (keys.keyItem[base] != -1)
            continue;
        const auto& rows = KeyTemplates[static_cast<std::size_t>(player)].rows;
        // The template fills as many slots from the player's base as it has rows.
        for (std::size_t n = 0; n < rows.size(); ++n)
            keys.keyItem[base + n] = rows[n];
    }
    // Runs after the templates are applied, so the key codes follow the final rows.
    keys.DeriveKeyCodes();

    for (int player = 0; player < 2; ++player) {
        const JoyValues& names = kJoyValues[player];
        JoystickBinding& joy = keys.joystick[static_cast<std::size_t>(player)];
        // Missing joystick values give a switched-off joystick with buttons 1, 2 and 3 for the
        // turns and 0 for the pause.
        joy.exButtons = settings.ReadBool(kJoySection, names.exButtons, false);
        joy.enabled = settings.ReadBool(kJoySection, names.enabled, false);
        joy.turnLeftButton = settings.ReadInteger(kJoySection, names.left, 1);
        joy.turnRightButton = settings.ReadInteger(kJoySection, names.right, 2);
        joy.quickTurnButton = settings.ReadInteger(kJoySection, names.quick, 3);
        joy.pauseButton = settings.ReadInteger(kJoySection, names.pause, 0);
    }
}

void LoadSettings(IniFile& settings, GameRecords& records)
{
    // Each option as the table describes it. A stored value is kept as it is (a 16-bit
    // option keeps its low 16 bits): the rules give every value a meaning (a rule set
    // other than 0 plays "ぽよぽよ", a starting choice other than 2 … 5 starts at level
    // 1, an attack outside 1 … 5 sends nothing). Only values that would pick no mode or
    // lie outside a table take their defaults.
    for (const ScriptOption& option : kScriptOptions) {
        // Assigning first and then reading back lets the range check see the value the option
        // really keeps. For example, 65537 in a 16-bit option keeps its low 16 bits and reads back
        // as 1.
        option.assign(records.options, settings.ReadInteger(kSection, option.name, option.fallback));
        const std::int32_t kept = option.read(records.options);
        // Options not marked storedWithinRange keep any value.
        if (option.storedWithinRange && (kept < option.lowest || kept > option.highest))
            option.assign(records.options, option.fallback);
    }

    // Each missing score, name or level takes the default entry of the same table and rank.
    const HighScoreTables defaults = DefaultHighScoreTables();
    for (int table = 0; table < 2; ++table)
        for (int n = 1; n <= kHighScoreRanks; ++n) {
            // Keys count ranks from 1, the table from 0: "Score1" is index 0.
            const auto rank = static_cast<std::size_t>(n - 1);
            const shighScore& fallback = defaults[static_cast<std::size_t>(table)][rank];
            shighScore& entry = records.match.highScores[static_cast<std::size_t>(table)][rank];
            const char* section = HighScoreSection(table);
            entry.Score = settings.ReadInteger(section, Numbered("Score", n), fallback.Score);
            entry.Name = settings.ReadString(section, Numbered("Name", n), fallback.Name);
            entry.Level = settings.ReadInteger(section, Numbered("Level", n), fallback.Level);
        }

    LoadKeyBindings(settings, records.keys);
}

void SaveSettings(IniFile& settings, const GameRecords& records)
{
    // The file keeps its keys sorted: the order they are written in does not show.
    for (const ScriptOption& option : kScriptOptions)
        settings.WriteInteger(kSection, option.name, option.read(records.options));

    for (int table = 0; table < 2; ++table)
        for (int n = 1; n <= kHighScoreRanks; ++n) {
            const shighScore& entry = records.match.highScores[static_cast<std::size_t>(table)][static_cast<std::size_t>(n - 1)];
            const char* section = HighScoreSection(table);
            settings.WriteInteger(section, Numbered("Score", n), entry.Score);
            settings.WriteString(section, Numbered("Name", n), entry.Name);
            settings.WriteInteger(section, Numbered("Level", n), entry.Level);
        }

    // Only the joystick half is written here; the keyboard rows are written by
    // SaveKeyboardBindings.
    for (int player = 0; player < 2; ++player) {
        const JoyValues& names = kJoyValues[player];
        const JoystickBinding& joy = records.keys.joystick[static_cast<std::size_t>(player)];
        settings.WriteBool(kJoySection, names.exButtons, joy.exButtons);
        settings.WriteBool(kJoySection, names.enabled, joy.enabled);
        settings.WriteInteger(kJoySection, names.left, joy.turnLeftButton);
        settings.WriteInteger(kJoySection, names.right, joy.turnRightButton);
        settings.WriteInteger(kJoySection, names.quick, joy.quickTurnButton);
        settings.WriteInteger(kJoySection, names.pause, joy.pauseButton);
    }
}

void SaveKeyboardBindings(IniFile& settings, const std::array<std::int32_t, 12>& keyItems, std::int32_t template1P,
                          std::int32_t template2P)
{
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        // The same layout LoadKeyBindings reads: the right player's rows at n + 6.
        settings.WriteInteger(kKeySection, Numbered("1Pkey", n), keyItems[static_cast<std::size_t>(n)]);
        settings.WriteInteger(kKeySection, Numbered("2Pkey", n), keyItems[static_cast<std::size_t>(n + 6)]);
    }
    // The template key names are spelled "Templete" here, as stored.
    settings.WriteInteger(kKeySection, "1PTemplete", template1P);
    settings.WriteInteger(kKeySection, "2PTemplete", template2P);
}

int LoadZoom(IniFile& settings)
{
    const std::int32_t factor = settings.ReadInteger(kSection, "Zoom", 0);
    // 0 means none: both a missing key and any value outside 1 … 3 give it.
    return factor >= kSmallestZoom && factor <= kLargestZoom ? factor : 0;
}

void SaveZoom(IniFile& settings, int factor) { settings.WriteInteger(kSection, "Zoom", factor); }

int LoadOpponent(IniFile& settings)
{
    const std::int32_t level = settings.ReadInteger(kSection, "Opponent", kPersonOpponent);
    // A missing key and any value outside 0 … 4 both give a person.
    return level >= kPersonOpponent && level <= kStrongestOpponent ? level : kPersonOpponent;
}

void SaveOpponent(IniFile& settings, int level) { settings.WriteInteger(kSection, "Opponent", level); }
