#pragma once

#include <optional>

#include "shell/PlayMode.h"

// Where a net match stands, as the window shows it.
enum class NetPhase {
    Waiting,        // the host waits for a guest, the guest for an answer
    CanStart,       // the host may start a match now (F2)
    BetweenMatches, // connected, no match runs and none can be started from here
    Playing,
    Paused,
};

// What the main window is doing, as one value: its own game's mode, a replay being
// watched, or a net match. The menu entries, the game timers and the caption follow
// from it (ModeRules), in the one place that applies them.
enum class WindowMode {
    Idle,
    Playing,
    PlayingJoystickOff,  // the result shows, or the joystick rests after a question
    Paused,
    PausedJoystickOff,
    WatchingReplay,
    NetWaiting,
    NetCanStart,
    NetBetweenMatches,
    NetPlaying,
    NetPaused,
};

// A replay borrows the whole window; a net match comes next; otherwise the window's own
// game says.
constexpr WindowMode WindowModeOf(PlayMode game, bool watchingReplay, std::optional<NetPhase> net)
{
    if (watchingReplay)
        return WindowMode::WatchingReplay;
    if (net) {
        switch (*net) {
        case NetPhase::Waiting: return WindowMode::NetWaiting;
        case NetPhase::CanStart: return WindowMode::NetCanStart;
        case NetPhase::BetweenMatches: return WindowMode::NetBetweenMatches;
        case NetPhase::Playing: return WindowMode::NetPlaying;
        case NetPhase::Paused: return WindowMode::NetPaused;
        }
    }
    switch (game) {
    case PlayMode::Playing: return WindowMode::Playing;
    case PlayMode::PlayingJoystickOff: return WindowMode::PlayingJoystickOff;
    case PlayMode::Paused: return WindowMode::Paused;
    case PlayMode::PausedJoystickOff: return WindowMode::PausedJoystickOff;
    case PlayMode::Idle:
    case PlayMode::LeftWhilePaused: break;
    }
    return WindowMode::Idle;
}

// What a mode lets the player reach. Entries not named here (high scores, key
// settings, music, sound, language, zoom, help, exit) follow `menus`.
struct ModeRules {
    bool menus = true;        // every menu (a replay being watched closes them all)
    bool start = true;        // ゲーム → スタート (F2)
    bool pause = false;       // 一時停止 (F9) enabled …
    bool paused = false;      // … and ticked
    bool replay = false;      // リプレイ: only while no match runs
    bool netMatch = true;     // ネット対戦
    bool disconnect = false;  // 切断
    bool offline = true;      // the number of players, the rules settings, the opponent
    bool mainTimer = false;   // the window's own game ticks
    bool joystickTimer = false;
    bool netCaption = false;  // the caption tells the net match's state
};

constexpr ModeRules RulesOf(WindowMode mode)
{
    ModeRules net;
    net.start = false;
    net.netMatch = false;
    net.disconnect = true;
    net.offline = false;
    net.netCaption = true;
    ModeRules rules;
    switch (mode) {
    case WindowMode::Idle: rules.replay = true; break;
    case WindowMode::Playing: rules.pause = rules.mainTimer = rules.joystickTimer = true; break;
    case WindowMode::PlayingJoystickOff: rules.pause = rules.mainTimer = true; break;
    case WindowMode::Paused: rules.pause = rules.paused = rules.replay = rules.joystickTimer = true; break;
    case WindowMode::PausedJoystickOff: rules.pause = rules.paused = rules.replay = true; break;
    case WindowMode::WatchingReplay:
        rules.menus = rules.start = rules.netMatch = rules.offline = false;
        break;
    case WindowMode::NetWaiting:
    case WindowMode::NetBetweenMatches: rules = net; break;
    case WindowMode::NetCanStart:
        rules = net;
        rules.start = true;
        break;
    case WindowMode::NetPlaying:
        rules = net;
        rules.pause = true;
        break;
    case WindowMode::NetPaused:
        rules = net;
        rules.pause = rules.paused = true;
        break;
    }
    return rules;
}
