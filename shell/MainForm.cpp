/*
 * Drives the window's own match from timers and menu commands and presents what the rules report.
 * Each command clears events_, calls GameManager with the options and events_, then passes the
 * events to Present. PresentEvents routes sounds to SoundEffects, drawing and labels to
 * BoardPresenter, and result and end events to the mode and EndMatch. Mode changes go through
 * SetMode, which keeps the caption and the view in step. Dialogs run inside WithTimersHeld so the
 * game timers rest meanwhile.
 */
#include "shell/MainForm.h"

#include "shell/Settings.h"
#include "shell/Joystick.h"
#include "shell/DeviceInput.h"

// game_ refers to records.match, so the match state lives in the records, not in the form.
MainForm::MainForm(GameRecords& records, const Platform& platform)
    : records_(records),
      view_(platform.view),
      keyboard_(platform.keyboard),
      joysticks_(platform.joysticks),
      sound_(platform.waves),
      presenter_(platform.labels, platform.canvas),
      game_(records.match)
{
}


void MainForm::Present(const MatchEvents& events) { PresentEvents(events, game_.labels, true); }

// Passing false drops ResultShowing and MatchOver, because the other holder ends its own match.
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
            // Only a match still in Playing switches the joystick timer off; other modes stay as
            // they are.
            if (endsMatches && mode_ == PlayMode::Playing)
                SetMode(PlayMode::PlayingJoystickOff);
        } else if (const auto* over = std::get_if<event::MatchOver>(&happened)) {
            if (endsMatches)
                EndMatch(*over);
        } else {
            presenter_.Present(happened, labels);
        }
    }
}

void MainForm::EndMatch(const event::MatchOver& over)
{
    // Going idle first stops the timers before the high-score dialog opens.
    SetMode(PlayMode::Idle);
    const int rank = over.outcome.rank;
    if (rank > 0) {
        const std::string name = AskHighScoreName(over.table, rank);
        // Ranks 1 … 5 map to indices 0 … 4; rank 0 means no entry and asks no name.
        game_.highScores[static_cast<std::size_t>(over.table)][static_cast<std::size_t>(rank - 1)].Name = name;
    }
    MatchEnded(over.outcome);
}

void MainForm::ShowLabels(const LabelValues& labels)
{
    for (int label = 0; label < kLabelCount; ++label)
        presenter_.Present(event::LabelChanged{static_cast<Label>(label)}, labels);
}

void MainForm::RedrawFrom(const GameManager& from)
{
    // Player 1's board is drawn first, then player 2's, and the labels come last. These calls
    // bypass events, so no sound plays.
    for (const GameField* board : {&from.board1P, &from.board2P}) {
        presenter_.DrawField(*board);
        presenter_.DrawCharacter(board->pair);
        presenter_.DrawNext(board->pair);
        presenter_.RefreshBoard(board->player);
    }
    ShowLabels(from.labels);
}

void MainForm::SetLabel(Label label, const std::string& text)
{
    events_.Clear();
    // Going through the rules stores the text in game_.labels, so later redraws keep it.
    game_.Context(records_.options, events_).SetLabel(label, LabelValue::Plain(text));
    Present(events_);
}

void MainForm::SetLabelWording(const LabelWording& wording)
{
    presenter_.SetWording(wording);
    ShowLabels(game_.labels);
}

void MainForm::FormCreate(IniFile& settings)
{
    // The settings must load before Players is read below.
    LoadSettings(settings, records_);
    view_.StartMusic();
    if (records_.options.Players == 1)
        view_.SetMenuChecked(MenuItem::OnePlayer, true);
    view_.PrepareClientArea();
    SetMode(PlayMode::Idle);
    QueryJoystick(joysticks_, records_.keys.joystick[0], 0);
    QueryJoystick(joysticks_, records_.keys.joystick[1], 1);
    presenter_.ClearBoard(0);
    presenter_.ClearBoard(1);
    events_.Clear();
    // Boards are cleared before SetUp's events are drawn over them; the window is arranged last.
    game_.SetUp(records_.options, events_);
    Present(events_);
    ArrangeWindow();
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
    // Only the slots the next tick will read are asked, so unread keys keep their latches. The
    // recorder sees exactly the input the tick gets.
    const TickInput input = ReadDevices(game_.NextTickReads(records_.options), keyboard_, joysticks_, records_.keys);
    if (recorder_)
        recorder_->BeforeTick(records_, input);
    events_.Clear();
    game_.Tick(records_.options, input, events_);
    Present(events_);
    if (recorder_)
        recorder_->AfterTick(records_);
}

