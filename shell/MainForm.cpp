#include "shell/MainForm.h"

#include "shell/Settings.h"
#include "shell/Joystick.h"
#include "shell/DeviceInput.h"

MainForm::MainForm(GameRecords& records, const Platform& platform)
    : records_(records),
      view_(platform.view),
      keyboard_(platform.keyboard),
      joysticks_(platform.joysticks),
      sound_(platform.waves),
      adapter_(platform.labels, platform.canvas),
      game_(records.match)
{
}


void MainForm::Present(const MatchEvents& events) { PresentEvents(events, game_.labels, true); }

void MainForm::PresentFrom(const MatchEvents& events, const GameManager& from)
{
    PresentEvents(events, from.labels, false);
}

void MainForm::PresentEvents(const MatchEvents& events, const LabelValues& labels, bool endsMatches)
{
    for (const MatchEvent& happened : events.List()) {
        if (const auto* sound = std::get_if<event::SoundPlayed>(&happened)) {
            sound_.Play(sound->effect, sound->mode);
        } else if (std::holds_alternative<event::ResultShowing>(happened)) {
            if (endsMatches)
                SetTimerEnabled(Timer::Joystick, false);
        } else if (const auto* over = std::get_if<event::MatchOver>(&happened)) {
            if (endsMatches)
                EndMatch(*over);
        } else {
            adapter_.Present(happened, labels);
        }
    }
}

void MainForm::EndMatch(const event::MatchOver& over)
{
    SetTimerEnabled(Timer::Main, false);
    SetTimerEnabled(Timer::Joystick, false);
    const int rank = over.outcome.rank;
    if (rank > 0) {
        const std::string name = AskHighScoreName(over.table, rank);
        game_.highScores[static_cast<std::size_t>(over.table)][static_cast<std::size_t>(rank - 1)].Name = name;
    }
    MatchEnded(over.outcome);
    SetMenuEnabled(MenuItem::Pause, false);
    SetMenuEnabled(MenuItem::Option, true);
    SetMenuEnabled(MenuItem::Help, true);
}

void MainForm::ShowLabels(const LabelValues& labels)
{
    for (int label = 0; label < kLabelCount; ++label)
        adapter_.Present(event::LabelChanged{static_cast<Label>(label)}, labels);
}

void MainForm::RedrawFrom(const GameManager& from)
{
    for (const GameField* board : {&from.board1P, &from.board2P}) {
        adapter_.DrawField(*board);
        adapter_.DrawCharacter(board->pair);
        adapter_.DrawNext(board->pair);
        adapter_.RefreshBoard(board->player);
    }
    ShowLabels(from.labels);
}

void MainForm::SetLabel(Label label, const std::string& text)
{
    events_.Clear();
    game_.Context(records_.options, events_).SetLabel(label, LabelValue::Plain(text));
    Present(events_);
}

void MainForm::SetLabelWording(const LabelWording& wording)
{
    adapter_.SetWording(wording);
    ShowLabels(game_.labels);
}

void MainForm::FormCreate(IniFile& settings)
{
    LoadSettings(settings, records_);
    view_.StartMusic();
    if (records_.options.Players == 1)
        view_.SetMenuChecked(MenuItem::OnePlayer, true);
    view_.PrepareClientArea();
    ShowTitleCaption();
    QueryJoystick(joysticks_, records_.keys.joystick[0], 0);
    QueryJoystick(joysticks_, records_.keys.joystick[1], 1);
    adapter_.ClearBoard(0);
    adapter_.ClearBoard(1);
    events_.Clear();
    game_.SetUp(records_.options, events_);
    Present(events_);
    ArrangeWindow();
    view_.SetMenuEnabled(MenuItem::Pause, false);
    view_.SetMenuEnabled(MenuItem::Option, true);
    view_.SetMenuEnabled(MenuItem::Help, true);
    view_.SetTimerEnabled(Timer::Main, false);
    view_.SetTimerEnabled(Timer::Joystick, false);
}

void MainForm::FormDestroy(IniFile& settings)
{
    view_.StopMusic();
    SaveSettings(settings, records_);
}

void MainForm::LayoutWindow()
{
    ArrangeWindow();
    events_.Clear();
    game_.LayOutBoards(records_.options, events_);
    Present(events_);
}

void MainForm::ArrangeWindow()
{
    view_.ArrangeControls(records_.options.Players == 1 ? 1 : 2);
    view_.CenterWindow();
}

void MainForm::MainTimer()
{
    const TickInput input = ReadDevices(game_.NextTickReads(records_.options), keyboard_, joysticks_, records_.keys);
    if (recorder_)
        recorder_->BeforeTick(*this, input);
    events_.Clear();
    game_.Tick(records_.options, input, events_);
    Present(events_);
    if (recorder_)
        recorder_->AfterTick(*this);
}

