#pragma once

// What the window's own game is doing, as one value. The game timers, the pause entry
// and the caption follow from it (LookOf); nothing else keeps them.
//
// The joystick timer polls the joysticks for their pause button. It rests from the
// moment a board fills up (the result shows), and also after a question or dialog that
// was open during a pause: the joystick timer then takes the game timer's state, so it
// stays off until the next start (or the next question while the match runs).
enum class PlayMode {
    Idle,               // no match: a start waits
    Playing,            // a match runs: the game timer ticks it, the joystick timer polls
    PlayingJoystickOff, // a match runs, its result shows (or the joystick rests, see above)
    Paused,             // a match stands still; a joystick's pause button still answers
    PausedJoystickOff,  // paused with the joystick resting
    // Idle after a paused match was left for another number of players. The window
    // shows it as Idle; the runner's dump keeps the pause mark and caption that match
    // left behind, as recorded scripts have always shown them.
    LeftWhilePaused,
};

// What a mode shows, as the runner's dump records it.
struct PlayModeLook {
    bool mainTimer = false;
    bool joystickTimer = false;
    bool pauseEnabled = false;
    bool pauseChecked = false;
    bool pauseCaption = false;  // " - Pause" after the title
};

constexpr PlayModeLook LookOf(PlayMode mode)
{
    switch (mode) {
    case PlayMode::Idle: return {};
    case PlayMode::Playing: return {true, true, true, false, false};
    case PlayMode::PlayingJoystickOff: return {true, false, true, false, false};
    case PlayMode::Paused: return {false, true, true, true, true};
    case PlayMode::PausedJoystickOff: return {false, false, true, true, true};
    case PlayMode::LeftWhilePaused: return {false, false, false, true, true};
    }
    return {};
}

// The mode a pause press leads to (a mode without a pause entry stays).
constexpr PlayMode PauseToggled(PlayMode mode)
{
    switch (mode) {
    case PlayMode::Playing: return PlayMode::Paused;
    case PlayMode::Paused: return PlayMode::Playing;
    case PlayMode::PlayingJoystickOff: return PlayMode::PausedJoystickOff;
    case PlayMode::PausedJoystickOff: return PlayMode::PlayingJoystickOff;
    case PlayMode::Idle:
    case PlayMode::LeftWhilePaused: break;
    }
    return mode;
}

// The mode after a question or dialog closed: the joystick timer takes the game
// timer's state.
constexpr PlayMode AfterQuestion(PlayMode mode)
{
    switch (mode) {
    case PlayMode::PlayingJoystickOff: return PlayMode::Playing;
    case PlayMode::Paused: return PlayMode::PausedJoystickOff;
    case PlayMode::Idle:
    case PlayMode::Playing:
    case PlayMode::PausedJoystickOff:
    case PlayMode::LeftWhilePaused: break;
    }
    return mode;
}
