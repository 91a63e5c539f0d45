#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/IniFile.h"
#include "shell/MainForm.h"
#include "runner/SimRunner.h"
#include "shell/BoardCanvas.h"
#include "shell/KeyboardState.h"
#include "rules/Labels.h"
#include "sdl/SdlWaveOutput.h"

// Passes every effect on to a real output and keeps a list of what was asked.
class RecordingWaves final : public WaveOutput {
public:
    explicit RecordingWaves(WaveOutput& output) : output_(output) {}
    bool Play(SoundEffect effect, SoundMode mode) override
    {
        requested.emplace_back(WaveResourceName(effect));
        return output_.Play(effect, mode);
    }
    std::vector<std::string> requested;

private:
    WaveOutput& output_;
};

// A MainForm on fake widgets with the given sound and joystick back-ends.
struct FakeMainWindow {
    FakeMainWindow(WaveOutput& waves, JoystickDriver& joysticks)
        : form(records, Platform{view, labels, canvas, keys, joysticks, waves})
    {
    }
    // Start-up with the given stored settings, then a match started with F2.
    void StartMatch(MemoryIniFile& settings)
    {
        form.FormCreate(settings);
        form.ChooseStart();
    }
    bool Paused() const { return view.MenuChecked(MenuItem::Pause); }

    GameRecords records;
    HeadlessView view;
    TextLabels labels;
    NullBoardCanvas canvas;
    ScriptedKeyboard keys;
    MainForm form;
};