void MainForm::tmrJoystickTimer()
{
    auto& joysticks = records_.keys.joystick;
    PollJoystick(joysticks_, joysticks[0]);
    PollJoystick(joysticks_, joysticks[1]);
    if (joysticks[0].pauseHit || joysticks[1].pauseHit) {
        mnuPauseClick();
        ClearJoystickHits(joysticks[0]);
        ClearJoystickHits(joysticks[1]);
    }
}

bool MainForm::StopTimers()
{
    const bool mainWasEnabled = view_.TimerEnabled(Timer::Main);
    view_.SetTimerEnabled(Timer::Main, false);
    view_.SetTimerEnabled(Timer::Joystick, false);
    return mainWasEnabled;
}

void MainForm::RestoreTimers(bool mainWasEnabled)
{
    view_.SetTimerEnabled(Timer::Main, mainWasEnabled);
    view_.SetTimerEnabled(Timer::Joystick, view_.TimerEnabled(Timer::Main));
}

void MainForm::WithTimersHeld(const std::function<void()>& command)
{
    const bool mainWasEnabled = StopTimers();
    command();
    RestoreTimers(mainWasEnabled);
}

void MainForm::mnuStartClick()
{
    if (!view_.MenuEnabled(MenuItem::Pause)) {
        StartMatch();
        return;
    }
    const bool mainWasEnabled = StopTimers();
    if (view_.Confirm("はじめからやり直しますか？"))
        StartMatch();
    else
        RestoreTimers(mainWasEnabled);
}

void MainForm::StartMatch()
{
    if (recorder_)
        recorder_->MatchStarting(*this);
    events_.Clear();
    game_.BeginMatch(records_.options, events_);
    Present(events_);
    // A pause press that only a tick saw (the joystick timer was off) ends here: it
    // must not pause the new match.
    for (JoystickBinding& joystick : records_.keys.joystick)
        ClearJoystickHits(joystick);
    SetMenuEnabled(MenuItem::Pause, true);
    SetMenuChecked(MenuItem::Pause, false);
    SetTimerEnabled(Timer::Main, true);
    SetTimerEnabled(Timer::Joystick, true);
    ShowTitleCaption();
    ArrangeWindow();
}

void MainForm::mnuPauseClick()
{
    if (!view_.MenuEnabled(MenuItem::Pause))
        return;
    if (recorder_)
        recorder_->Paused();
    const bool paused = !view_.MenuChecked(MenuItem::Pause);
    view_.SetMenuChecked(MenuItem::Pause, paused);
    view_.SetTimerEnabled(Timer::Main, !paused);
    sound_.Play(SoundEffect::Pause);
    if (paused) {
        SetCaption(std::string(kApplicationTitle) + " - Pause");
        view_.SetMenuEnabled(MenuItem::Option, true);
        view_.SetMenuEnabled(MenuItem::Help, true);
    } else {
        ShowTitleCaption();
    }
}

void MainForm::mnuPlayerClick(int players)
{
    const MenuItem entry = players == 1 ? MenuItem::OnePlayer : MenuItem::TwoPlayers;
    if (view_.MenuChecked(entry))
        return;
    const bool mainWasEnabled = StopTimers();
    if (!view_.Confirm("ゲームの途中です。やり直しますか？")) {
        RestoreTimers(mainWasEnabled);
        return;
    }
    // Any match in progress is abandoned without a result; the window is idle.
    AbandonMatch();
    records_.options.Players = static_cast<std::int16_t>(players);
    view_.SetWindowVisible(false);
    view_.SetMenuChecked(entry, true);
    view_.SetMenuEnabled(MenuItem::Pause, false);
    events_.Clear();
    RuleContext context = game_.Context(records_.options, events_);
    game_.board1P.Reset(context);
    game_.board2P.Reset(context);
    Present(events_);
    adapter_.ClearBoard(0);
    adapter_.ClearBoard(1);
    adapter_.RefreshBoard(0);
    adapter_.RefreshBoard(1);
    LayoutWindow();
    view_.SetWindowVisible(true);
}

void MainForm::SetTimerEnabled(Timer timer, bool enabled) { view_.SetTimerEnabled(timer, enabled); }

void MainForm::SetMenuEnabled(MenuItem item, bool enabled) { view_.SetMenuEnabled(item, enabled); }

void MainForm::SetMenuChecked(MenuItem item, bool checked) { view_.SetMenuChecked(item, checked); }

void MainForm::ShowTitleCaption() { SetCaption(kApplicationTitle); }

void MainForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    view_.SetCaption(caption);
}

std::string MainForm::AskHighScoreName(int table, int rank)
{
    std::string name = view_.AskHighScoreName(table, rank);
    if (recorder_)
        recorder_->NameTyped(name);
    return name;
}

void MainForm::MatchEnded(const MatchOutcome& outcome)
{
    if (recorder_)
        recorder_->MatchEnded(outcome);
}

void MainForm::AbandonMatch()
{
    if (recorder_)
        recorder_->Abandon(*this);
}
