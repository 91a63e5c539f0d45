#pragma once

#include <functional>
#include <string>

#include "rules/GameManager.h"
#include "shell/GameRecords.h"
#include "rules/MatchEvents.h"
#include "shell/Sound.h"
#include "shell/BoardPresenter.h"
#include "shell/MatchObserver.h"
#include "shell/PlayMode.h"

class IniFile;
class KeyboardState;
class JoystickDriver;
class MainForm;

constexpr const char* kApplicationTitle = "Vozerore! 2";

// The main window's game timers and the menu entries the window's logic reads and marks.
enum class Timer { Main, Joystick };
enum class MenuItem { Pause, Option, Help, OnePlayer, TwoPlayers };

// The widgets of the main window, as the window logic sees them: a real window, or
// plain state in the headless runner.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    // What the window shows now (derived from the mode it was last shown).
    virtual bool TimerEnabled(Timer timer) const = 0;
    virtual bool MenuEnabled(MenuItem item) const = 0;
    virtual bool MenuChecked(MenuItem item) const = 0;
    // The game's mode changed, or a question or dialog opened or closed (`held`: the
    // game timers rest meanwhile): the timers, the pause entry and the caption follow.
    virtual void ShowMode(PlayMode mode, bool held) = 0;
    // Radio entries: marking one of "1Player"/"2Players" removes the other's mark.
    virtual void SetMenuChecked(MenuItem item, bool checked) = 0;
    // Client width, visible control groups and their places for 1 or 2 players.
    virtual void ArrangeControls(int players) = 0;
    virtual void CenterWindow() = 0;
    // A question titled "Vododidi!" with Yes and No; true for Yes. It changes nothing.
    virtual bool Confirm(const std::string& question) = 0;
    virtual void SetWindowVisible(bool visible) = 0;
    // The high-score dialog in entry mode; returns the name typed.
    virtual std::string AskHighScoreName(int table, int rank) = 0;
    // Client area 630 × 370 with its brick background (once, at start-up).
    virtual void PrepareClientArea() {}
    // Builds the music and help paths and starts the music chosen in the options.
    virtual void StartMusic() {}
    // Stops and closes the music (when the window is destroyed).
    virtual void StopMusic() {}
};

// The devices and outputs the window gives the game.
struct Platform {
    MainWindowView& view;
    LabelOutput& labels;
    BoardCanvas& canvas;
    KeyboardState& keyboard;
    JoystickDriver& joysticks;
    WaveOutput& waves;
};

// The main window's game side without any widget: start-up, layout, the game timer
// and the start, pause and player-count commands. The window and the headless runner
// both drive the game through it. It runs the match kept in the records and presents
// what each step of the rules reports: the drawing, the sounds, the labels, the end of
// a match.
class MainForm final {
public:
    MainForm(GameRecords& records, const Platform& platform);

    // Start-up: loads the settings and leaves the window idle.
    void FormCreate(IniFile& settings);
    // Exit: stops the music and saves the settings.
    void FormDestroy(IniFile& settings);

    void MainTimer();
    void tmrJoystickTimer();
    // Starts a match (after asking during one); true when one started.
    bool ChooseStart();
    void ChoosePause();
    void ChoosePlayers(int players);

    // Runs a dialog command with the game timers resting; afterwards the game timer runs
    // as before and the joystick timer as the game timer (AfterQuestion).
    void WithTimersHeld(const std::function<void()>& command);

    // What the window's own game is doing.
    PlayMode Mode() const { return mode_; }
    // A match being played or paused is left without a result (a net match takes the
    // window): its recording is finished and the window is idle.
    void LeaveMatch();

    // Arranges the window for the current number of players and resets both boards.
    void LayoutWindow();
    // Opens the high-score dialog in entry mode on rank 1 … 5 of a table and returns
    // the name typed (UTF-8).
    std::string AskHighScoreName(int table, int rank);

    // Every match played from now on is written down by `recorder` (none: nothing is).
    void SetRecorder(MatchObserver* recorder) { recorder_ = recorder; }
    // The match being played ends without a result (the program closes): its recording
    // is finished as it stands.
    void AbandonMatch();

    // What the window shows: its caption and the texts of the game's labels.
    const std::string& Caption() const { return caption_; }
    std::string LabelText(Label label) const { return game_.LabelText(label); }
    // A label's text set from outside the rules (a restored replay).
    void SetLabel(Label label, const std::string& text);
    // The words the labels are shown in (the game's own words until another language
    // is chosen); the labels are shown again in them.
    void SetLabelWording(const LabelWording& wording);
    // Shows what a step of the rules reported.
    void Present(const MatchEvents& events);
    // Shows the drawing, sounds and label texts of a step of a match held elsewhere (a
    // net match), its labels read from `from`; the end of that match is its holder's.
    void PresentFrom(const MatchEvents& events, const GameManager& from);
    // Draws a match held elsewhere as it stands (boards, pieces, previews, labels),
    // without a sound: after its present state was corrected.
    void RedrawFrom(const GameManager& from);

    GameRecords& Records() { return records_; }
    const GameRecords& Records() const { return records_; }
    const GameManager& Game() const { return game_; }
    GameManager& Game() { return game_; }
    BoardPresenter& Presenter() { return presenter_; }
    const GameOptions& Options() const { return records_.options; }
    SoundEffects& Sound() { return sound_; }
    MainWindowView& View() { return view_; }

private:
    // Shows the events with the labels' values in `labels`; `endsMatches`: the events
    // are the window's own match, whose result and end the window follows.
    void PresentEvents(const MatchEvents& events, const LabelValues& labels, bool endsMatches);
    // The window after a match's last frame: the timers stop, a high score gets its
    // name, the observer hears of the end, the menus come back.
    void EndMatch(const event::MatchOver& over);
    void ShowLabels(const LabelValues& labels);
    // The mode changes: the caption follows and the window is told.
    void SetMode(PlayMode mode);
    // Asks with the game timers resting; the answer, nothing else.
    bool Ask(const std::string& question);
    void MatchEnded(const MatchOutcome& outcome);
    // A new match starts (the one in progress, if any, is recorded as it stands).
    void StartMatch();
    // The window's controls arranged for the number of players, the window centred.
    void ArrangeWindow();

    GameRecords& records_;
    MainWindowView& view_;
    KeyboardState& keyboard_;
    JoystickDriver& joysticks_;
    SoundEffects sound_;
    BoardPresenter presenter_;
    GameManager& game_;
    MatchEvents events_;
    std::string caption_;
    PlayMode mode_ = PlayMode::Idle;
    int held_ = 0;  // questions and dialogs open
    MatchObserver* recorder_ = nullptr;
};
