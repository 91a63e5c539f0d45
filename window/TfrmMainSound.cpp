/*
 * Connects the main window's sound to SDL. One system object feeds the wave output, the joysticks
 * and the MIDI device, and background music plays through that MIDI device under the run's
 * options. Music commands and the MIDI timer are passed straight to the music. The music marks its
 * menu entries and reports problems back through this object as its MusicMenu.
 */
#include "window/TfrmMainSound.h"

#include <iterator>

#include <QAction>
#include <QMessageBox>
#include <QString>

#include "window/TfrmMain.h"
#include "sdl/SdlJoystickDriver.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"
#include "sdl/SdlWaveOutput.h"

TfrmMainSound::TfrmMainSound(TfrmMain& form)
    : form_(form),
      system_(std::make_unique<SdlSystem>()),
      waves_(std::make_unique<SdlWaveOutput>(*system_)),
      joysticks_(std::make_unique<SdlJoystickDriver>(*system_)),
      midi_(std::make_unique<SdlMidiDevice>(*system_)),
      music_(std::make_unique<BackgroundMusic>(form.Records().options, *midi_, static_cast<MusicMenu&>(*this),
                                                GetProgramFolder()))
{
}

TfrmMainSound::~TfrmMainSound() = default;

WaveOutput& TfrmMainSound::Waves() { return *waves_; }

JoystickDriver& TfrmMainSound::Joysticks() { return *joysticks_; }

void TfrmMainSound::StartMusic() { music_->Start(); }

void TfrmMainSound::StopMusic() { music_->Close(); }

void TfrmMainSound::MidiTimer() { music_->MidiTimer(); }

void TfrmMainSound::mnuSelBGM1Click(int tag) { music_->mnuSelBGM1Click(tag); }

// The switch follows the entry's mark: both turn over together.
void TfrmMainSound::mnuWaveClick()
{
    QAction* entry = form_.Menu().mnuWave;
    const bool marked = form_.Marked(entry);
    // Sound follows the old mark inverted: a marked entry turns sound off and loses its mark.
    form_.Form().Sound().soundEnabled = !marked;
    form_.SetMark(entry, !marked);
}

void TfrmMainSound::MarkMusicEntry(int tag)
{
    const MainMenu& menu = form_.Menu();
    QAction* entries[] = {menu.mnuSelBGM0, menu.mnuSelBGM1, menu.mnuSelBGM2};
    // Only tags 0…2 have an entry; any other tag marks nothing.
    if (tag >= 0 && tag < static_cast<int>(std::size(entries)))
        form_.SetMark(entries[tag], true);
}

void TfrmMainSound::ShowMusicMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                    QMessageBox::Ok, &form_);
    // Plain text, so the message shows exactly as written and is not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // The box leaves no active window behind; give the keys back to the game.
    form_.activateWindow();
}
