/*
 * Gives the game a silent wave output and no joysticks, both owned here so the references Waves()
 * and Joysticks() return live as long as this object; the music calls are empty.
 */
#include "app/TfrmMainSound.h"

#include "app/TfrmMain.h"
#include "presentation/Joystick.h"
#include "presentation/Sound.h"

TfrmMainSound::TfrmMainSound(TfrmMain& form)
    : form_(form), waves_(std::make_unique<SilentWaveOutput>()), joysticks_(std::make_unique<NoJoysticks>())
{
}

TfrmMainSound::~TfrmMainSound() = default;

WaveOutput& TfrmMainSound::Waves() { return *waves_; }

JoystickDriver& TfrmMainSound::Joysticks() { return *joysticks_; }

void TfrmMainSound::StartMusic() {}

void TfrmMainSound::StopMusic() {}

void TfrmMainSound::MidiTimer() {}

void TfrmMainSound::mnuSelBGM1Click(int) {}

// The switch follows the entry's mark: both turn over together.
void TfrmMainSound::mnuWaveClick()
{
    QAction* entry = form_.Menu().mnuWave;
    // Read once before either change, so a marked entry turns sound off and loses its mark.
    const bool marked = form_.Marked(entry);
    form_.Form().Sound().soundEnabled = !marked;
    form_.SetMark(entry, !marked);
}
