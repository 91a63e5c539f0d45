/*
 * Lets MainForm run without real widgets. FakeView keeps timer, menu-enabled and check-mark states
 * in arrays and the caption in a string, NoLabels drops label text, NoKeys reports no keys, and
 * RecordingWaves passes sounds on while listing their names. FakeMainWindow builds a MainForm on
 * these through a Platform, with sound and joystick back-ends from the caller.
 */
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/IniFile.h"
#include "app/MainForm.h"
#include "presentation/BoardCanvas.h"
#include "presentation/KeyboardState.h"
#include "presentation/Labels.h"

// The main window's widgets as plain state, enough for the game logic to run.
class FakeView final : public MainWindowView {
public:
    // Index turns each enum into its underlying number, so timers_ has one slot for each of two
    // Timer values and the menu arrays one for each of five MenuItem values.
    bool TimerEnabled(Timer timer) const override { return timers_[Index(timer)]; }
    void SetTimerEnabled(Timer timer, bool enabled) override { timers_[Index(timer)] = enabled; }
    bool MenuEnabled(MenuItem item) const override { return enabled_[Index(item)]; }
    void SetMenuEnabled(MenuItem item, bool enabled) override { enabled_[Index(item)] = enabled; }
    bool MenuChecked(MenuItem item) const override { return checked_[Index(item)]; }
    // Acts like a radio pair: checking OnePlayer clears TwoPlayers and the reverse, while
    // unchecking either leaves the other as it is.
    void SetMenuChecked(MenuItem item, bool checked) override
    {
        checked_[Index(item)] = checked;
        if (checked && item == MenuItem::OnePlayer)
            checked_[Index(MenuItem::TwoPlayers)] = false;
        if (checked && item == MenuItem::TwoPlayers)
            checked_[Index(MenuItem::OnePlayer)] = false;
    }
    void SetCaption(const std::string& text) override { caption = text; }
    void ArrangeControls(int) override {}
    void CenterWindow() override {}
    // Every question is answered yes, and a high-score name prompt returns an empty name.
    bool Confirm(const std::string&) override { return true; }
    void SetWindowVisible(bool) override {}
    std::string AskHighScoreName(int, int) override { return ""; }

    std::string caption;

private:
    template <typename E>
    static std::size_t Index(E value) { return static_cast<std::size_t>(value); }
    std::array<bool, 2> timers_{};
    // At start only menu slot 0 is disabled and only slot 4 is checked.
    std::array<bool, 5> enabled_{false, true, true, true, true};
    std::array<bool, 5> checked_{false, false, false, false, true};
};

class NoLabels final : public LabelOutput {
public:
    void SetText(Label, std::string_view) override {}
};

class NoKeys final : public KeyboardState {
public:
    bool AsyncKeyState(std::int32_t) override { return false; }
};

// Passes every effect on to a real output and keeps a list of what was asked.
class RecordingWaves final : public WaveOutput {
public:
    explicit RecordingWaves(WaveOutput& output) : output_(output) {}
    // The name is listed before forwarding, so even requests the real output fails are counted;
    // its result is returned unchanged.
    bool PlayResource(std::string_view name, unsigned extraFlags) override
    {
        requested.emplace_back(name);
        return output_.PlayResource(name, extraFlags);
    }
    std::vector<std::string> requested;

private:
    WaveOutput& output_;
};

// A MainForm on fake widgets with the given sound and joystick back-ends.
struct FakeMainWindow {
    // form is declared last because the Platform hands it references to records, view, labels,
    // canvas and keys, which must be built first; waves and joysticks must outlive the window.
    FakeMainWindow(WaveOutput& waves, JoystickDriver& joysticks)
        : form(records, Platform{view, labels, canvas, keys, joysticks, waves})
    {
    }
    // Start-up with the given stored settings, then a match started with F2.
    void StartMatch(MemoryIniFile& settings)
    {
        form.FormCreate(settings);
        form.mnuStartClick();
    }
    // A pause shows only as the check mark on the Pause menu item.
    bool Paused() const { return view.MenuChecked(MenuItem::Pause); }

    GameRecords records;
    FakeView view;
    NoLabels labels;
    NullBoardCanvas canvas;
    NoKeys keys;
    MainForm form;
};
