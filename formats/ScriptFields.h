#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "rules/GameField.h"
#include "rules/GameOptions.h"
#include "rules/Labels.h"
#include "rules/MovingCharacter.h"
#include "rules/TickInput.h"

// The parts of the game that runner scripts and replays name: the options and the
// labels (the fields of the match that a start keeps are named by their descriptions,
// core/MatchFields.h). The runner sets them by these names and the replay recorder
// writes them down by the same names, from one table each, so the two always agree.

constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;

// An option, the one table of them: its name (in the settings file, in `set` lines and
// replays), its default, the values the game's dialogs and menus produce (also the
// values a net match's settings may carry), whether a stored value outside them takes
// the default when the settings are loaded (others keep any value: the rules give each
// a meaning), and how its value is read and assigned.
struct ScriptOption {
    const char* name;
    std::int32_t fallback;
    int lowest, highest;
    bool storedWithinRange;
    std::int32_t (*read)(const GameOptions& options);
    void (*assign)(GameOptions& options, std::int32_t value);
};
constexpr ScriptOption kScriptOptions[] = {
    {"EraseMode", 0, 0, 1, false, [](const GameOptions& o) -> std::int32_t { return o.EraseMode; },
     [](GameOptions& o, std::int32_t v) { o.EraseMode = static_cast<std::int16_t>(v); }},
    {"Players", 2, 1, 2, true, [](const GameOptions& o) -> std::int32_t { return o.Players; },
     [](GameOptions& o, std::int32_t v) { o.Players = static_cast<std::int16_t>(v); }},
    {"Diff1P", 1, 1, 3, false, [](const GameOptions& o) -> std::int32_t { return o.Diff1P; },
     [](GameOptions& o, std::int32_t v) { o.Diff1P = static_cast<std::int16_t>(v); }},
    {"SelectBGM", 1, 0, 2, false, [](const GameOptions& o) -> std::int32_t { return o.SelectBGM; },
     [](GameOptions& o, std::int32_t v) { o.SelectBGM = static_cast<std::int16_t>(v); }},
    {"ItemInterval1P", 2, 0, 3, true, [](const GameOptions& o) { return o.ItemInterval1P; },
     [](GameOptions& o, std::int32_t v) { o.ItemInterval1P = v; }},
    {"ItemInterval2P", 2, 0, 3, true, [](const GameOptions& o) { return o.ItemInterval2P; },
     [](GameOptions& o, std::int32_t v) { o.ItemInterval2P = v; }},
    {"ItemIntervalSingle", 2, 0, 3, true, [](const GameOptions& o) { return o.ItemIntervalSingle; },
     [](GameOptions& o, std::int32_t v) { o.ItemIntervalSingle = v; }},
    {"Attack1P", 3, 0, 5, false, [](const GameOptions& o) { return o.Attack1P; },
     [](GameOptions& o, std::int32_t v) { o.Attack1P = v; }},
    {"Attack2P", 3, 0, 5, false, [](const GameOptions& o) { return o.Attack2P; },
     [](GameOptions& o, std::int32_t v) { o.Attack2P = v; }},
    {"isTitleValid", 1, 0, 1, false, [](const GameOptions& o) -> std::int32_t { return o.isTitleValid ? 1 : 0; },
     [](GameOptions& o, std::int32_t v) { o.isTitleValid = v != 0; }},
    {"isSousai", 0, 0, 1, false, [](const GameOptions& o) -> std::int32_t { return o.isSousai ? 1 : 0; },
     [](GameOptions& o, std::int32_t v) { o.isSousai = v != 0; }},
};

// The labels by their names in the dump.
constexpr std::pair<const char*, Label> kLabelNames[] = {
    {"lblojama1", Label::lblojama1},   {"lblojama2", Label::lblojama2},   {"lblRemove1", Label::lblRemove1},
    {"lblRemove2", Label::lblRemove2}, {"lblWin1", Label::lblWin1},       {"lblWin2", Label::lblWin2},
    {"lbl1pLevel", Label::lbl1pLevel}, {"lbl1pScore", Label::lbl1pScore}, {"lbl1pChain", Label::lbl1pChain},
    {"lbl1pKillnum", Label::lbl1pKillnum}, {"lbl1pBonus", Label::lbl1pBonus},
};

// The option named `name` (the name must be in the table).
constexpr const ScriptOption& OptionNamed(std::string_view name)
{
    for (const ScriptOption& option : kScriptOptions)
        if (name == option.name)
            return option;
    throw "no option of that name";
}

// The value an option has in `options`, or its default when the dialogs offer no such
// value.
inline std::int32_t OfferedValue(const ScriptOption& option, const GameOptions& options)
{
    const std::int32_t value = option.read(options);
    return value >= option.lowest && value <= option.highest ? value : option.fallback;
}

// The script line that sets an option to the value `options` holds.
inline std::string OptionLine(const ScriptOption& option, const GameOptions& options)
{
    return std::string("set ") + option.name + ' ' + std::to_string(option.read(options)) + '\n';
}

// The script line of `count` ticks that all apply `input`.
inline std::string TickLine(std::int64_t count, const TickInput& input)
{
    std::string line = "tick " + std::to_string(count);
    for (int slot = 0; slot < kKeySlots; ++slot)
        if (input.Requested(slot))
            line += ' ' + std::to_string(slot);
    return line + '\n';
}
