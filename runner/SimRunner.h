#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/IniFile.h"
#include "shell/MainForm.h"
#include "shell/Joystick.h"
#include "shell/KeyboardState.h"
#include "formats/ReplayHeader.h"

// The main window without widgets: plain state that the runner reads back.
class HeadlessView final : public MainWindowView {
public:
    bool TimerEnabled(Timer timer) const override;
    bool MenuEnabled(MenuItem item) const override;
    bool MenuChecked(MenuItem item) const override;
    void ShowMode(PlayMode mode, bool held) override
    {
        mode_ = mode;
        held_ = held;
    }
    void SetMenuChecked(MenuItem item, bool checked) override;
    void ArrangeControls(int players) override
    {
        if (arrangedWindow)
            arrangedWindow->ArrangeControls(players);
    }
    void CenterWindow() override
    {
        if (arrangedWindow)
            arrangedWindow->CenterWindow();
    }
    bool Confirm(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void SetWindowVisible(bool) override {}
    std::string AskHighScoreName(int table, int rank) override;

    // The questions asked, and the answer given to them (the runner answers Yes).
    std::vector<std::string> questions;
    bool answer = true;
    // The text for the next name box; used once.
    std::optional<std::string> nextName;
    // A window whose controls are arranged as this view's would be (none: nothing is).
    MainWindowView* arrangedWindow = nullptr;

private:
    PlayMode mode_ = PlayMode::Idle;
    bool held_ = false;
    bool onePlayerMarked_ = false;
};

// Labels as plain strings, with the texts the window starts with.
class TextLabels final : public LabelOutput {
public:
    void SetText(Label label, std::string_view text) override { texts_[static_cast<std::size_t>(label)] = text; }
    const std::string& Text(Label label) const { return texts_[static_cast<std::size_t>(label)]; }

private:
    // The six counters start at "0", the one-player read-outs empty.
    std::array<std::string, kLabelCount> texts_{"0", "0", "0", "0", "0", "0"};
};

// Keys held for the current tick, by virtual-key code.
class ScriptedKeyboard final : public KeyboardState {
public:
    bool KeyHit(std::int32_t virtualKey) override
    {
        return virtualKey > 0 && virtualKey < 256 && down_[static_cast<std::size_t>(virtualKey)];
    }
    void Release() { down_.fill(false); }
    void Press(std::int32_t virtualKey)
    {
        if (virtualKey > 0 && virtualKey < 256)
            down_[static_cast<std::size_t>(virtualKey)] = true;
    }

private:
    std::array<bool, 256> down_{};
};

// Wave requests recorded instead of played.
class RecordedWaves final : public WaveOutput {
public:
    // Each effect as the dump names it: its resource name, and 16 for an effect that
    // gives way to one still playing.
    bool Play(SoundEffect effect, SoundMode mode) override
    {
        played.emplace_back(std::string(DumpedName(effect)), mode == SoundMode::OnlyIfSilent ? 16u : 0u);
        return true;
    }
    static std::string_view DumpedName(SoundEffect effect);
    std::vector<std::pair<std::string, unsigned>> played;
};

// The state of a game as the runner's `dump` prints it: one JSON object on one line,
// with the sounds given (those played since the previous dump).
std::string DumpState(MainForm& form, std::int64_t ticks, const std::vector<std::pair<std::string, unsigned>>& sounds);

// Runs the real game from a script, without a window, sound or joystick, and prints
// its state as JSON lines.
class SimRunner {
public:
    // Makes the seats through which computer players press their slots, around the
    // script's keyboard; without it the runner refuses `cpu` lines.
    using SeatsMaker = std::function<std::unique_ptr<PlayerSeats>(KeyboardState& script)>;

    // A window that shows the game the runner plays (a replay being watched): its
    // labels, boards and sounds, and its controls arranged for the players. Its timers,
    // menus and caption stay the runner's own.
    struct ShownOn {
        MainWindowView& window;
        LabelOutput& labels;
        BoardCanvas& canvas;
        WaveOutput& waves;
    };

