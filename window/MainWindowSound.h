#pragma once

// The main window's sound: the wave output and the joystick driver the game is given,
// the background music with its timer tmrMidi, the music entries of the options menu
// and the sound-effects switch.
//
// How this part meets the window (TfrmMain, which this part never needs to change):
// - TfrmMain creates one MainWindowSound first of its parts, right after its widgets
//   and menu exist and before the game does, and destroys it last, after the game.
//   It gives this part only what it reaches (Reach below), never itself. Objects of
//   this part (audio and joystick back-ends, the music player, message boxes) are
//   members of this class.
// - Waves() and Joysticks() are taken once, when the game is created, and must stay
//   valid for the life of this object.
// - The constructor may use everything in Reach but reach.effects: the game
//   (MainForm) is created after this part. Handlers may use everything.
// - StartMusic() runs inside FormCreate, after the settings are loaded; StopMusic()
//   inside FormDestroy, before they are saved (both once).
// - TfrmMain owns tmrMidi (1000 ms, running only while Music().IsOpen(): started
//   at the end of the window's creation and after a music entry when a piece plays,
//   stopped when none does and when the window closes) and calls MidiTimer() on
//   every tick; it calls ChooseMusic
//   with the chosen entry's number (0, 1, 2: the data of mnuSelBGM0 … 2) and
//   ToggleSoundEffects from "効果音あり(&W)". Marks move only through reach.setMark.
//
// Sound and joysticks run on SDL (never its video). Without a sound device the game
// runs silently: the effects play nothing, the music switches to "BGMなし(&N)", and
// the player is told once.
//
// Messages that arise while the window is being created (no sound device, a piece
// that cannot be played) wait until the window is on screen and then appear centred
// on it, before any play; the same text waiting twice is shown once.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/BackgroundMusic.h"
#include "shell/MusicMenu.h"

class JoystickDriver;
class QAction;
class QObject;
class QTimer;
class QWidget;
class SdlJoystickDriver;
class BackgroundMusic;
class SdlMidiDevice;
class SdlSystem;
class SdlWaveOutput;
class SoundEffects;
class WaveOutput;
struct GameOptions;

class MainWindowSound final : private MusicMenu {
public:
    // What the sound reaches of the window.
    struct Reach {
        QWidget& window;       // watched for its first showing; the parent of the messages
        GameOptions& options;  // the music chosen
        std::function<SoundEffects&()> effects;  // the game's sound effects, once the game exists
        QAction* waveEntry;                      // "効果音あり(&W)"
        std::array<QAction*, 3> musicEntries;    // "BGMなし(&N)", "オリジナル(&O)", "バトル(&B)"
        std::function<bool(const QAction*)> marked;
        std::function<void(QAction*, bool)> setMark;
    };

    explicit MainWindowSound(Reach reach);
    ~MainWindowSound() override;
    MainWindowSound(const MainWindowSound&) = delete;
    MainWindowSound& operator=(const MainWindowSound&) = delete;

    WaveOutput& Waves();
    JoystickDriver& Joysticks();
    BackgroundMusic& Music() { return *music_; }
    SdlMidiDevice& Midi() { return *midi_; }

    void StartMusic();
    void StopMusic();
    void MidiTimer();
    void ChooseMusic(int tag);  // "BGMなし(&N)", "オリジナル(&O)", "バトル(&B)"
    void ToggleSoundEffects();            // "効果音あり(&W)"

private:
    // MusicMenu: the radio marks of the "&BGM" entries and the music's message box.
    void MarkMusicEntry(int tag) override;
    void ShowMusicMessage(const std::string& text) override;
    void ShowMessageBox(const std::string& text);
    void ShowWaitingMessages();

    Reach reach_;
    // SDL first: everything below needs it and is destroyed before it.
    std::unique_ptr<SdlSystem> system_;
    std::unique_ptr<SdlWaveOutput> waves_;
    std::unique_ptr<SdlJoystickDriver> joysticks_;
    std::unique_ptr<SdlMidiDevice> midi_;
    std::unique_ptr<BackgroundMusic> music_;
    // Messages held back until the window is first shown.
    std::vector<std::string> waitingMessages_;
    bool windowShown_ = false;
    std::unique_ptr<QTimer> messageTimer_;
    std::unique_ptr<QObject> showWatcher_;
};
