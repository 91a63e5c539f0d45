#pragma once

// The six actions of a player, in slot order. Player 1 uses slots 0–5, player 2
// slots 6–11 (slot 6 + n is player 2's twin of slot n).
enum KeyAction { MoveLeft = 0, MoveRight = 1, Drop = 2, TurnLeft = 3, TurnRight = 4, QuickTurn = 5 };
constexpr int kActionsPerPlayer = 6;
constexpr int kKeySlots = 12;