    explicit SimRunner(const SeatsMaker& makeSeats = {});
    explicit SimRunner(const ShownOn& shown);
    ~SimRunner();

    // Runs a whole script; returns the exit status (0, or 2 on a script error or a
    // read error, with the message on `errors`).
    int Run(std::istream& script, std::ostream& out, std::ostream& errors);

    // How a whole run ended: nothing wrong, or the line where it stopped, why, and the
    // message (without the line number).
    struct Outcome {
        ScriptProblem problem = ScriptProblem::None;
        long line = 0;
        std::string message;
    };
    // Runs a whole script with its dumps printed on `out`; without `out` no dump is even
    // made, so that nothing of the script's output is kept.
    Outcome RunScript(std::streambuf& script, std::ostream* out);

    // Checks a replay as the runner would run it, keeping nothing of its output: its
    // memory is bounded by the match, not by the file. A text that is not a replay (no
    // format line) is refused as one. Any thread.
    static Outcome CheckReplay(std::string_view text);

    // A `tick` line read: N periods with these key slots held.
    struct TickLine {
        std::int64_t count = 0;
        std::vector<int> keySlots;
    };
    // The tick a line asks for; nothing for a line that is not a sound `tick` line.
    static std::optional<TickLine> TickLineOf(const std::string& line);

    // Runs one line of a script (`number` counts from 1); the error, when the line is
    // refused.
    std::optional<std::string> RunLine(const std::string& line, long number, std::ostream& out);
    // The same, with the dumps not made at all when `out` is null.
    std::optional<std::string> RunLine(const std::string& line, long number, std::ostream* out);

    // The commands, for callers that drive the runner directly.
    void SetOption(const std::string& name, std::int32_t value);
    void Boot();
    void Tick(std::int64_t count, const std::vector<int>& slots);
    std::string Dump();
    // Player 0 or 1 played by the computer at LEVEL 1 … 4, or by the script with 0.
    void SetComputer(int player, int level);
    PlayerSeats* Seats() { return seats_.get(); }

    MainForm& Form() { return *form_; }
    HeadlessView& View() { return view_; }
    std::int64_t Ticks() const { return ticks_; }

private:
    struct ScriptLine;
    struct Command;
    static const Command* FindCommand(std::string_view name);

    void Execute(const std::string& line, long number, std::ostream* out);
    void ReadFormatLine(const std::string& line);
    void RunSet(const ScriptLine& line);
    void RunBoot(const ScriptLine& line);
    void RunSpeed(const ScriptLine& line);
    void RunCpu(const ScriptLine& line);
    void RunStart(const ScriptLine& line);
    void RunPlayers(const ScriptLine& line);
    void RunPause(const ScriptLine& line);
    void RunTick(const ScriptLine& line);
    void RunDump(const ScriptLine& line);
    void RunRestore(const ScriptLine& line);
    void RestoreBoard(const ScriptLine& line);
    void RestoreHighScore(const ScriptLine& line);
    void RestoreLabel(const ScriptLine& line);

    GameRecords records_;
    HeadlessView view_;
    TextLabels labels_;
    NullBoardCanvas canvas_;
    ScriptedKeyboard keyboard_;
    std::unique_ptr<PlayerSeats> seats_;
    NoJoysticks joysticks_;
    RecordedWaves waves_;
    MemoryIniFile storedSettings_;
    std::unique_ptr<MainForm> form_;
    std::optional<ShownOn> shown_;
    std::int64_t ticks_ = 0;
    // The script is a replay (its first line names the format): it must end with a dump.
    bool isReplay_ = false;
    bool endsWithDump_ = false;
    // Only a replay is run (a check before watching).
    bool requireReplay_ = false;
    // The replay's header is being read, by the same reader the list uses.
    bool inHeader_ = false;
    ReplayHeaderEntries header_;
};