void MainForm::tmrJoystickTimer()
{
    auto& joysticks = records_.keys.joystick;
    PollJoystick(joysticks_, joysticks[0]);
    PollJoystick(joysticks_, joysticks[1]);
    // Hits are cleared only after a pause. Otherwise the movement hits wait for the main tick,
    // which spends them.
    if (joysticks[0].pauseHit || joysticks[1].pauseHit) {
        ChoosePause();
        ClearJoystickHits(joysticks[0]);
        ClearJoystickHits(joysticks[1]);
    }
}

// Nesting works through the held_ counter. The destructor restores the mode even if the command
// throws.
void MainForm::WithTimersHeld(const std::function<void()>& command)
{
    // The timers run again however the command ends, the joystick's as the game's.
    struct Held {
        MainForm& form;
        explicit Held(MainForm& held) : form(held)
        {
            ++form.held_;
            form.view_.ShowMode(form.mode_, true);
        }
        ~Held()
        {
            --form.held_;
            form.SetMode(AfterQuestion(form.mode_));
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    } held(*this);
    command();
}

bool MainForm::Ask(const std::string& question)
{
    bool yes = false;
    WithTimersHeld([&] { yes = view_.Confirm(question); });
    return yes;
}

bool MainForm::ChooseStart()
{
    // A match is in progress only when pause is enabled. Refusing keeps it; accepting ends its
    // recording before the new start.
    if (LookOf(mode_).pauseEnabled) {
        if (!Ask("はじめからやり直しますか？"))
            return false;
        LeaveMatch();
    }
    StartMatch();
    return true;
}

void MainForm::StartMatch()
{
    // The recorder hears of the start before BeginMatch produces events.
    if (recorder_)
        recorder_->MatchStarting(records_);
    events_.Clear();
    game_.BeginMatch(records_.options, events_);
    Present(events_);
    // A pause press that only a tick saw (the joystick timer was off) ends here: it
    // must not pause the new match.
    for (JoystickBinding& joystick : records_.keys.joystick)
        ClearJoystickHits(joystick);
    SetMode(PlayMode::Playing);
    ArrangeWindow();
}

void MainForm::ChoosePause()
{
    if (!LookOf(mode_).pauseEnabled)
        return;
    if (recorder_)
        recorder_->Paused();
    // The pause sound plays only when pause was allowed.
    SetMode(PauseToggled(mode_));
    sound_.Play(SoundEffect::Pause);
}

void MainForm::ChoosePlayers(int players)
{
    const MenuItem entry = players == 1 ? MenuItem::OnePlayer : MenuItem::TwoPlayers;
    // Choosing the count already checked does nothing.
    if (view_.MenuChecked(entry))
        return;
    if (!Ask("ゲームの途中です。やり直しますか？"))
        return;
    // Any match in progress is abandoned without a result; the window is idle.
    AbandonMatch();
    // A paused look becomes LeftWhilePaused; everything else goes idle.
    SetMode(LookOf(mode_).pauseChecked ? PlayMode::LeftWhilePaused : PlayMode::Idle);
    records_.options.Players = static_cast<std::int16_t>(players);
    // The window stays hidden while both boards reset and the layout changes, and reappears once
    // the layout is done.
    view_.SetWindowVisible(false);
    view_.SetMenuChecked(entry, true);
    events_.Clear();
    RuleContext context = game_.Context(records_.options, events_);
    game_.board1P.Reset(context);
    game_.board2P.Reset(context);
    Present(events_);
    presenter_.ClearBoard(0);
    presenter_.ClearBoard(1);
    presenter_.RefreshBoard(0);
    presenter_.RefreshBoard(1);
    LayoutWindow();
    view_.SetWindowVisible(true);
}

void MainForm::SetMode(PlayMode mode)
{
    mode_ = mode;
    caption_ = std::string(kApplicationTitle) + (LookOf(mode).pauseCaption ? " - Pause" : "");
    // held_ above zero tells the view that a question or dialog is still open.
    view_.ShowMode(mode_, held_ > 0);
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
        recorder_->Abandon(records_);
}

// The recording ends before the mode drops to Idle.
void MainForm::LeaveMatch()
{
    AbandonMatch();
    SetMode(PlayMode::Idle);
}
