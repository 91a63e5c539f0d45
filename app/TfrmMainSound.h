#pragma once

// The main window's sound: the wave output and the joystick driver the game is given,
// the background music with its timer tmrMidi, the music entries of the options menu
// and the sound-effects switch.
//
// How this part meets the window (TfrmMain, which this part never needs to change):
// - TfrmMain creates one TfrmMainSound first of its parts, right after its widgets
//   and menu exist and before the game does, and destroys it last, after the game.
//   Objects of this part (audio and joystick back-ends, the music player, message
//   boxes) are members of this class.
// - Waves() and Joysticks() are taken once, when the game is created, and must stay
//   valid for the life of this object.
// - The constructor may reach form.Records() and form.Menu(), not form.Form(): the
//   game (MainForm) is created after this part. Handlers may use everything.
// - StartMusic() runs inside FormCreate, after the settings are loaded; StopMusic()
//   inside FormDestroy, before they are saved (both once).
// - TfrmMain owns tmrMidi (1000 ms, running from the end of the window's creation
//   until it closes) and calls MidiTimer() on every tick; it calls mnuSelBGM1Click
//   with the chosen entry's number (0, 1, 2: the data of mnuSelBGM0 … 2) and
//   mnuWaveClick from "効果音あり(&W)". Marks move only through form.SetMark().

#include <memory>

class JoystickDriver;
class TfrmMain;
class WaveOutput;

class TfrmMainSound {
public:
    explicit TfrmMainSound(TfrmMain& form);
    ~TfrmMainSound();
    TfrmMainSound(const TfrmMainSound&) = delete;
    TfrmMainSound& operator=(const TfrmMainSound&) = delete;

    WaveOutput& Waves();
    JoystickDriver& Joysticks();

    void StartMusic();
    void StopMusic();
    void MidiTimer();
    void mnuSelBGM1Click(int tag);  // "BGMなし(&N)", "オリジナル(&O)", "バトル(&B)"
    void mnuWaveClick();            // "効果音あり(&W)"

private:
    TfrmMain& form_;
    std::unique_ptr<WaveOutput> waves_;
    std::unique_ptr<JoystickDriver> joysticks_;
};
