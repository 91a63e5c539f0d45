#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/GameField.h"
#include "core/GameOptions.h"
#include "core/Labels.h"
#include "core/MovingCharacter.h"
#include "core/TickInput.h"

// The parts of the game that runner scripts and replays name: the options, the board
// and pair members that a start keeps, and the labels. The runner sets them by these
// names and the replay recorder writes them down by the same names, from one table
// each, so the two always agree.

constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;

// An option: its stored value as a script writes it, the values the game's dialogs
// and menus produce, and how a plain assignment reaches the record.
struct ScriptOption {
    const char* name;
    int lowest, highest;
    std::int32_t (*read)(const GameOptions& options);
    void (*assign)(GameOptions& options, std::int32_t value);
};
constexpr ScriptOption kScriptOptions[] = {
    {"EraseMode", 0, 1, [](const GameOptions& o) -> std::int32_t { return o.EraseMode; },
     [](GameOptions& o, std::int32_t v) { o.EraseMode = static_cast<std::int16_t>(v); }},
    {"Players", 1, 2, [](const GameOptions& o) -> std::int32_t { return o.Players; },
     [](GameOptions& o, std::int32_t v) { o.Players = static_cast<std::int16_t>(v); }},
    {"Diff1P", 1, 3, [](const GameOptions& o) -> std::int32_t { return o.Diff1P; },
     [](GameOptions& o, std::int32_t v) { o.Diff1P = static_cast<std::int16_t>(v); }},
    {"SelectBGM", 0, 2, [](const GameOptions& o) -> std::int32_t { return o.SelectBGM; },
     [](GameOptions& o, std::int32_t v) { o.SelectBGM = static_cast<std::int16_t>(v); }},
    {"ItemInterval1P", 0, 3, [](const GameOptions& o) { return o.ItemInterval1P; },
     [](GameOptions& o, std::int32_t v) { o.ItemInterval1P = v; }},
    {"ItemInterval2P", 0, 3, [](const GameOptions& o) { return o.ItemInterval2P; },
     [](GameOptions& o, std::int32_t v) { o.ItemInterval2P = v; }},
    {"ItemIntervalSingle", 0, 3, [](const GameOptions& o) { return o.ItemIntervalSingle; },
     [](GameOptions& o, std::int32_t v) { o.ItemIntervalSingle = v; }},
    {"Attack1P", 0, 5, [](const GameOptions& o) { return o.Attack1P; },
     [](GameOptions& o, std::int32_t v) { o.Attack1P = v; }},
    {"Attack2P", 0, 5, [](const GameOptions& o) { return o.Attack2P; },
     [](GameOptions& o, std::int32_t v) { o.Attack2P = v; }},
    {"isTitleValid", 0, 1, [](const GameOptions& o) -> std::int32_t { return o.isTitleValid ? 1 : 0; },
     [](GameOptions& o, std::int32_t v) { o.isTitleValid = v != 0; }},
    {"isSousai", 0, 1, [](const GameOptions& o) -> std::int32_t { return o.isSousai ? 1 : 0; },
     [](GameOptions& o, std::int32_t v) { o.isSousai = v != 0; }},
};

// A member of a board or its pair that a start keeps from before it, by its key in
// the dump, with the values a `restore` line may give it.
struct BoardMember {
    const char* name;
    std::int64_t lowest, highest;
    std::int64_t (*read)(const GameField& board, const MovingCharacter& pair);
    void (*assign)(GameField& board, MovingCharacter& pair, std::int64_t value);
};
constexpr BoardMember kBoardMembers[] = {
    {"nextKind1", 1, 10, [](const GameField&, const MovingCharacter& p) -> std::int64_t { return p.nextKind1; },
     [](GameField&, MovingCharacter& p, std::int64_t v) { p.nextKind1 = static_cast<std::int32_t>(v); }},
    {"nextKind2", 0, 4, [](const GameField&, const MovingCharacter& p) -> std::int64_t { return p.nextKind2; },
     [](GameField&, MovingCharacter& p, std::int64_t v) { p.nextKind2 = static_cast<std::int32_t>(v); }},
    {"turnArmed", 0, 1, [](const GameField&, const MovingCharacter& p) -> std::int64_t { return p.turnArmed ? 1 : 0; },
     [](GameField&, MovingCharacter& p, std::int64_t v) { p.turnArmed = v != 0; }},
    {"landings", 0, kInt32Max, [](const GameField&, const MovingCharacter& p) -> std::int64_t { return p.landings; },
     [](GameField&, MovingCharacter& p, std::int64_t v) { p.landings = static_cast<std::int32_t>(v); }},
    {"speed1P", 0, kInt32Max, [](const GameField&, const MovingCharacter& p) -> std::int64_t { return p.onePlayerSpeed; },
     [](GameField&, MovingCharacter& p, std::int64_t v) { p.onePlayerSpeed = static_cast<std::int32_t>(v); }},
    {"wins", 0, 65535, [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.wins; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.wins = static_cast<std::uint16_t>(v); }},
    {"level", kInt32Min, kInt32Max, [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.level; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.level = static_cast<std::int32_t>(v); }},
    {"weightInterval", kInt32Min, kInt32Max,
     [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.weightInterval; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.weightInterval = static_cast<std::int32_t>(v); }},
    {"attack", kInt32Min, kInt32Max, [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.attack; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.attack = static_cast<std::int32_t>(v); }},
    {"turnStartRemoved", kInt32Min, kInt32Max,
     [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.turnStartRemoved; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.turnStartRemoved = static_cast<std::int32_t>(v); }},
    {"busy", 0, 1, [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.busy ? 1 : 0; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.busy = v != 0; }},
    {"erasedThisTurn", 0, 1,
     [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.erasedThisTurn ? 1 : 0; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.erasedThisTurn = v != 0; }},
    {"nuisanceDropped", 0, 1,
     [](const GameField& b, const MovingCharacter&) -> std::int64_t { return b.nuisanceDropped ? 1 : 0; },
     [](GameField& b, MovingCharacter&, std::int64_t v) { b.nuisanceDropped = v != 0; }},
};

// The labels by their names in the dump.
constexpr std::pair<const char*, Label> kLabelNames[] = {
    {"lblojama1", Label::lblojama1},   {"lblojama2", Label::lblojama2},   {"lblRemove1", Label::lblRemove1},
    {"lblRemove2", Label::lblRemove2}, {"lblWin1", Label::lblWin1},       {"lblWin2", Label::lblWin2},
    {"lbl1pLevel", Label::lbl1pLevel}, {"lbl1pScore", Label::lbl1pScore}, {"lbl1pChain", Label::lbl1pChain},
    {"lbl1pKillnum", Label::lbl1pKillnum}, {"lbl1pBonus", Label::lbl1pBonus},
};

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
