#pragma once

#include <string>

#include "rules/MatchEvents.h"

// The main window's game timers and menu entries that the game switches.
enum class Timer { Main, Joystick };
enum class MenuItem { Pause, Option, Help, OnePlayer, TwoPlayers };

// What the main window's logic (MainForm) does with the window: timers, menu entries,
// the caption, the layout and the high-score question.
class GameShell {
public:
    virtual ~GameShell() = default;
    virtual void SetTimerEnabled(Timer timer, bool enabled) = 0;
    virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;
    virtual void SetMenuChecked(MenuItem item, bool checked) = 0;
    // Caption := the application title (removes a " - Pause" suffix).
    virtual void ShowTitleCaption() = 0;
    // Arranges the window for the current number of players and resets both boards.
    virtual void LayoutWindow() = 0;
    // Opens the high-score dialog in entry mode on rank 1 … 5 of a table and returns
    // the name typed (UTF-8).
    virtual std::string AskHighScoreName(int table, int rank) = 0;
    // A match ended by a game over (after the high-score name, before the boards clear).
    virtual void MatchEnded(const MatchOutcome&) {}
};

